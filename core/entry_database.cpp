#include "core/entry_database.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "core/crc32.h"
#include "core/crypto.h"
#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/list_items.h"
#include "core/platform.h"
#include "core/scanner.h"
#include "core/shell_folders.h"
#include "core/startup_approved.h"
#include "core/text.h"
#include "core/ui/prompts.h"

namespace kv {
namespace {

std::string DatabasePath(std::string_view appPath) { return std::string(appPath) + "asedb.dat"; }

// ---- the exact texts file ----

constexpr char kExactHeader[] = "Kelvane 6 exact texts 1";

std::string Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '%' || c == 0x7f) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view text, std::string& out) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    result.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  out = std::move(result);
  return true;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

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

bool MatchesForDatabase(const TAutostartEntry& a, const TAutostartEntry& b) {
  return SameText(a.FileName, b.FileName) && SameText(a.RootOrSection, b.RootOrSection) &&
         SameText(a.KeyPath, b.KeyPath) && SameText(a.ValueName, b.ValueName) && SameText(a.Value, b.Value) &&
         a.Checksum == b.Checksum;
}

int EntryDatabase::Find(const TAutostartEntry& entry) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    if (MatchesForDatabase(records_[i], entry)) return static_cast<int>(i);
  }
  return -1;
}

size_t EntryDatabase::Add(const TAutostartEntry& entry) {
  records_.push_back(entry);
  return records_.size() - 1;
}

size_t EntryDatabase::Remove(const TAutostartEntry& entry) {
  const int at = Find(entry);
  if (at >= 0) records_.erase(records_.begin() + at);
  return records_.size();
}

bool EntryDatabase::Load(IFileSystem& files, std::string_view appPath) {
  records_.clear();
  const std::string path = DatabasePath(appPath);
  loaded_ = !files.FileExists(path) || ReadRecordFile(files, path, records_);
  return loaded_;
}

bool EntryDatabase::Save(IFileSystem& files, std::string_view appPath) const {
  return loaded_ && WriteRecordFile(files, DatabasePath(appPath), records_);
}

bool RunDatabaseCommand(EntryDatabase& database, const AutostartTable& table, DatabaseCommand command,
                        std::optional<size_t> selectedIndex) {
  bool changed = false;
  const auto record = [&](const TAutostartEntry& e) {
    if (database.Find(e) < 0) {
      database.Add(e);
      changed = true;
    }
  };
  const auto remove = [&](const TAutostartEntry& e) {
    if (database.Find(e) >= 0) {
      database.Remove(e);
      changed = true;
    }
  };
  const bool selected = selectedIndex && *selectedIndex < table.size();
  switch (command) {
    case DatabaseCommand::RecordAll:
      for (const TAutostartEntry& e : table) record(e);
      break;
    case DatabaseCommand::RecordSelected:
      if (selected) record(table[*selectedIndex]);
      break;
    case DatabaseCommand::RemoveAll:
      for (const TAutostartEntry& e : table) remove(e);
      break;
    case DatabaseCommand::RemoveSelected:
      if (selected) remove(table[*selectedIndex]);
      break;
  }
  return changed;
}

// ---- the inactive list ----

std::string EntryIdentity(const TAutostartEntry& e) {
  std::string key(1, static_cast<char>(e.Kind));
  for (const ShortString* text : {&e.FileName, &e.RootOrSection, &e.KeyPath, &e.ValueName, &e.Value}) {
    key.push_back(static_cast<char>(text->length));
    key.append(text->View());
  }
  return key;
}

uint32_t RecordCrc(const TAutostartEntry& entry) {
  return ~Crc32Update(0xFFFFFFFFu, &entry, sizeof entry);
}

namespace {

// Fields of a line: identity, name, data, path (the first kind of file), then
// stored name, user, whether the texts are known, the record's CRC-32 and,
// for a value kept as stored, its type.
bool ParseSidecarLine(std::string_view line, SidecarLine& parsed) {
  const std::vector<std::string_view> fields = SplitTabs(line);
  if (fields.size() != 4 && fields.size() != 8 && fields.size() != 9) return false;
  SidecarLine out;
  ExactTexts exact;
  if (!crypto::FromHex(fields[0], out.identity) || out.identity.empty() || !Unescape(fields[1], exact.name) ||
      !Unescape(fields[2], exact.data) || !Unescape(fields[3], exact.path)) {
    return false;
  }
  bool textsKnown = true;
  if (fields.size() >= 8) {
    std::string crc;
    if (!Unescape(fields[4], out.details.storedName) || !Unescape(fields[5], out.details.userSid) ||
        (fields[6] != "0" && fields[6] != "1") || !crypto::FromHex(fields[7], crc) || crc.size() != 4) {
      return false;
    }
    textsKnown = fields[6] == "1";
    for (char c : crc) out.recordCrc = (out.recordCrc << 8) | static_cast<unsigned char>(c);
  }
  if (fields.size() == 9) {
    uint32_t type = 0;
    if (!ParseDecimal32(fields[8], type)) return false;
    exact.type = type;
  }
  if (textsKnown) out.details.exact = std::move(exact);
  parsed = std::move(out);
  return true;
}

}  // namespace

std::string SerializeSidecar(const Sidecar& sidecar) {
  std::string out = std::string(kExactHeader) + "\r\n";
  for (const SidecarLine& line : sidecar.lines) {
    const ExactTexts none;
    const ExactTexts& exact = line.details.exact ? *line.details.exact : none;
    out += crypto::ToHex(line.identity) + "\t" + Escape(exact.name) + "\t" + Escape(exact.data) + "\t" +
           Escape(exact.path) + "\t" + Escape(line.details.storedName) + "\t" + Escape(line.details.userSid) +
           "\t" + (line.details.exact ? "1" : "0") + "\t";
    const char crc[4] = {static_cast<char>(line.recordCrc >> 24), static_cast<char>(line.recordCrc >> 16),
                         static_cast<char>(line.recordCrc >> 8), static_cast<char>(line.recordCrc)};
    out += crypto::ToHex(std::string_view(crc, 4));
    // A value kept as stored names its type; lines without one are plain strings.
    if (line.details.exact && line.details.exact->type) out += "\t" + std::to_string(*line.details.exact->type);
    out += "\r\n";
  }
  for (const std::string& kept : sidecar.kept) out += kept + "\r\n";
  return out;
}

bool ParseSidecar(std::string_view text, Sidecar& sidecar) {
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || lines.front() != kExactHeader) return false;
  Sidecar out;
  for (size_t i = 1; i < lines.size(); ++i) {
    SidecarLine parsed;
    if (ParseSidecarLine(lines[i], parsed)) {
      out.lines.push_back(std::move(parsed));
    } else {
      out.kept.push_back(lines[i]);
    }
  }
  sidecar = std::move(out);
  return true;
}

// The guard's snapshot details (asesurv.exact) use the same header and
// escapes, one line per identity: name, data, path and, for a value kept as
// stored, its type.
std::string SerializeExactTexts(const std::map<std::string, ExactTexts>& texts) {
  std::string out = std::string(kExactHeader) + "\r\n";
  for (const auto& [identity, exact] : texts) {
    out += crypto::ToHex(identity) + "\t" + Escape(exact.name) + "\t" + Escape(exact.data) + "\t" + Escape(exact.path);
    if (exact.type) out += "\t" + std::to_string(*exact.type);
    out += "\r\n";
  }
  return out;
}

std::map<std::string, ExactTexts> ParseExactTexts(std::string_view text) {
  std::map<std::string, ExactTexts> texts;
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || lines.front() != kExactHeader) return texts;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = SplitTabs(lines[i]);
    if (fields.size() != 4 && fields.size() != 5) continue;
    std::string identity;
    ExactTexts exact;
    if (!crypto::FromHex(fields[0], identity) || !Unescape(fields[1], exact.name) ||
        !Unescape(fields[2], exact.data) || !Unescape(fields[3], exact.path)) {
      continue;
    }
    if (fields.size() == 5) {
      uint32_t type = 0;
      if (!ParseDecimal32(fields[4], type)) continue;
      exact.type = type;
    }
    texts[identity] = std::move(exact);
  }
  return texts;
}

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
