#include "core/scanner.h"

#include <array>
#include <string_view>
#include <vector>

#include "core/crc32.h"
#include "core/language.h"
#include "core/platform.h"

namespace kv {

namespace {

constexpr uint32_t kClassesRoot = static_cast<uint32_t>(RootKey::ClassesRoot);
constexpr uint32_t kCurrentUser = static_cast<uint32_t>(RootKey::CurrentUser);
constexpr uint32_t kLocalMachine = static_cast<uint32_t>(RootKey::LocalMachine);

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The data of the first value named `wanted` (without regard to case); nullptr when there is none.
const RegValue* FindNoCase(const std::vector<NamedRegValue>& values, std::string_view wanted) {
  for (const NamedRegValue& value : values) {
    if (EqualsNoCase(value.first, wanted)) return &value.second;
  }
  return nullptr;
}

// 32-bit programs on 64-bit Windows keep their machine-wide keys below this key.
constexpr std::string_view kWow64Node = "Software\\Wow6432Node\\";
constexpr std::string_view kSoftware = "Software\\";

// "Software\X" as its twin of the 32-bit view, "Software\Wow6432Node\X"; a leading backslash stays.
std::string Wow64Twin(std::string_view path) {
  std::string twin;
  if (!path.empty() && path.front() == '\\') {
    twin.push_back('\\');
    path.remove_prefix(1);
  }
  twin += kWow64Node;
  twin += path.substr(kSoftware.size());
  return twin;
}

// The extension as the shell sees it: from the last dot of the name on.
bool HasLinkExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && EqualsNoCase(name.substr(dot), ".LNK");
}

// One scan's state: where entries go and the template they are built in.
class Scan {
 public:
  Scan(const Platform& platform, const AutostartPaths& paths, AutostartTable& entries)
      : platform_(platform), paths_(paths), entries_(entries), entry_(ZeroEntry()) {}

  void RunKeys();
  void OpenCommands();
  void ActiveSetup();
  void VxdDrivers();
  void IcqAgent();
  void StartupFolders();
  void IniFiles();
  void StartupFiles();
  void ExplorerInRoot(const LanguageStrings* language);

 private:
  // Values of one key, each as a registry entry of `group`.
  void AddKeyValues(IRegistryKey& key, uint32_t root, std::string_view keyPath, uint8_t group, bool warn);
  void AddRunKey(uint32_t root, std::string_view path);
  // The subkeys of `basePath` that hold `valueName` (groups 2 and 3).
  template <typename Fill>
  void SubkeysWithValue(std::string_view basePath, std::string_view valueName, Fill fill);
  void AddStartupFolder(uint32_t root, std::string_view keyPath, std::string_view valueName);
  void AddIniValue(const std::string& file, std::string_view section, std::string_view key,
                   std::string_view caption, bool warn);
  void AddFile(const std::string& path, std::string_view caption, uint8_t group);
  void Add() { AddEntry(entries_, entry_, true); }

  const Platform& platform_;
  const AutostartPaths& paths_;
  AutostartTable& entries_;
  TAutostartEntry entry_;
};

void Scan::AddKeyValues(IRegistryKey& key, uint32_t root, std::string_view keyPath, uint8_t group, bool warn) {
  // Names and data in one pass: a name that lost characters to the ANSI code
  // page could not be read back by that name.
  std::vector<NamedRegValue> values;
  if (!key.Values(values)) return;
  const std::string rootText = RootKeyText(root);
  for (const auto& [name, value] : values) {
    entry_.Kind = kRegistryValue;
    entry_.RootOrSection.Assign(rootText);
    entry_.KeyPath.Assign(keyPath);
    entry_.ValueName.Assign(name);
    entry_.Value.Assign(value.text);
    entry_.Caption.Assign(name);
    entry_.Detail.Assign(value.text);
    entry_.WarnOnDelete = warn ? 1 : 0;
    entry_.Group = group;
    Add();
  }
}

void Scan::RunKeys() {
  struct RunKey {
    uint32_t root;
    std::string_view path;
  };
  static constexpr std::array<RunKey, 8> kRunKeys = {{
      {kCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {kCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices"},
      {kCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
      {kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices"},
      {kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
      {kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce"},
      {kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"},
  }};
  for (const RunKey& run : kRunKeys) AddRunKey(run.root, run.path);
  // Then the machine keys of 32-bit programs, in the same order. The key path
  // names the twin itself, so every later operation reaches it.
  for (const RunKey& run : kRunKeys) {
    if (run.root == kLocalMachine) AddRunKey(run.root, Wow64Twin(run.path));
  }
}

void Scan::AddRunKey(uint32_t root, std::string_view path) {
  std::string openPath = "\\";
  openPath += path;
  auto key = platform_.registry.Open(static_cast<RootKey>(root), openPath, RegAccess::ReadOnly);
  if (key) AddKeyValues(*key, root, path, 0, false);
}

void Scan::OpenCommands() {
  struct OpenCommand {
    std::string_view path;
    std::string_view caption;
  };
  static constexpr std::array<OpenCommand, 5> kOpenCommands = {{
      {"\\exefile\\shell\\open\\command", "EXE"},
      {"\\comfile\\shell\\open\\command", "COM"},
      {"\\batfile\\shell\\open\\command", "BAT"},
      {"\\htafile\\Shell\\open\\Command", "HTA"},
      {"\\piffile\\shell\\open\\command", "PIF"},
  }};
  for (const OpenCommand& command : kOpenCommands) {
    auto key = platform_.registry.Open(RootKey::ClassesRoot, command.path, RegAccess::ReadOnly);
    if (!key) continue;
    RegValue value;
    key->ReadValue("", value);  // no default value: the entry is listed empty
    entry_.Kind = kRegistryValue;
    entry_.RootOrSection.Assign(RootKeyText(kClassesRoot));
    entry_.KeyPath.Assign(command.path);
    entry_.Value.Assign(value.text);
    entry_.Caption.Assign(command.caption);
    entry_.Detail.Assign(value.text);
    entry_.Group = 1;
    Add();
  }
}

template <typename Fill>
void Scan::SubkeysWithValue(std::string_view basePath, std::string_view valueName, Fill fill) {
  auto base = platform_.registry.Open(RootKey::LocalMachine, basePath, RegAccess::ReadOnly);
  // Each subkey opened by its real name and read in one pass, so subkeys whose
  // names lost characters to the ANSI code page each give their own data.
  std::vector<NamedRegKey> subkeys;
  if (!base || !base->OpenSubkeys(subkeys)) return;
  for (const auto& [subkey, key] : subkeys) {
    std::vector<NamedRegValue> values;
    if (!key->Values(values)) continue;
    const RegValue* value = FindNoCase(values, valueName);
    if (!value) continue;
    entry_.Kind = kRegistryValue;
    entry_.RootOrSection.Assign(RootKeyText(kLocalMachine));
    entry_.KeyPath.Assign(std::string(basePath) + "\\" + subkey);
    entry_.ValueName.Assign(valueName);
    entry_.Value.Assign(value->text);
    entry_.WarnOnDelete = 1;
    fill(values, subkey, value->text);
    Add();
  }
}

void Scan::ActiveSetup() {
  static constexpr std::string_view kComponents = "\\Software\\Microsoft\\Active Setup\\Installed Components";
  const auto fill = [this](const std::vector<NamedRegValue>& values, const std::string& subkey,
                           const std::string& /*text*/) {
    const RegValue* componentName = FindNoCase(values, "");  // the default value; none: no name
    entry_.Caption.Assign(subkey);
    entry_.Detail.Assign(componentName ? componentName->text : std::string());
    entry_.Group = 2;
  };
  SubkeysWithValue(kComponents, "StubPath", fill);
  // The components of 32-bit programs, under the same rules.
  SubkeysWithValue(Wow64Twin(kComponents), "StubPath", fill);
}

void Scan::VxdDrivers() {
  // The driver file is the caption here, the subkey the detail.
  SubkeysWithValue("\\System\\CurrentControlSet\\Services\\VxD", "StaticVxD",
                   [this](const std::vector<NamedRegValue>& /*values*/, const std::string& subkey,
                          const std::string& text) {
                     entry_.Caption.Assign(text);
                     entry_.Detail.Assign(subkey);
                     entry_.Group = 3;
                   });
}

void Scan::IcqAgent() {
  static constexpr std::string_view kApps = "\\Software\\Mirabilis\\ICQ\\Agent\\Apps";
  auto apps = platform_.registry.Open(RootKey::CurrentUser, kApps, RegAccess::ReadOnly);
  if (!apps) return;
  AddKeyValues(*apps, kCurrentUser, kApps, 4, true);
  const std::string testPath = std::string(kApps) + "\\test";
  auto test = platform_.registry.Open(RootKey::CurrentUser, testPath, RegAccess::ReadOnly);
  if (test) AddKeyValues(*test, kCurrentUser, testPath, 4, true);
}

void Scan::AddStartupFolder(uint32_t root, std::string_view keyPath, std::string_view valueName) {
  auto key = platform_.registry.Open(static_cast<RootKey>(root), keyPath, RegAccess::ReadOnly);
  RegValue folder;
  if (!key || !key->ReadValue(valueName, folder)) return;
  if (!platform_.files.FolderExists(folder.text)) return;
  // A listing cut short still lists every name it found.
  std::vector<FolderItem> items;
  platform_.files.ListFolder(folder.text, items);
  for (const FolderItem& item : items) {
    const std::string path = folder.text + "\\" + item.name;
    // A link counts by its target; anything else by its bare name, which is
    // looked up in the current folder (and then usually not found).
    const std::string detail = HasLinkExtension(item.name) ? platform_.shell.ResolveShortcut(path) : item.name;
    entry_.Kind = kFile;
    entry_.FileName.Assign(path);
    entry_.Caption.Assign(item.name);
    entry_.Detail.Assign(detail);
    entry_.Group = 5;
    entry_.Checksum = FileCrc32(platform_.files, detail);
    Add();
  }
}

void Scan::StartupFolders() {
  AddStartupFolder(kCurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                   "startup");
  AddStartupFolder(kLocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders",
                   "common startup");
}

void Scan::AddIniValue(const std::string& file, std::string_view section, std::string_view key,
                       std::string_view caption, bool warn) {
  std::string text;
  if (!platform_.profiles.KeyExists(file, section, key) || !platform_.profiles.ReadString(file, section, key, text)) {
    return;
  }
  entry_.Kind = kIniValue;
  entry_.FileName.Assign(file);
  entry_.RootOrSection.Assign(section);
  entry_.ValueName.Assign(key);
  entry_.Value.Assign(text);
  entry_.WarnOnDelete = warn ? 1 : 0;
  entry_.Caption.Assign(caption);
  entry_.Detail.Assign(text);
  entry_.Group = 6;
  Add();
}

void Scan::IniFiles() {
  const std::string winIni = paths_.WindowsDir + "win.ini";
  if (platform_.files.FileExists(winIni)) {
    AddIniValue(winIni, "windows", "load", "[WIN.INI] [WINDOWS] LOAD", false);
    AddIniValue(winIni, "windows", "run", "[WIN.INI] [WINDOWS] RUN", false);
  }
  const std::string systemIni = paths_.WindowsDir + "system.ini";
  if (platform_.files.FileExists(systemIni)) {
    AddIniValue(systemIni, "boot", "shell", "[SYSTEM.INI] [BOOT] SHELL", true);
  }
}

void Scan::AddFile(const std::string& path, std::string_view caption, uint8_t group) {
  entry_.Kind = kFile;
  entry_.FileName.Assign(path);
  entry_.Caption.Assign(caption);
  entry_.WarnOnDelete = 1;
  entry_.Group = group;
  entry_.Checksum = FileCrc32(platform_.files, path);
  Add();
}

void Scan::StartupFiles() {
  // Always drive c:, whatever the system drive is.
  const std::string candidates[] = {
      "c:\\winstart.bat",
      "c:\\msdos.sys",
      paths_.WindowsDir + "winstart.bat",
      paths_.SystemDir + "winstart.bat",
      paths_.WindowsDir + "command\\winstart.bat",
      paths_.WindowsDir + "command\\cmdinit.bat",
      "c:\\autoexec.bat",
      "c:\\config.sys",
      "c:\\win.bat",
      "c:\\winboot.ini",
      paths_.WindowsDir + "wininit.ini",
  };
  for (const std::string& path : candidates) {
    if (platform_.files.FileExists(path)) AddFile(path, path, 7);
  }
}

void Scan::ExplorerInRoot(const LanguageStrings* language) {
  static const std::string kExplorer = "c:\\explorer.exe";
  if (!platform_.files.FileExists(kExplorer)) return;
  // Throws for a language file without line 9; the entries so far stay.
  const std::string caption = language ? language->At(9) : std::string();
  AddFile(kExplorer, caption, 8);
}

}  // namespace

void ReadSystemDirs(ISystem& system, AutostartPaths& paths) {
  auto withSlash = [](std::string s) {
    if (s.empty() || s.back() != '\\') s.push_back('\\');
    return s;
  };
  paths.WindowsDir = withSlash(system.WindowsFolder());
  paths.SystemDir = withSlash(system.SystemFolder());
}

void ScanAutostart(const Platform& platform, AutostartPaths& paths, AutostartTable& entries,
                   const LanguageStrings* language) {
  ReadSystemDirs(platform.system, paths);
  entries.clear();
  Scan scan(platform, paths, entries);
  scan.RunKeys();
  scan.OpenCommands();
  scan.ActiveSetup();
  scan.VxdDrivers();
  scan.IcqAgent();
  scan.StartupFolders();
  scan.IniFiles();
  scan.StartupFiles();
  scan.ExplorerInRoot(language);
}

}  // namespace kv
