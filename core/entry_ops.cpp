#include "core/entry_ops.h"

#include <chrono>
#include <optional>
#include <random>
#include <set>

#include "core/crc32.h"
#include "core/crypto.h"
#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/list_items.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/scanner.h"
#include "core/shell_folders.h"
#include "core/ui/prompts.h"

namespace kv {
namespace {


std::string InactiveFolder(std::string_view appPath) { return std::string(appPath) + "inactive\\"; }
std::string IsfPath(std::string_view appPath) { return std::string(appPath) + "isf.dat"; }
std::string StoredCopy(std::string_view appPath, std::string_view storedName) {
  return InactiveFolder(appPath) + std::string(storedName) + ".bak";
}

// Clears the attributes first, so a read-only copy goes too.
bool ClearAndDelete(IFileSystem& files, const std::string& path) {
  files.SetAttributes(path, 0);
  return files.Delete(path);
}

std::string JoinIsf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

NumberSource ClockSeeded() {
  auto engine = std::make_shared<std::mt19937>(
      static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  return [engine]() { return std::uniform_int_distribution<uint32_t>(0, 9999)(*engine); };
}

// A stored name that neither inactive\ nor a line of isf.dat uses: a line
// whose copy went missing still belongs to its record. False when all 10,000
// are taken.
bool ChooseStoredName(IFileSystem& files, std::string_view appPath, const std::vector<std::string>& isfLines,
                      const NumberSource& random, std::string& storedName) {
  std::vector<FolderItem> items;
  if (!files.ListFolder(InactiveFolder(appPath), items)) return false;
  std::set<std::string> taken;
  for (const FolderItem& item : items) taken.insert(AsciiLower(item.name));
  for (const std::string& line : isfLines) {
    IsfLine parsed;
    if (ParseIsfLine(line, parsed)) taken.insert(AsciiLower(parsed.storedName) + ".bak");
  }
  const auto nameOf = [](uint32_t n) { return "file" + std::to_string(n); };
  const auto isFree = [&](uint32_t n) { return taken.count(nameOf(n) + ".bak") == 0; };
  // Draw as the names were always drawn; a nearly full folder falls back to
  // the next free number after a drawn one.
  uint32_t n = 0;
  for (int attempt = 0; attempt < 64; ++attempt) {
    n = random() % 10000;
    if (isFree(n)) {
      storedName = nameOf(n);
      return true;
    }
  }
  for (uint32_t step = 1; step < 10000; ++step) {
    const uint32_t candidate = (n + step) % 10000;
    if (isFree(candidate)) {
      storedName = nameOf(candidate);
      return true;
    }
  }
  return false;
}

// isf.dat as lines; a missing file has none. False when it is there but
// cannot be read: such a file is never rewritten from nothing.
bool ReadIsfText(IFileSystem& files, std::string_view appPath, std::vector<std::string>& lines) {
  const std::string isf = IsfPath(appPath);
  std::string text;
  if (files.FileExists(isf) && !files.ReadWhole(isf, text)) return false;
  lines = SplitLines(text);
  return true;
}

// The line of the stored name, or else (no name given) the first line of the home path.
bool FindIsfLine(const std::vector<std::string>& lines, std::string_view storedName, std::string_view homePath,
                 size_t& at, IsfLine& found) {
  for (size_t i = 0; i < lines.size(); ++i) {
    IsfLine parsed;
    if (!ParseIsfLine(lines[i], parsed)) continue;
    const bool match = storedName.empty() ? parsed.homePath == homePath
                                          : EqualsNoCaseAscii(parsed.storedName, storedName);
    if (match) {
      at = i;
      found = std::move(parsed);
      return true;
    }
  }
  return false;
}

bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Field 3: an optional minus sign and decimal digits.
bool ParseSigned(std::string_view text, int64_t& number) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 12 || !IsDigits(text)) return false;
  int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  number = negative ? -value : value;
  return true;
}

}  // namespace

bool ParseStartType(std::string_view text, uint32_t& startType) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '4') return false;
  startType = static_cast<uint32_t>(text[0] - '0');
  return true;
}

DeleteResult DeleteEntry(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  // Rules of two groups, whatever the kind: Windows cannot log on without
  // Winlogon's Shell and Userinit, nor reach the network without its catalog.
  if (IsLogonRequiredValue(e)) return RefuseDelete(context, silent, entry_lines::kLogonValueRefused);
  if (IsWinsockCatalogEntry(e)) return RefuseDelete(context, silent, entry_lines::kWinsockRefused);
  const auto remove = KindOpsOf(e.Kind).deleteEntry;
  return remove ? remove(context, e, silent) : DeleteResult::Failed;
}

bool ParseIsfLine(std::string_view line, IsfLine& parsed) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      fields.back().push_back(c);
    } else if (c == '|' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  if (fields.size() != 3) return false;
  for (std::string& field : fields) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
  }
  const std::string_view name = fields[0];
  if (name.size() < 5 || name.size() > 8 || name.substr(0, 4) != "file" || !IsDigits(name.substr(4))) return false;
  int64_t attributes = 0;
  if (!ParseSigned(fields[2], attributes)) return false;
  parsed = IsfLine{fields[0], fields[1], attributes};
  return true;
}

std::string FormatIsfLine(const IsfLine& line) {
  return line.storedName + "|\"" + line.homePath + "\"|" + std::to_string(line.attributes);
}

bool ReadIsfLines(IFileSystem& files, std::string_view appPath, std::vector<IsfLine>& lines) {
  std::vector<std::string> text;
  if (!ReadIsfText(files, appPath, text)) return false;
  std::vector<IsfLine> parsed;
  for (const std::string& line : text) {
    IsfLine one;
    if (ParseIsfLine(line, one)) parsed.push_back(std::move(one));
  }
  lines = std::move(parsed);
  return true;
}

bool StoreInactiveCopy(const Platform& platform, std::string_view appPath, std::string_view path,
                       const NumberSource& random, std::string& storedName) {
  IFileSystem& files = platform.files;
  const std::string folder = InactiveFolder(appPath);
  if (!files.FolderExists(folder) && !files.CreateFolders(folder)) return false;
  std::vector<std::string> lines;
  if (!ReadIsfText(files, appPath, lines)) return false;
  std::string name;
  if (!ChooseStoredName(files, appPath, lines, random ? random : ClockSeeded(), name)) return false;
  const std::string target = StoredCopy(appPath, name);
  uint32_t attributes = 0;
  const bool hadAttributes = files.GetAttributes(path, attributes);
  if (!files.CopyNew(path, target)) return false;
  const int64_t storedAttributes = hadAttributes ? static_cast<int64_t>(static_cast<int32_t>(attributes)) : -1;
  lines.push_back(FormatIsfLine(IsfLine{name, std::string(path), storedAttributes}));
  if (!files.WriteWhole(IsfPath(appPath), JoinIsf(lines))) {
    ClearAndDelete(files, target);
    return false;
  }
  storedName = std::move(name);
  return true;
}

bool RemoveHomeFile(IFileSystem& files, std::string_view path) {
  uint32_t attributes = 0;
  const bool hadAttributes = files.GetAttributes(path, attributes);
  files.SetAttributes(path, 0);
  if (files.Delete(path)) return true;
  // Still in place (running, locked): it keeps its protection.
  if (hadAttributes) files.SetAttributes(path, attributes);
  return false;
}

bool DropInactiveCopy(const Platform& platform, std::string_view appPath, std::string_view storedName) {
  IFileSystem& files = platform.files;
  std::vector<std::string> lines;
  if (!ReadIsfText(files, appPath, lines)) return false;
  size_t at = 0;
  IsfLine found;
  if (storedName.empty() || !FindIsfLine(lines, storedName, {}, at, found)) return false;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  // A line never points at nothing: the copy goes only after its line.
  if (!files.WriteWhole(IsfPath(appPath), JoinIsf(lines))) return false;
  ClearAndDelete(files, StoredCopy(appPath, found.storedName));  // a copy left behind harms nothing
  return true;
}

bool PutInactiveCopyBack(const Platform& platform, std::string_view appPath, std::string_view path,
                         const MoveInactiveOptions& options, std::string& storedName) {
  IFileSystem& files = platform.files;
  std::vector<std::string> lines;
  if (!ReadIsfText(files, appPath, lines)) return false;
  size_t at = 0;
  IsfLine found;
  if (!FindIsfLine(lines, options.storedName, path, at, found)) return false;
  const std::string source = StoredCopy(appPath, found.storedName);
  if (!files.FileExists(source)) return false;
  const bool exact = !options.exactHomePath.empty();
  const auto copyBack = [&]() {
    return exact ? platform.exact.CopyNewTo(source, options.exactHomePath) : files.CopyNew(source, path);
  };
  if (!files.FileExists(path)) {
    if (!copyBack()) return false;
  } else {
    // The file put at the home path again is kept aside until the copy is back.
    const std::string aside = InactiveFolder(appPath) + found.storedName + ".replaced";
    uint32_t attributes = 0;
    const bool hadAttributes = files.GetAttributes(path, attributes);
    ClearAndDelete(files, aside);
    if (!files.CopyNew(path, aside)) return false;
    if (!RemoveHomeFile(files, path)) {
      ClearAndDelete(files, aside);
      return false;
    }
    if (!copyBack()) {
      if (files.CopyNew(aside, path)) {
        if (hadAttributes) files.SetAttributes(path, attributes);
        ClearAndDelete(files, aside);
      }
      return false;
    }
    ClearAndDelete(files, aside);
  }
  if (found.attributes >= 0) files.SetAttributes(path, static_cast<uint32_t>(found.attributes));
  storedName = found.storedName;
  return true;
}

bool MoveFileToInactive(const Platform& platform, std::string_view appPath, std::string_view path,
                        const MoveInactiveOptions& options, std::string* storedName) {
  std::string name;
  if (!StoreInactiveCopy(platform, appPath, path, options.random, name)) return false;
  if (!RemoveHomeFile(platform.files, path)) {
    // The entry stays active, as it really is.
    DropInactiveCopy(platform, appPath, name);
    return false;
  }
  if (storedName) *storedName = std::move(name);
  return true;
}

bool MoveFileBackFromInactive(const Platform& platform, std::string_view appPath, std::string_view path,
                              const MoveInactiveOptions& options, std::string* storedName) {
  std::string name;
  if (!PutInactiveCopyBack(platform, appPath, path, options, name)) return false;
  if (!DropInactiveCopy(platform, appPath, name)) {
    // The line still names the copy: the entry stays deactivated.
    ClearAndDelete(platform.files, std::string(path));
    return false;
  }
  if (storedName) *storedName = std::move(name);
  return true;
}

void BackupStartupFiles(const Platform& platform, std::string_view appPath) {
  IFileSystem& files = platform.files;
  const std::string backup = std::string(appPath) + "backup\\";
  if (!files.FolderExists(backup)) files.CreateFolders(backup);
  for (const std::string& folder : {UserStartupFolder(platform.registry, platform.system),
                                    CommonStartupFolder(platform.registry, platform.system)}) {
    if (folder.empty()) continue;
    std::vector<FolderItem> items;
    if (!files.FolderExists(folder) || !files.ListFolder(folder, items)) continue;
    for (const FolderItem& item : items) {
      if (item.attributes & attr::Directory) continue;
      const std::string target = backup + item.name;
      // The first copy of a name stays.
      if (files.FileExists(target)) continue;
      files.CopyNew(JoinPath(folder, item.name), target);
    }
  }
}

bool WithIniWritable(IFileSystem& files, const std::string& file, const std::function<bool()>& change) {
  uint32_t attributes = 0;
  const bool hadAttributes = files.GetAttributes(file, attributes);
  files.SetAttributes(file, 0);
  const bool result = change();
  if (hadAttributes) files.SetAttributes(file, attributes);
  return result;
}

namespace {

std::string BackupCopy(std::string_view appPath, const TAutostartEntry& e) {
  return std::string(appPath) + "backup\\" + std::string(FileNameOf(e.FileName.View()));
}

// Whether a copy holds the entry's form: a file its checksum; a link its
// target, whose program must still have the recorded checksum (copying the
// link back does not bring back a program that changed).
bool IsFormOf(const Platform& platform, const std::string& copy, const TAutostartEntry& e) {
  if (!platform.files.FileExists(copy)) return false;
  if (!HasLinkExtension(e.FileName.View())) return FileCrc32(platform.files, copy) == e.Checksum;
  const std::string target = platform.shell.ResolveShortcut(copy);
  return target == e.Detail.View() && FileCrc32(platform.files, target) == e.Checksum;
}

}  // namespace

std::optional<std::string> CopyOfForm(const Platform& platform, std::string_view appPath, const TAutostartEntry& e) {
  for (const std::string& copy : {BackupCopy(appPath, e), AcceptedCopyPath(appPath, e)}) {
    if (IsFormOf(platform, copy, e)) return copy;
  }
  return std::nullopt;
}

std::string AcceptedCopyPath(std::string_view appPath, const TAutostartEntry& e) {
  // Each text with its length, so that no two forms share a key by where one text ends.
  std::string form;
  for (const ShortString* text : {&e.FileName, &e.RootOrSection, &e.KeyPath, &e.ValueName, &e.Value, &e.Detail}) {
    form += std::to_string(text->length) + ":" + text->Str() + "|";
  }
  form += std::to_string(e.Checksum);
  // The extension stays, so a link is still a link to whoever opens the folder.
  const std::string_view name = FileNameOf(e.FileName.View());
  const size_t dot = name.rfind('.');
  const std::string_view extension =
      dot == std::string_view::npos || name.size() - dot > kMaxAcceptedExtension ? std::string_view() : name.substr(dot);
  return std::string(appPath) + kAcceptedFolder + crypto::Sha256Hex(form).substr(0, 16) + std::string(extension);
}

bool KeepAcceptedCopy(const Platform& platform, std::string_view appPath, const TAutostartEntry& e) {
  if (e.Kind != kFile) return false;
  const std::string copy = AcceptedCopyPath(appPath, e);
  if (IsFormOf(platform, copy, e)) return true;
  IFileSystem& files = platform.files;
  const std::string folder = std::string(appPath) + kAcceptedFolder;
  if (!files.FolderExists(folder)) files.CreateFolders(folder);
  ClearAndDelete(files, copy);
  // The file may have changed since the scan the alert was built from: then
  // it is not the accepted form, and no copy stays.
  if (files.CopyNew(e.FileName.View(), copy) && IsFormOf(platform, copy, e)) return true;
  ClearAndDelete(files, copy);
  return false;
}

void DropAcceptedCopiesExcept(const Platform& platform, std::string_view appPath,
                              std::span<const TAutostartEntry> held) {
  IFileSystem& files = platform.files;
  const std::string folder = std::string(appPath) + kAcceptedFolder;
  std::vector<FolderItem> items;
  if (!files.FolderExists(folder) || !files.ListFolder(folder, items)) return;
  std::set<std::string> kept;
  for (const TAutostartEntry& e : held) {
    if (e.Kind == kFile) kept.insert(AsciiLower(FileNameOf(AcceptedCopyPath(appPath, e))));
  }
  for (const FolderItem& item : items) {
    // Only names of our own making: 16 hex digits, then at most an extension.
    const std::string name = AsciiLower(item.name);
    const bool ours = name.size() >= 16 && name.find_first_not_of("0123456789abcdef") >= 16 &&
                      (name.size() == 16 || name[16] == '.');
    if ((item.attributes & attr::Directory) || !ours || kept.count(name)) continue;
    ClearAndDelete(files, folder + item.name);
  }
}

namespace {

std::unique_ptr<IExactKey> OpenListKey(const Platform& platform, const TAutostartEntry& e, RegAccess access) {
  RootKey root{};
  if (!ParseRootKey(e.RootOrSection.View(), root)) return nullptr;
  return platform.exact.OpenKey(root, e.KeyPath.View(), access);
}

}  // namespace

bool RemoveListItem(const Platform& platform, const TAutostartEntry& e) {
  auto key = OpenListKey(platform, e, RegAccess::ReadWrite);
  RawRegValue raw;
  std::string bytes;
  return key && key->ReadRaw(e.ValueName.View(), raw) && DataWithoutItem(raw, e.Value.View(), bytes) &&
         key->WriteRaw(raw.nameUtf8, raw.type, bytes);
}

bool PutListItemBack(const Platform& platform, const TAutostartEntry& e, const ExactValue* old) {
  auto key = OpenListKey(platform, e, RegAccess::ReadWrite);
  if (!key) return false;
  RawRegValue current;
  const bool exists = key->ReadRaw(e.ValueName.View(), current);
  // Written back meanwhile (by a program or by hand): a second copy would load it twice.
  if (exists && ListHoldsItem(current, e.Value.View(), old ? old->type : 0, old ? old->bytes : std::string_view())) {
    return true;
  }
  std::string bytes;
  if (old) {
    if (!exists) current = RawRegValue{old->name, old->type, {}, {}};
    return DataWithItemBack(current, old->type, old->bytes, e.Value.View(), bytes) &&
           key->WriteRaw(current.nameUtf8, old->type, bytes);
  }
  return exists && DataWithItemAppended(current, e.Value.View(), bytes) &&
         key->WriteRaw(current.nameUtf8, current.type, bytes);
}

bool CanRestoreEntry(const Platform& platform, std::string_view appPath, const TAutostartEntry& e,
                     const ExactValue* exact) {
  // Written back from a record, a catalog entry would be a string where Winsock reads a blob.
  if (IsWinsockCatalogEntry(e)) return false;
  const auto canRestore = KindOpsOf(e.Kind).canRestore;
  return canRestore && canRestore(platform, appPath, e, exact);
}

bool RestoreEntry(const Platform& platform, std::string_view appPath, const TAutostartEntry& e,
                  const ExactValue* exact) {
  if (!CanRestoreEntry(platform, appPath, e, exact)) return false;
  const auto restore = KindOpsOf(e.Kind).restore;
  return restore && restore(platform, appPath, e, exact);
}

}  // namespace kv
