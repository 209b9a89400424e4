// Groups 14 to 17: what services start besides their program (the DLL svchost
// loads, the command run when a service fails), drivers, and the scheduled
// tasks the Task Scheduler no longer shows. Each file is resolved as Windows
// loads it (core/scanner.h ServiceProgramFile, ServiceDllFile) and listed
// wherever it lies.
#include <set>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/places/places.h"
#include "core/places/scan.h"
#include "core/places/task_cache.h"
#include "core/scanner.h"
#include "core/text.h"

namespace kv::places {

namespace {

constexpr std::string_view kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";

std::string ServiceKeyPath(std::string_view name) { return std::string(kServicesKey) + std::string(name); }

// The program file of a command line (quoted, or up to the blank behind a
// program's extension, or up to the first blank), found as the system finds it.
std::string CommandProgramFile(Scan& scan, std::string_view command) {
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  std::string_view program = command;
  if (!command.empty() && command.front() == '"') {
    const size_t close = command.find('"', 1);
    program = command.substr(0, close == std::string_view::npos ? command.size() : close + 1);
  } else {
    size_t cut = command.find(' ');
    for (size_t blank = cut; blank != std::string_view::npos; blank = command.find(' ', blank + 1)) {
      const std::string_view head = command.substr(0, blank);
      if (EndsWithNoCaseAscii(head, ".exe") || EndsWithNoCaseAscii(head, ".com") ||
          EndsWithNoCaseAscii(head, ".bat") || EndsWithNoCaseAscii(head, ".cmd")) {
        cut = blank;
        break;
      }
    }
    program = command.substr(0, cut);
  }
  return program.empty() ? std::string() : scan.ProgramFile(program);
}

// Whether a FailureActions value (a service's failure actions as stored: five
// 32-bit fields, the fourth the number of actions, then each action's type
// and delay) holds a "run a program" action. Data that does not read as such
// counts as yes: the command is shown rather than hidden.
bool MayRunFailureCommand(const RegValue* actions) {
  constexpr uint32_t kRunCommand = 3;
  std::string bytes;
  if (!actions || actions->type != RegType::Binary || !BytesOfHexText(actions->text, bytes)) return actions != nullptr;
  const auto dword = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
  };
  if (bytes.size() < 20) return true;
  const uint32_t count = dword(12);
  if (count > (bytes.size() - 20) / 8) return true;
  for (uint32_t i = 0; i < count; ++i) {
    if (dword(20 + 8 * size_t{i}) == kRunCommand) return true;
  }
  return false;
}

void AddServiceValue(Scan& scan, const std::string& keyPath, const std::string& valueName, const RegValue& value,
                     const std::string& file, const ServiceConfig& service, uint8_t group) {
  TAutostartEntry& e = scan.Entry();
  e.Kind = kRegistryValue;
  e.FileName.Assign(file);
  e.RootOrSection.Assign(RootKeyText(kLocalMachine));
  e.KeyPath.Assign(keyPath);
  e.ValueName.Assign(valueName);
  e.Value.Assign(value.text);
  e.Caption.Assign(service.displayName.empty() ? service.name : service.displayName);
  e.Detail.Assign(value.text);
  e.Group = group;
  e.Checksum = file.empty() ? 0 : scan.ChecksumOnce(file);
  scan.Add();
}

// The first value named `wanted` (without regard to case) that holds text.
const NamedRegValue* TextValue(const std::vector<NamedRegValue>& values, std::string_view wanted) {
  for (const NamedRegValue& value : values) {
    if (!EqualsNoCaseAscii(value.first, wanted)) continue;
    const bool text = value.second.type == RegType::String || value.second.type == RegType::ExpandString;
    return text && !value.second.text.empty() ? &value : nullptr;
  }
  return nullptr;
}

}  // namespace

void ScanServiceDlls(Scan& scan) {
  const std::vector<ServiceConfig>* services = scan.ServiceList();
  if (!services) return;
  // Every start type: a manual service starts on demand, a disabled one as
  // soon as anything sets it to start, and the DLL is what svchost runs then.
  // Wherever the DLL lies: setting Windows' own aside is the signature filter's.
  for (const ServiceConfig& service : *services) {
    if (service.driver) continue;
    const std::string host = ServiceProgramFile(service.imagePath, scan.Paths().WindowsDir, scan.Machine().system);
    if (!EqualsNoCaseAscii(FileNameOf(host), "svchost.exe")) continue;
    // svchost takes Parameters\ServiceDll first, else the service key's own.
    // The services key has no 32-bit view.
    const std::string keyPath = ServiceKeyPath(service.name);
    for (const std::string& path : {keyPath + "\\Parameters", keyPath}) {
      auto key = scan.Machine().registry.Open(RootKey::LocalMachine, path, RegAccess::ReadOnly);
      std::vector<NamedRegValue> values;
      if (!key || !key->Values(values)) continue;
      const NamedRegValue* dll = TextValue(values, "ServiceDll");
      if (!dll) continue;
      const std::string file = ServiceDllFile(dll->second.text, scan.Paths(), scan.Machine().system);
      AddServiceValue(scan, path, dll->first, dll->second, file, service, group::ServiceDlls);
      break;
    }
  }
}

void ScanDrivers(Scan& scan) {
  const std::vector<ServiceConfig>* services = scan.ServiceList();
  if (!services) return;
  for (const ServiceConfig& service : *services) {
    // Wherever the file lies, as group 13; a driver without an image path is
    // loaded from System32\drivers by its name.
    if (!service.driver || service.startType > service_start::Automatic) continue;
    const std::string file = ServiceProgramFile(
        service.imagePath.empty() ? "System32\\drivers\\" + service.name + ".sys" : service.imagePath,
        scan.Paths().WindowsDir, scan.Machine().system);
    // As group 13: the start type to give back on reactivation is kept.
    TAutostartEntry& e = scan.Entry();
    e.Kind = kService;
    e.FileName.Assign(file);
    e.RootOrSection.Assign(std::to_string(service.startType));
    e.ValueName.Assign(service.name);
    e.Value.Assign(service.imagePath);
    e.Caption.Assign(service.displayName.empty() ? service.name : service.displayName);
    e.Detail.Assign(service.imagePath);
    e.WarnOnDelete = 1;
    e.Group = group::Drivers;
    e.Checksum = scan.ChecksumOnce(file);
    scan.Add();
  }
}

void ScanServiceFailureCommands(Scan& scan) {
  const std::vector<ServiceConfig>* services = scan.ServiceList();
  if (!services) return;
  // Every service, whatever its start type or folder: the command is what runs
  // (often cmd.exe or rundll32.exe of the Windows folder with its own arguments).
  for (const ServiceConfig& service : *services) {
    if (service.driver) continue;
    const std::string keyPath = ServiceKeyPath(service.name);
    auto key = scan.Machine().registry.Open(RootKey::LocalMachine, keyPath, RegAccess::ReadOnly);
    std::vector<NamedRegValue> values;
    if (!key || !key->Values(values)) continue;
    const NamedRegValue* command = TextValue(values, "FailureCommand");
    if (!command || !MayRunFailureCommand(FindNoCase(values, "FailureActions"))) continue;
    AddServiceValue(scan, keyPath, command->first, command->second, CommandProgramFile(scan, command->second.text),
                    service, group::ServiceFailureCommands);
  }
}

// ---- hidden tasks ----

namespace {

constexpr size_t kMaxTaskFile = 1 << 20;

struct CachedTask {
  std::string path;  // "\Folder\Name"
  std::string id;    // "{...}", the Tasks subkey
  bool hasSecurity = false;
  bool inTree = false;
  std::vector<TaskAction> actions;
};

// The task entries of the cache's Tree: a key with an Id value is a task, any
// other key a folder.
void WalkTree(IRegistryKey& key, const std::string& prefix, int depth, std::vector<CachedTask>& tasks) {
  std::vector<NamedRegKey> subkeys;
  if (depth > 32 || !key.OpenSubkeys(subkeys)) return;
  for (auto& [name, subkey] : subkeys) {
    const std::string path = prefix + "\\" + name;
    std::vector<NamedRegValue> values;
    subkey->Values(values);
    if (const RegValue* id = FindNoCase(values, "Id"); id && !id->text.empty()) {
      tasks.push_back(CachedTask{path, id->text, FindNoCase(values, "SD") != nullptr, true, {}});
    } else {
      WalkTree(*subkey, path, depth + 1, tasks);
    }
  }
}

// The task files below System32\Tasks, by their task paths.
void WalkTaskFiles(IFileSystem& files, const std::string& folder, const std::string& prefix, int depth,
                   std::vector<std::pair<std::string, std::string>>& found) {
  std::vector<FolderItem> items;
  if (depth > 32) return;
  files.ListFolder(folder, items);  // a listing cut short still gives what it found
  for (const FolderItem& item : items) {
    const std::string path = JoinPath(folder, item.name);
    if (item.attributes & attr::Directory) {
      WalkTaskFiles(files, path, prefix + "\\" + item.name, depth + 1, found);
    } else {
      found.emplace_back(prefix + "\\" + item.name, path);
    }
  }
}

void AddHiddenTask(Scan& scan, uint8_t kind, const std::string& path, const std::string& id,
                   const std::vector<TaskAction>& actions) {
  // A task whose actions cannot be read is still listed, without a command.
  const std::vector<TaskAction> none(1);
  const std::vector<TaskAction>& listed = actions.empty() ? none : actions;
  for (size_t i = 0; i < listed.size(); ++i) {
    const TaskAction& action = listed[i];
    const bool exec = action.type == TaskAction::Type::Exec;
    const std::string command = action.arguments.empty() ? action.command : action.command + " " + action.arguments;
    const std::string file = exec && !action.command.empty() ? scan.ProgramFile(action.command) : std::string();
    TAutostartEntry& e = scan.Entry();
    e.Kind = kind;
    e.FileName.Assign(file);
    e.RootOrSection.Assign(id);
    e.KeyPath.Assign(path);
    e.ValueName.Assign(actions.empty() ? std::string() : std::to_string(i + 1));
    e.Value.Assign(command);
    e.Caption.Assign(path);
    e.Detail.Assign(command);
    e.Group = group::HiddenTasks;
    e.Checksum = file.empty() ? 0 : scan.ChecksumOnce(file);
    scan.Add();
  }
}

}  // namespace

void ScanHiddenTasks(Scan& scan) {
  const Platform& machine = scan.Machine();
  // What the Task Scheduler lists; unknown when it cannot be read (Wine).
  const std::vector<ScheduledTask>* listing = scan.TaskList();
  std::set<std::string> listed;
  if (listing) {
    for (const ScheduledTask& task : *listing) listed.insert(AsciiLower(task.path));
  }
  std::vector<CachedTask> cached;
  if (auto tree = machine.registry.Open(RootKey::LocalMachine, std::string(kTaskCacheKey) + "\\Tree",
                                        RegAccess::ReadOnly)) {
    WalkTree(*tree, std::string(), 0, cached);
  }
  // Each cache entry of Tasks with its actions; one no Tree entry names is known to the cache alone.
  if (auto tasks = machine.registry.Open(RootKey::LocalMachine, std::string(kTaskCacheKey) + "\\Tasks",
                                         RegAccess::ReadOnly)) {
    std::vector<NamedRegKey> subkeys;
    tasks->OpenSubkeys(subkeys);
    for (auto& [id, key] : subkeys) {
      std::vector<NamedRegValue> values;
      key->Values(values);
      CachedTask* task = nullptr;
      for (CachedTask& candidate : cached) {
        if (candidate.inTree && EqualsNoCaseAscii(candidate.id, id)) task = &candidate;
      }
      if (!task) {
        const RegValue* path = FindNoCase(values, "Path");
        if (!path || path->text.empty()) continue;
        cached.push_back(CachedTask{path->text, id, false, false, {}});
        task = &cached.back();
      }
      std::string blob;
      const RegValue* actions = FindNoCase(values, "Actions");
      if (actions && BytesOfHexText(actions->text, blob)) task->actions = ParseTaskActions(blob);
    }
  }
  std::set<std::string> known = listed;
  for (const CachedTask& task : cached) {
    known.insert(AsciiLower(task.path));
    // Without its security descriptor a task drops out of the scheduler's listing but still runs.
    const bool hidden = !task.hasSecurity || (listing && !listed.count(AsciiLower(task.path)));
    if (hidden) AddHiddenTask(scan, kHiddenTask, task.path, task.id, task.actions);
  }
  // Task files that neither the cache nor the scheduler's listing knows.
  std::vector<std::pair<std::string, std::string>> files;
  WalkTaskFiles(machine.files, scan.Paths().SystemDir + "Tasks", std::string(), 0, files);
  for (const auto& [path, file] : files) {
    std::string xml;
    if (known.count(AsciiLower(path)) || !machine.files.ReadWhole(file, xml)) continue;
    // Task files are a few kilobytes; the start of anything larger serves.
    if (xml.size() > kMaxTaskFile) xml.resize(kMaxTaskFile);
    AddHiddenTask(scan, kTaskFile, path, std::string(), ParseTaskXml(xml));
  }
}

}  // namespace kv::places
