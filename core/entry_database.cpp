#include "core/entry_database.h"

#include <cstring>

#include "core/language.h"
#include "core/platform.h"
#include "core/scanner.h"
#include "core/startup_approved.h"
#include "core/text.h"
#include "core/ui/prompts.h"

namespace kv {
namespace {

bool SameText(const ShortString& a, const ShortString& b) { return a.View() == b.View(); }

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

// ---- the entry in its location ----

std::unique_ptr<IRegistryKey> OpenEntryKey(const Platform& platform, const TAutostartEntry& e, RegAccess access) {
  uint32_t root = 0;
  if (!ParseRootKey(e.RootOrSection.View(), root)) return nullptr;
  return platform.registry.Open(static_cast<RootKey>(root), e.KeyPath.View(), access);
}

std::optional<ExactTexts> ReadExactTexts(const Platform& platform, const TAutostartEntry& e) {
  ExactTexts texts;
  switch (e.Kind) {
    case kRegistryValue: {
      auto key = OpenEntryKey(platform, e, RegAccess::ReadOnly);
      if (!key || !key->ReadExact(e.ValueName.View(), texts.name, texts.data)) return std::nullopt;
      return texts;
    }
    case kIniValue:
      if (!platform.profiles.ReadStringExact(e.FileName.View(), e.RootOrSection.View(), e.ValueName.View(),
                                             texts.data)) {
        return std::nullopt;
      }
      return texts;
    case kFile:
      if (!platform.files.ExactPath(e.FileName.View(), texts.path)) return std::nullopt;
      return texts;
    default:
      return std::nullopt;
  }
}

bool RemoveFromLocation(const EntryStateContext& context, const TAutostartEntry& e, const ExactTexts* exact) {
  const Platform& platform = context.platform;
  switch (e.Kind) {
    case kRegistryValue: {
      auto key = OpenEntryKey(platform, e, RegAccess::ReadWrite);
      if (!key) return false;
      return exact ? key->DeleteValueExact(exact->name) : key->DeleteValue(e.ValueName.View());
    }
    case kIniValue: {
      const std::string file = e.FileName.Str();
      return WithIniWritable(platform.files, file, [&]() {
        platform.profiles.DeleteKey(file, e.RootOrSection.View(), e.ValueName.View());
        platform.profiles.Flush(file);
        return !platform.profiles.KeyExists(file, e.RootOrSection.View(), e.ValueName.View());
      });
    }
    case kFile: {
      MoveInactiveOptions options;
      options.random = context.random;
      return MoveInactiveFile(platform, context.paths.AppPath, e.FileName.View(), true, true, options);
    }
    case kService:
      return platform.services.SetStartType(e.ValueName.View(), service_start::Manual);
    default:
      return false;
  }
}

// A task is enabled or disabled where it is registered; a Run value or file
// that Task Manager switched off is switched on there.
bool SwitchInPlace(const Platform& platform, const TAutostartEntry& e, bool on) {
  if (e.Kind == kTask) return platform.tasks.SetEnabled(e.KeyPath.View(), on);
  if (!on) return false;
  const auto place = SwitchPlaceOf(e, UserStartupFolder(platform.registry));
  return place && SwitchOn(platform.registry, *place);
}

bool WriteBack(const EntryStateContext& context, const TAutostartEntry& e, const ExactTexts* exact) {
  const Platform& platform = context.platform;
  switch (e.Kind) {
    case kRegistryValue: {
      auto key = OpenEntryKey(platform, e, RegAccess::Create);
      if (!key) return false;
      if (exact) return key->WriteStringExact(exact->name, exact->data);
      key->WriteString(e.ValueName.View(), e.Value.View());
      return key->HasValue(e.ValueName.View());
    }
    case kIniValue: {
      const std::string file = e.FileName.Str();
      return WithIniWritable(platform.files, file, [&]() {
        if (exact) {
          platform.profiles.WriteStringExact(file, e.RootOrSection.View(), e.ValueName.View(), exact->data);
        } else {
          platform.profiles.WriteString(file, e.RootOrSection.View(), e.ValueName.View(), e.Value.View());
        }
        platform.profiles.Flush(file);
        return platform.profiles.KeyExists(file, e.RootOrSection.View(), e.ValueName.View());
      });
    }
    case kFile: {
      MoveInactiveOptions options;
      options.random = context.random;
      if (exact) options.exactHomePath = exact->path;
      return MoveInactiveFile(platform, context.paths.AppPath, e.FileName.View(), false, true, options);
    }
    case kService: {
      uint32_t startType = 0;
      return ParseStartType(e.RootOrSection.View(), startType) &&
             platform.services.SetStartType(e.ValueName.View(), startType);
    }
    default:
      return false;
  }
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
  if (!files.FileExists(path)) return true;
  return ReadRecordFile(files, path, records_);
}

bool EntryDatabase::Save(IFileSystem& files, std::string_view appPath) const {
  return WriteRecordFile(files, DatabasePath(appPath), records_);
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

std::string SerializeExactTexts(const std::map<std::string, ExactTexts>& texts) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = std::string(kExactHeader) + "\r\n";
  for (const auto& [identity, exact] : texts) {
    for (char ch : identity) {
      const auto c = static_cast<unsigned char>(ch);
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
    out += "\t" + Escape(exact.name) + "\t" + Escape(exact.data) + "\t" + Escape(exact.path);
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
    if ((fields.size() != 4 && fields.size() != 5) || fields[0].size() % 2 != 0) continue;
    std::string identity;
    bool good = true;
    for (size_t at = 0; at < fields[0].size() && good; at += 2) {
      const int high = HexDigit(fields[0][at]);
      const int low = HexDigit(fields[0][at + 1]);
      good = high >= 0 && low >= 0;
      identity.push_back(static_cast<char>(high * 16 + low));
    }
    ExactTexts exact;
    if (!good || !Unescape(fields[1], exact.name) || !Unescape(fields[2], exact.data) ||
        !Unescape(fields[3], exact.path)) {
      continue;
    }
    if (fields.size() == 5) {
      uint32_t type = 0;
      if (!ParseRootKey(fields[4], type)) continue;  // the same decimal form of 32 bits
      exact.type = type;
    }
    texts[identity] = std::move(exact);
  }
  return texts;
}

bool InactiveList::Load(IFileSystem& files, std::string_view appPath, AutostartTable& table) {
  loaded_ = false;
  // What the scan left unticked is switched off in place; the list's own
  // records follow behind.
  inPlace_.assign(table.size(), false);
  for (size_t i = 0; i < table.size(); ++i) inPlace_[i] = table[i].Active == 0;
  const std::string path = std::string(appPath) + kFileName;
  std::vector<TAutostartEntry> records;
  if (files.FileExists(path) && !ReadRecordFile(files, path, records)) return false;
  for (TAutostartEntry& record : records) {
    if (AddEntry(table, record, false) < 0) return false;
  }
  // Without the exact texts the records' own texts serve.
  std::string exactText;
  exact_.clear();
  if (files.ReadWhole(std::string(appPath) + kExactFileName, exactText)) exact_ = ParseExactTexts(exactText);
  loaded_ = true;
  return true;
}

bool InactiveList::Save(IFileSystem& files, std::string_view appPath, const AutostartTable& table,
                        bool exactFirst) const {
  std::vector<TAutostartEntry> records;
  std::map<std::string, ExactTexts> exact;
  for (size_t i = 0; i < table.size(); ++i) {
    const TAutostartEntry& e = table[i];
    if (e.Active != 0 || SwitchedOffInPlace(i) || e.Kind == kTask) continue;
    records.push_back(e);
    const auto found = exact_.find(EntryIdentity(e));
    if (found != exact_.end()) exact.insert(*found);
  }
  const std::string exactPath = std::string(appPath) + kExactFileName;
  const auto writeExact = [&]() {
    // No file while nothing needs one, so older lists keep working unchanged.
    if (exact.empty()) return !files.FileExists(exactPath) || files.Delete(exactPath);
    return files.WriteWhole(exactPath, SerializeExactTexts(exact));
  };
  if (exactFirst && !writeExact()) return false;
  if (!WriteRecordFile(files, std::string(appPath) + kFileName, records)) return false;
  return exactFirst || writeExact();
}

const ExactTexts* InactiveList::Exact(const TAutostartEntry& entry) const {
  const auto found = exact_.find(EntryIdentity(entry));
  return found == exact_.end() ? nullptr : &found->second;
}

void InactiveList::SetExact(const TAutostartEntry& entry, ExactTexts texts) {
  exact_[EntryIdentity(entry)] = std::move(texts);
}

void InactiveList::DropExact(const TAutostartEntry& entry) { exact_.erase(EntryIdentity(entry)); }

// ---- the check mark ----

SetActiveResult SetEntryActive(const EntryStateContext& context, AutostartTable& table, InactiveList& inactive,
                               size_t index, bool active) {
  // Rewriting aseinactive.dat from a table that lacks its records would lose them.
  if (!inactive.Loaded() || index >= table.size()) return SetActiveResult::Failed;
  IFileSystem& files = context.platform.files;
  const std::string& appPath = context.paths.AppPath;
  const TAutostartEntry e = table[index];
  if ((e.Active != 0) == active) return SetActiveResult::Done;
  if (IsLogonRequiredValue(e)) return SetActiveResult::Refused;

  if (inactive.SwitchedOffInPlace(index) || e.Kind == kTask) {
    if (!SwitchInPlace(context.platform, e, active)) return SetActiveResult::Failed;
    // A task is switched as a whole: every program of it follows.
    for (size_t i = 0; i < table.size(); ++i) {
      const bool sameTask = e.Kind == kTask && table[i].Kind == kTask &&
                            EqualsNoCaseAscii(table[i].KeyPath.View(), e.KeyPath.View());
      if (i != index && !sameTask) continue;
      table[i].Active = active ? 1 : 0;
      inactive.SetSwitchedOffInPlace(i, !active);
    }
    return SetActiveResult::Done;
  }

  if (!active) {
    if (IsSystemIniShellLine(e, context.paths.WindowsDir) &&
        !context.prompts.WarnOkCancel(context.language.At(entry_lines::kShellLineWarning))) {
      return SetActiveResult::Cancelled;
    }
    const ExactTexts* known = inactive.Exact(e);
    const std::optional<ExactTexts> previous = known ? std::optional<ExactTexts>(*known) : std::nullopt;
    const std::optional<ExactTexts> exact = ReadExactTexts(context.platform, e);
    const auto takeBack = [&]() {
      table[index].Active = 1;
      if (previous) {
        inactive.SetExact(e, *previous);
      } else {
        inactive.DropExact(e);
      }
    };
    // Recorded first: the list is the entry's only home once it is removed.
    table[index].Active = 0;
    if (exact) inactive.SetExact(e, *exact);
    if (!inactive.Save(files, appPath, table, true)) {
      takeBack();
      inactive.Save(files, appPath, table, false);
      return SetActiveResult::Failed;
    }
    if (!RemoveFromLocation(context, e, exact ? &*exact : nullptr)) {
      takeBack();
      inactive.Save(files, appPath, table, false);
      return SetActiveResult::Failed;
    }
    return SetActiveResult::Done;
  }

  const ExactTexts* exact = inactive.Exact(e);
  if (!WriteBack(context, e, exact)) return SetActiveResult::Failed;
  // Back in its place, the entry must not stay switched off there.
  if (const auto place = SwitchPlaceOf(e, UserStartupFolder(context.platform.registry));
      place && IsSwitchedOff(context.platform.registry, *place)) {
    SwitchOn(context.platform.registry, *place);
  }
  table[index].Active = 1;
  if (!inactive.Save(files, appPath, table, false)) {
    // The list still holds the record: take the entry out of its location again.
    table[index].Active = 0;
    RemoveFromLocation(context, e, exact);
    return SetActiveResult::Failed;
  }
  return SetActiveResult::Done;
}

}  // namespace kv
