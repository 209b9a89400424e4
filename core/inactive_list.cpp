#include "core/inactive_list.h"

#include <algorithm>
#include <set>

#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/language_lines.h"
#include "core/platform.h"
#include "core/scanner.h"
#include "core/shell_folders.h"
#include "core/startup_approved.h"
#include "core/text.h"
#include "core/ui/prompts.h"

namespace kv {
namespace {

// ---- the entry in its location, as its kind does it (core/kinds/) ----

std::optional<ExactTexts> ReadExactTexts(const Platform& platform, const TAutostartEntry& e) {
  const auto read = KindOpsOf(e.Kind).readExact;
  return read ? read(platform, e) : std::nullopt;
}

bool RemoveFromLocation(const EntryStateContext& context, const TAutostartEntry& e, const ExactTexts* exact) {
  const auto takeOut = KindOpsOf(e.Kind).takeOut;
  return takeOut && takeOut(context.platform, e, exact);
}

// A task is enabled or disabled where it is registered, a BITS job suspended
// and resumed; a Run value or file that Task Manager switched off is switched
// on there.
bool SwitchInPlace(const Platform& platform, const TAutostartEntry& e, bool on) {
  if (const auto own = KindOpsOf(e.Kind).switchInPlace) return own(platform, e, on);
  if (!on) return false;
  const auto place = SwitchPlaceOf(e, UserStartupFolder(platform.registry, platform.system));
  return place && SwitchOn(platform.registry, *place);
}

// A file comes back through its own copy (the kind's putCopyBack).
bool WriteBack(const EntryStateContext& context, const TAutostartEntry& e, const ExactTexts* exact) {
  const auto writeBack = KindOpsOf(e.Kind).writeBack;
  return writeBack && writeBack(context.platform, e, exact);
}

size_t OffWarning(const AutostartPaths& paths, const TAutostartEntry& e) {
  const auto warning = KindOpsOf(e.Kind).offWarning;
  return warning ? warning(paths, e) : 0;
}

bool IsCurrentUserValue(const TAutostartEntry& e) {
  const auto ofUser = KindOpsOf(e.Kind).ofCurrentUser;
  return ofUser && ofUser(e);
}

}  // namespace

bool InactiveList::Load(IFileSystem& files, std::string_view appPath, AutostartTable& table,
                        std::string* failedFile) {
  loaded_ = false;
  details_.clear();
  kept_.clear();
  const auto fail = [&](const char* file) {
    if (failedFile) *failedFile = file;
    return false;
  };
  // What the scan left unticked is switched off in place; the list's own
  // records follow behind.
  inPlace_.assign(table.size(), false);
  for (size_t i = 0; i < table.size(); ++i) inPlace_[i] = table[i].Active == 0;
  const std::string path = std::string(appPath) + kFileName;
  std::vector<TAutostartEntry> records;
  if (files.FileExists(path) && !ReadRecordFile(files, path, records)) return fail(kFileName);
  const size_t first = table.size();
  for (TAutostartEntry& record : records) {
    if (AddEntry(table, record, false) < 0) return fail(kFileName);
  }
  // Without a details file the records' own texts serve; a details file that
  // cannot be read or is damaged would lose texts and copies on the next save.
  const std::string exactPath = std::string(appPath) + kExactFileName;
  Sidecar sidecar;
  if (files.FileExists(exactPath)) {
    std::string text;
    if (!files.ReadWhole(exactPath, text) || !ParseSidecar(text, sidecar)) return fail(kExactFileName);
  }
  // A file's copy is known by its line in isf.dat; a line whose copy is gone
  // from there belongs to no record.
  std::vector<IsfLine> isf;
  const bool haveIsf = ReadIsfLines(files, appPath, isf);
  const auto isfHas = [&](std::string_view storedName, std::string_view home) {
    return std::any_of(isf.begin(), isf.end(), [&](const IsfLine& line) {
      return EqualsNoCaseAscii(line.storedName, storedName) && line.homePath == home;
    });
  };
  std::vector<bool> used(sidecar.lines.size(), false);
  std::set<std::string> claimed;
  for (size_t index = first; index < table.size(); ++index) {
    const TAutostartEntry& e = table[index];
    const std::string identity = EntryIdentity(e);
    const uint32_t crc = RecordCrc(e);
    for (size_t i = 0; i < sidecar.lines.size(); ++i) {
      const SidecarLine& line = sidecar.lines[i];
      if (used[i] || line.identity != identity || (line.recordCrc != 0 && line.recordCrc != crc)) continue;
      if (e.Kind == kFile && !line.details.storedName.empty() &&
          (!haveIsf || !isfHas(line.details.storedName, e.FileName.View()))) {
        continue;
      }
      used[i] = true;
      details_[index] = line.details;
      if (!line.details.storedName.empty()) claimed.insert(AsciiLower(line.details.storedName));
      break;
    }
  }
  // Records from before the copies were named take the first copy of their
  // path that no other record has.
  for (size_t index = first; index < table.size() && haveIsf; ++index) {
    const TAutostartEntry& e = table[index];
    if (e.Kind != kFile || (details_.count(index) && !details_[index].storedName.empty())) continue;
    for (const IsfLine& line : isf) {
      if (line.homePath != e.FileName.View() || claimed.count(AsciiLower(line.storedName))) continue;
      claimed.insert(AsciiLower(line.storedName));
      details_[index].storedName = line.storedName;
      break;
    }
  }
  kept_ = std::move(sidecar.kept);
  loaded_ = true;
  return true;
}

bool InactiveList::Save(IFileSystem& files, std::string_view appPath, const AutostartTable& table,
                        bool exactFirst) const {
  std::vector<TAutostartEntry> records;
  Sidecar sidecar;
  for (size_t i = 0; i < table.size(); ++i) {
    const TAutostartEntry& e = table[i];
    if (e.Active != 0 || SwitchedOffInPlace(i) || KindOpsOf(e.Kind).check == CheckMark::InPlace) continue;
    records.push_back(e);
    const auto found = details_.find(i);
    if (found == details_.end() || found->second.Empty()) continue;
    sidecar.lines.push_back(SidecarLine{EntryIdentity(e), RecordCrc(e), found->second});
  }
  sidecar.kept = kept_;
  const std::string exactPath = std::string(appPath) + kExactFileName;
  const auto writeExact = [&]() {
    // No file while nothing needs one, so older lists keep working unchanged.
    if (sidecar.lines.empty() && sidecar.kept.empty()) return !files.FileExists(exactPath) || files.Delete(exactPath);
    return files.WriteWhole(exactPath, SerializeSidecar(sidecar));
  };
  if (exactFirst && !writeExact()) return false;
  if (!WriteRecordFile(files, std::string(appPath) + kFileName, records)) return false;
  if (!exactFirst) writeExact();  // a line left of a record that went is never used
  return true;
}

const InactiveDetails* InactiveList::Details(size_t index) const {
  const auto found = details_.find(index);
  return found == details_.end() ? nullptr : &found->second;
}

void InactiveList::SetDetails(size_t index, InactiveDetails details) { details_[index] = std::move(details); }

// ---- the check mark ----

size_t CheckRefusedLine(const TAutostartEntry& e) {
  const KindOps& kind = KindOpsOf(e.Kind);
  if (kind.check == CheckMark::Refused) return kind.refusedLine;
  return IsWinsockCatalogEntry(e) ? entry_lines::kWinsockRefused : entry_lines::kLogonValueRefused;
}

SetActiveResult SetEntryActive(const EntryStateContext& context, AutostartTable& table, InactiveList& inactive,
                               size_t index, bool active) {
  // Rewriting aseinactive.dat from a table that lacks its records would lose them.
  if (!inactive.Loaded() || index >= table.size()) return SetActiveResult::Failed;
  IFileSystem& files = context.platform.files;
  const std::string& appPath = context.paths.AppPath;
  const TAutostartEntry e = table[index];
  if ((e.Active != 0) == active) return SetActiveResult::Done;
  // Rules of two groups, whatever the kind (CheckRefusedLine says which).
  if (IsLogonRequiredValue(e) || IsWinsockCatalogEntry(e)) return SetActiveResult::Refused;
  const KindOps& kind = KindOpsOf(e.Kind);
  if (kind.check == CheckMark::Refused) return SetActiveResult::Refused;
  if (kind.check == CheckMark::Impossible) return SetActiveResult::Failed;

  if (inactive.SwitchedOffInPlace(index) || kind.check == CheckMark::InPlace) {
    if (!SwitchInPlace(context.platform, e, active)) return SetActiveResult::Failed;
    // A task is switched as a whole: every program of it follows.
    for (size_t i = 0; i < table.size(); ++i) {
      const bool sameTask = kind.switchesAsWhole && table[i].Kind == e.Kind &&
                            EqualsNoCaseAscii(table[i].KeyPath.View(), e.KeyPath.View());
      if (i != index && !sameTask) continue;
      table[i].Active = active ? 1 : 0;
      inactive.SetSwitchedOffInPlace(i, !active);
    }
    return SetActiveResult::Done;
  }

  if (!active) {
    // System.ini's shell line; an LSA package, a boot program or a boot or
    // system driver may be what Windows needs to start and log on, and so to
    // reactivate it.
    if (const size_t warning = OffWarning(context.paths, e);
        warning != 0 && !context.prompts.WarnOkCancel(context.language.At(warning))) {
      return SetActiveResult::Cancelled;
    }
    InactiveDetails details;
    details.exact = ReadExactTexts(context.platform, e);
    if (IsCurrentUserValue(e)) details.userSid = context.platform.system.UserSid();
    // A file is copied into inactive\ first: the record names its own copy.
    if (kind.storeCopy && !kind.storeCopy(context, e, details.storedName)) return SetActiveResult::Failed;
    const auto takeBack = [&]() {
      table[index].Active = 1;
      inactive.DropDetails(index);
      // The copy goes only once no record names it any more.
      if (inactive.Save(files, appPath, table, false) && !details.storedName.empty()) {
        DropInactiveCopy(context.platform, appPath, details.storedName);
      }
      return SetActiveResult::Failed;
    };
    // Recorded first: the list is the entry's only home once it is removed.
    table[index].Active = 0;
    inactive.SetDetails(index, details);
    if (!inactive.Save(files, appPath, table, true)) return takeBack();
    if (!RemoveFromLocation(context, e, details.exact ? &*details.exact : nullptr)) return takeBack();
    return SetActiveResult::Done;
  }

  const InactiveDetails* details = inactive.Details(index);
  // Written back into another user's registry, the value would start for the wrong person.
  if (IsCurrentUserValue(e) && details && !details->userSid.empty() &&
      details->userSid != context.platform.system.UserSid()) {
    return SetActiveResult::OtherUser;
  }
  const ExactTexts* exact = details && details->exact ? &*details->exact : nullptr;
  std::string storedName;
  if (kind.putCopyBack) {
    if (const SetActiveResult back = kind.putCopyBack(context, e, details, storedName); back != SetActiveResult::Done) {
      return back;
    }
  } else if (!WriteBack(context, e, exact)) {
    return SetActiveResult::Failed;
  }
  // Back in its place, the entry must not stay switched off there.
  if (const auto place = SwitchPlaceOf(e, UserStartupFolder(context.platform.registry, context.platform.system));
      place && IsSwitchedOff(context.platform.registry, *place)) {
    SwitchOn(context.platform.registry, *place);
  }
  table[index].Active = 1;
  if (!inactive.Save(files, appPath, table, false)) {
    // The list still holds the record (and a file's copy is still stored):
    // take the entry out of its location again.
    table[index].Active = 0;
    RemoveFromLocation(context, e, exact);
    return SetActiveResult::Failed;
  }
  // Out of the list: a copy that cannot be dropped now is only left over.
  if (!storedName.empty()) DropInactiveCopy(context.platform, appPath, storedName);
  inactive.DropDetails(index);
  return SetActiveResult::Done;
}

}  // namespace kv
