#include "core/scanner.h"

#include <array>
#include <exception>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "core/crc32.h"
#include "core/language.h"
#include "core/language_lines.h"
#include "core/paths.h"
#include "core/places/clsid.h"
#include "core/places/places.h"
#include "core/places/scan.h"
#include "core/places/windows_defaults.h"
#include "core/platform.h"
#include "core/startup_approved.h"
#include "core/text.h"

namespace kv {

namespace places {

const RegValue* FindNoCase(const std::vector<NamedRegValue>& values, std::string_view wanted) {
  for (const NamedRegValue& value : values) {
    if (EqualsNoCaseAscii(value.first, wanted)) return &value.second;
  }
  return nullptr;
}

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

void Scan::AddKeyValues(IRegistryKey& key, uint32_t root, std::string_view keyPath, uint8_t group, bool warn,
                        const SwitchedOffNames* switchedOff) {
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
    Add(!(switchedOff && switchedOff->Has(name)));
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
  // Task Manager's switches of the Run keys; RunOnce and the others have none.
  const SwitchedOffNames userRun(platform_.registry, RootKey::CurrentUser, startup_approved::kRun);
  const SwitchedOffNames machineRun(platform_.registry, RootKey::LocalMachine, startup_approved::kRun);
  const SwitchedOffNames machineRun32(platform_.registry, RootKey::LocalMachine, startup_approved::kRun32);
  const auto switchesOf = [&](const RunKey& run, bool twin) -> const SwitchedOffNames* {
    if (run.path != kRunKeys[0].path) return nullptr;
    if (twin) return &machineRun32;
    return run.root == kCurrentUser ? &userRun : &machineRun;
  };
  for (const RunKey& run : kRunKeys) AddRunKey(run.root, run.path, group::RunKeys, switchesOf(run, false));
  // Then the machine keys of 32-bit programs, in the same order. The key path
  // names the twin itself, so every later operation reaches it.
  for (const RunKey& run : kRunKeys) {
    if (run.root == kLocalMachine) AddRunKey(run.root, Wow64Twin(run.path), group::RunKeys, switchesOf(run, true));
  }
}

void Scan::AddRunKey(uint32_t root, std::string_view path, uint8_t group, const SwitchedOffNames* switchedOff) {
  std::string openPath = "\\";
  openPath += path;
  auto key = platform_.registry.Open(static_cast<RootKey>(root), openPath, RegAccess::ReadOnly);
  if (key) AddKeyValues(*key, root, path, group, false, switchedOff);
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
    entry_.Group = group::OpenCommands;
    Add();
  }
}

template <typename Fill, typename Keep>
void Scan::SubkeysWithValue(std::string_view basePath, std::string_view valueName, Fill fill, Keep keep) {
  auto base = platform_.registry.Open(RootKey::LocalMachine, basePath, RegAccess::ReadOnly);
  // Each subkey opened by its real name and read in one pass, so subkeys whose
  // names lost characters to the ANSI code page each give their own data.
  std::vector<NamedRegKey> subkeys;
  if (!base || !base->OpenSubkeys(subkeys)) return;
  for (const auto& [subkey, key] : subkeys) {
    std::vector<NamedRegValue> values;
    if (!key->Values(values)) continue;
    const RegValue* value = FindNoCase(values, valueName);
    if (!value || !keep(subkey)) continue;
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
    entry_.Group = group::ActiveSetup;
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
                     entry_.Group = group::VxdDrivers;
                   });
}

void Scan::IcqAgent() {
  static constexpr std::string_view kApps = "\\Software\\Mirabilis\\ICQ\\Agent\\Apps";
  auto apps = platform_.registry.Open(RootKey::CurrentUser, kApps, RegAccess::ReadOnly);
  if (!apps) return;
  AddKeyValues(*apps, kCurrentUser, kApps, group::IcqAgent, true);
  const std::string testPath = std::string(kApps) + "\\test";
  auto test = platform_.registry.Open(RootKey::CurrentUser, testPath, RegAccess::ReadOnly);
  if (test) AddKeyValues(*test, kCurrentUser, testPath, group::IcqAgent, true);
}

void Scan::AddStartupFolder(uint32_t root, const std::string& folder) {
  if (folder.empty() || !platform_.files.FolderExists(folder)) return;
  const SwitchedOffNames switchedOff(platform_.registry, static_cast<RootKey>(root), startup_approved::kStartupFolder);
  // A listing cut short still lists every name it found.
  std::vector<FolderItem> items;
  platform_.files.ListFolder(folder, items);
  for (const FolderItem& item : items) {
    const std::string path = JoinPath(folder, item.name);
    // A link is shown and checksummed by its target; anything else is shown by
    // its bare name and checksummed where it lies, so a changed program file in
    // the folder changes its entry.
    const bool isLink = HasLinkExtension(item.name);
    const std::string detail = isLink ? platform_.shell.ResolveShortcut(path) : item.name;
    entry_.Kind = kFile;
    entry_.FileName.Assign(path);
    entry_.Caption.Assign(item.name);
    entry_.Detail.Assign(detail);
    entry_.Group = group::StartupFolders;
    entry_.Checksum = FileChecksum(isLink ? detail : path);
    Add(!switchedOff.Has(item.name));
  }
}

void Scan::StartupFolders() {
  // Where Explorer looks: a folder redirected elsewhere is listed at its real path.
  AddStartupFolder(kCurrentUser, UserStartupFolder(platform_.registry, platform_.system));
  AddStartupFolder(kLocalMachine, CommonStartupFolder(platform_.registry, platform_.system));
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
  entry_.Group = group::IniFiles;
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
  entry_.Checksum = FileChecksum(path);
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
    if (platform_.files.FileExists(path)) AddFile(path, path, group::StartupFiles);
  }
}

void Scan::ExplorerInRoot(const LanguageStrings* language) {
  static const std::string kExplorer = "c:\\explorer.exe";
  if (!platform_.files.FileExists(kExplorer)) return;
  // Throws for a language file without line 9; the entries so far stay.
  const std::string caption = language ? language->At(kExplorerInRootCaptionLine) : std::string();
  AddFile(kExplorer, caption, group::ExplorerInRoot);
}

void Scan::AddNamedValues(uint32_t root, std::string_view keyPath, std::span<const std::string_view> names,
                          uint8_t group) {
  auto key = platform_.registry.Open(static_cast<RootKey>(root), keyPath, RegAccess::ReadOnly);
  std::vector<NamedRegValue> values;
  if (!key || !key->Values(values)) return;
  for (const std::string_view wanted : names) {
    for (const auto& [name, value] : values) {
      if (!EqualsNoCaseAscii(name, wanted)) continue;
      entry_.Kind = kRegistryValue;
      entry_.RootOrSection.Assign(RootKeyText(root));
      entry_.KeyPath.Assign(keyPath);
      entry_.ValueName.Assign(name);
      entry_.Value.Assign(value.text);
      entry_.Caption.Assign(name);
      entry_.Detail.Assign(value.text);
      entry_.Group = group;
      entry_.WarnOnDelete = IsLogonRequiredValue(entry_) ? 1 : 0;
      Add();
      break;
    }
  }
}

void Scan::PolicyRunKeys() {
  static constexpr std::string_view kPolicyRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
  AddRunKey(kCurrentUser, kPolicyRun, group::PolicyRunKeys, nullptr);
  AddRunKey(kLocalMachine, kPolicyRun, group::PolicyRunKeys, nullptr);
  AddRunKey(kLocalMachine, Wow64Twin(kPolicyRun), group::PolicyRunKeys, nullptr);
}

void Scan::LogonValues() {
  static constexpr std::string_view kMachineValues[] = {"Shell", "Userinit", "Taskman"};
  static constexpr std::string_view kUserValues[] = {"Shell"};
  AddNamedValues(kLocalMachine, kWinlogonKey, kMachineValues, group::Logon);
  AddNamedValues(kLocalMachine, Wow64Twin(kWinlogonKey), kMachineValues, group::Logon);
  AddNamedValues(kCurrentUser, kWinlogonKey, kUserValues, group::Logon);
}

void Scan::Hijacks() {
  static constexpr std::string_view kDebuggers =
      "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
  // The program whose start is taken over is the caption, the debugger that starts instead the detail.
  const auto fill = [this](const std::vector<NamedRegValue>& /*values*/, const std::string& subkey,
                           const std::string& text) {
    entry_.Caption.Assign(subkey);
    entry_.Detail.Assign(text);
    entry_.WarnOnDelete = 0;
    entry_.Group = group::Hijacks;
  };
  // Debuggers of the accessibility programs are group 27's.
  const auto keep = [](const std::string& subkey) { return !IsAccessibilityProgram(subkey); };
  SubkeysWithValue(kDebuggers, "Debugger", fill, keep);
  SubkeysWithValue(Wow64Twin(kDebuggers), "Debugger", fill, keep);

  static constexpr std::string_view kWindows = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
  for (const std::string& keyPath : {std::string(kWindows), Wow64Twin(kWindows)}) {
    auto key = platform_.registry.Open(RootKey::LocalMachine, keyPath, RegAccess::ReadOnly);
    std::vector<NamedRegValue> values;
    if (!key || !key->Values(values)) continue;
    const RegValue* dlls = FindNoCase(values, "AppInit_DLLs");
    if (!dlls || dlls->text.find_first_not_of(' ') == std::string::npos) continue;
    entry_.Kind = kRegistryValue;
    entry_.RootOrSection.Assign(RootKeyText(kLocalMachine));
    entry_.KeyPath.Assign(keyPath);
    entry_.ValueName.Assign("AppInit_DLLs");
    entry_.Value.Assign(dlls->text);
    entry_.Caption.Assign("AppInit_DLLs");
    entry_.Detail.Assign(dlls->text);
    entry_.Group = group::Hijacks;
    Add();
  }
}

std::string Scan::ProgramFile(std::string_view command) {
  std::string file = platform_.system.ExpandEnvironment(Unquoted(command));
  if (file.find('\\') != std::string::npos) return file;
  // A bare name is found as the system finds a program: system folder, then Windows folder.
  for (const std::string& folder : {paths_.SystemDir, paths_.WindowsDir}) {
    if (platform_.files.FileExists(folder + file)) return folder + file;
  }
  return file;
}

uint32_t Scan::ChecksumOnce(const std::string& path) {
  const auto [at, fresh] = checksums_.try_emplace(AsciiLower(path), 0u);
  if (fresh) at->second = FileChecksum(path);
  return at->second;
}

uint32_t Scan::FileChecksum(const std::string& path) {
  return checksumSource_ ? checksumSource_->FileChecksum(platform_.files, path) : FileCrc32(platform_.files, path);
}

const std::vector<ServiceConfig>* Scan::ServiceList() {
  if (!services_) {
    std::vector<ServiceConfig> list;
    services_.emplace(platform_.services.Services(list) ? std::optional(std::move(list)) : std::nullopt);
  }
  return *services_ ? &**services_ : nullptr;
}

uint32_t Scan::WindowsBuildOnce() {
  if (!windowsBuild_) windowsBuild_ = WindowsBuild(platform_.registry);
  return *windowsBuild_;
}

const std::vector<ScheduledTask>* Scan::TaskList() {
  if (!tasks_) {
    std::vector<ScheduledTask> list;
    tasks_.emplace(platform_.tasks.Tasks(list) ? std::optional(std::move(list)) : std::nullopt);
  }
  return *tasks_ ? &**tasks_ : nullptr;
}

void Scan::ScheduledTasks() {
  const std::vector<ScheduledTask>* tasks = TaskList();
  if (!tasks) return;
  ClsidResolver classes(*this);
  for (const ScheduledTask& task : *tasks) {
    for (size_t i = 0; i < task.programs.size(); ++i) {
      const TaskProgram& program = task.programs[i];
      const std::string command = TaskCommand(program);
      const std::string file = ProgramFile(program.path);
      entry_.Kind = kTask;
      entry_.FileName.Assign(file);
      entry_.KeyPath.Assign(task.path);
      entry_.ValueName.Assign(std::to_string(i + 1));  // which of the task's programs
      entry_.Value.Assign(command);
      entry_.Caption.Assign(task.path);
      entry_.Detail.Assign(command);
      entry_.Group = group::Tasks;
      entry_.Checksum = ChecksumOnce(file);
      Add(task.enabled);
    }
    // A COM handler runs its class's server inside the scheduler's host: that server is the file.
    for (size_t i = 0; i < task.comHandlers.size(); ++i) {
      const TaskComHandler& handler = task.comHandlers[i];
      const std::string command = TaskCommand(handler);
      ClassServer server;
      const bool resolved = LooksLikeClsid(handler.classId) &&
                            classes.Resolve(handler.classId, ClassView::Native, server) && !server.file.empty();
      entry_.Kind = kTask;
      entry_.FileName.Assign(resolved ? server.file : std::string());
      entry_.KeyPath.Assign(task.path);
      entry_.ValueName.Assign(TaskComHandlerName(i));
      entry_.Value.Assign(command);
      entry_.Caption.Assign(task.path);
      entry_.Detail.Assign(resolved ? handler.classId + " " + server.file : command);
      entry_.Group = group::Tasks;
      entry_.Checksum = resolved ? ChecksumOnce(server.file) : 0;
      Add(task.enabled);
    }
  }
}

void Scan::Services() {
  const std::vector<ServiceConfig>* services = ServiceList();
  if (!services) return;
  for (const ServiceConfig& service : *services) {
    // Drivers have a group of their own. Wherever the program lies: setting
    // Windows' own aside is the signature filter's job.
    if (service.startType != service_start::Automatic || service.driver) continue;
    const std::string file = ServiceProgramFile(service.imagePath, paths_.WindowsDir, platform_.system);
    entry_.Kind = kService;
    entry_.FileName.Assign(file);
    // The start type to give back when the service is reactivated.
    entry_.RootOrSection.Assign(std::to_string(service.startType));
    entry_.ValueName.Assign(service.name);
    entry_.Value.Assign(service.imagePath);
    entry_.Caption.Assign(service.displayName);
    entry_.Detail.Assign(service.imagePath);
    entry_.Group = group::Services;
    Add();
  }
}

}  // namespace places

std::string Unquoted(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

namespace {

// A path as the service manager, the kernel or svchost opens it: an NT
// "\\??\\" prefix goes, "\\SystemRoot\\" is the Windows folder, variables
// are expanded, a relative path lies below `relativeTo` (a rooted one on the
// Windows folder's drive), and ".." is folded.
std::string ServiceFilePath(std::string_view path, std::string_view windowsDir, std::string_view relativeTo,
                            ISystem& system) {
  if (path.empty()) return {};
  std::string file;
  if (StartsWithNoCaseAscii(path, "\\??\\UNC\\")) {
    file = "\\\\" + std::string(path.substr(8));
  } else if (StartsWithNoCaseAscii(path, "\\??\\")) {
    file = path.substr(4);
  } else if (StartsWithNoCaseAscii(path, "\\SystemRoot\\")) {
    file = JoinPath(windowsDir, path.substr(12));
  } else {
    file = system.ExpandEnvironment(path);
    const bool absolute = file.size() >= 2 && (file[1] == ':' || (file[0] == '\\' && file[1] == '\\'));
    if (!file.empty() && !absolute) {
      file = file.front() == '\\' ? std::string(windowsDir.substr(0, 2)) + file : JoinPath(relativeTo, file);
    }
  }
  return NormalizedPath(file);
}

}  // namespace

std::string ServiceProgramFile(std::string_view imagePath, std::string_view windowsDir, ISystem& system) {
  std::string_view text = imagePath;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::string program;
  if (!text.empty() && text.front() == '"') {
    const size_t close = text.find('"', 1);
    program = std::string(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  } else {
    // Without quotes the program ends at the first blank behind which a
    // program name is complete, as the system tries it.
    program = std::string(text);
    for (size_t blank = text.find(' '); blank != std::string_view::npos; blank = text.find(' ', blank + 1)) {
      const std::string_view head = text.substr(0, blank);
      if (EndsWithNoCaseAscii(head, ".exe") || EndsWithNoCaseAscii(head, ".sys")) {
        program = std::string(head);
        break;
      }
    }
    if (program.size() == text.size() && !EndsWithNoCaseAscii(program, ".exe") &&
        !EndsWithNoCaseAscii(program, ".sys")) {
      program = std::string(text.substr(0, text.find(' ')));
    }
  }
  return ServiceFilePath(program, windowsDir, windowsDir, system);
}

std::string ServiceDllFile(std::string_view data, const AutostartPaths& paths, ISystem& system) {
  return ServiceFilePath(Unquoted(data), paths.WindowsDir, paths.SystemDir, system);
}

std::string TaskCommand(const TaskProgram& program) {
  return program.arguments.empty() ? program.path : program.path + " " + program.arguments;
}

std::string TaskCommand(const TaskComHandler& handler) {
  return handler.data.empty() ? handler.classId : handler.classId + " " + handler.data;
}

std::string TaskComHandlerName(size_t index) { return "COM" + std::to_string(index + 1); }

bool IsTaskComHandler(const TAutostartEntry& entry) {
  return entry.Kind == kTask && StartsWithNoCaseAscii(entry.ValueName.View(), "COM");
}

bool HasLinkExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && EqualsNoCaseAscii(name.substr(dot), ".LNK");
}

bool IsLogonRequiredValue(const TAutostartEntry& e) {
  return e.Group == group::Logon && e.Kind == kRegistryValue &&
         e.RootOrSection.View() == RootKeyText(places::kLocalMachine) &&
         (EqualsNoCaseAscii(e.ValueName.View(), "Shell") || EqualsNoCaseAscii(e.ValueName.View(), "Userinit"));
}

void ReadSystemDirs(ISystem& system, AutostartPaths& paths) {
  paths.WindowsDir = WithTrailingBackslash(system.WindowsFolder());
  paths.SystemDir = WithTrailingBackslash(system.SystemFolder());
}

void ScanAutostart(const Platform& platform, AutostartPaths& paths, AutostartTable& entries,
                   const LanguageStrings* language) {
  ScanAutostart(platform, paths, entries, language, nullptr);
}

void ScanAutostart(const Platform& platform, AutostartPaths& paths, AutostartTable& entries,
                   const LanguageStrings* language, IChecksumSource* checksums, ScanPlaces places) {
  ReadSystemDirs(platform.system, paths);
  entries.clear();
  places::Scan scan(platform, paths, entries, checksums, places);
  // A user's pass reads the groups that hold a user's places; the machine's
  // parts of those ask the machine's registry, which that pass's platform
  // does not answer, or check Scan::MachinePlaces.
  const bool machine = scan.MachinePlaces();
  scan.RunKeys();
  if (machine) {
    scan.OpenCommands();
    scan.ActiveSetup();
    scan.VxdDrivers();
  }
  scan.IcqAgent();
  scan.StartupFolders();
  // A language file without line 9 stops group 8 only; the groups after it
  // are still listed before the error reaches the caller.
  std::exception_ptr languageError;
  if (machine) {
    scan.IniFiles();
    scan.StartupFiles();
    try {
      scan.ExplorerInRoot(language);
    } catch (const LanguageIndexError&) {
      languageError = std::current_exception();
    }
  }
  scan.PolicyRunKeys();
  scan.LogonValues();
  if (machine) {
    scan.Hijacks();
    scan.ScheduledTasks();
    scan.Services();
    // The groups from 14 on, each in its place file, in group order.
    places::ScanServiceDlls(scan);
    places::ScanDrivers(scan);
    places::ScanServiceFailureCommands(scan);
    places::ScanHiddenTasks(scan);
    places::ScanWmiSubscriptions(scan);
    places::ScanLogonExtensions(scan);
    places::ScanLsaPackages(scan);
    places::ScanPrintMonitors(scan);
    places::ScanNetshHelpers(scan);
    places::ScanTimeProviders(scan);
    places::ScanAppCertDlls(scan);
    places::ScanBootExecute(scan);
    places::ScanWinsockProviders(scan);
    places::ScanImageFileOptions(scan);
    places::ScanBitsJobs(scan);
  }
  places::ScanComHijacks(scan);
  places::ScanShellExtensions(scan);
  places::ScanBrowserExtensions(scan);
  places::ScanOfficeAddins(scan);
  places::ScanShortcuts(scan);
  places::ScanScriptsAndSettings(scan);
  if (languageError) std::rethrow_exception(languageError);
}

}  // namespace kv
