// The registry places of the first versions: Run keys (group 0), open
// commands (1), Active Setup (2), VxD drivers (3), the ICQ agent (4), the
// policy Run keys (9), the logon values (10) and debugger hijacks (11).
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/groups.h"
#include "core/places/places.h"
#include "core/places/scan.h"
#include "core/platform.h"
#include "core/startup_approved.h"
#include "core/text.h"

namespace kv::places {
namespace {

// Values of one key, each as a registry entry of `group`.
void AddKeyValues(Scan& scan, IRegistryKey& key, uint32_t root, std::string_view keyPath, uint8_t group, bool warn,
                  const SwitchedOffNames* switchedOff = nullptr) {
  // Names and data in one pass: a name that lost characters to the ANSI code
  // page could not be read back by that name.
  std::vector<NamedRegValue> values;
  if (!key.Values(values)) return;
  const std::string rootText = RootKeyText(root);
  TAutostartEntry& e = scan.Entry();
  for (const auto& [name, value] : values) {
    e.Kind = kRegistryValue;
    e.RootOrSection.Assign(rootText);
    e.KeyPath.Assign(keyPath);
    e.ValueName.Assign(name);
    e.Value.Assign(value.text);
    e.Caption.Assign(name);
    e.Detail.Assign(value.text);
    e.WarnOnDelete = warn ? 1 : 0;
    e.Group = group;
    scan.Add(!(switchedOff && switchedOff->Has(name)));
  }
}

void AddRunKey(Scan& scan, uint32_t root, std::string_view path, uint8_t group, const SwitchedOffNames* switchedOff) {
  std::string openPath = "\\";
  openPath += path;
  auto key = scan.Machine().registry.Open(static_cast<RootKey>(root), openPath, RegAccess::ReadOnly);
  if (key) AddKeyValues(scan, *key, root, path, group, false, switchedOff);
}

// The values `names` of one key (those it has), in that order.
void AddNamedValues(Scan& scan, uint32_t root, std::string_view keyPath, std::span<const std::string_view> names,
                    uint8_t group) {
  auto key = scan.Machine().registry.Open(static_cast<RootKey>(root), keyPath, RegAccess::ReadOnly);
  std::vector<NamedRegValue> values;
  if (!key || !key->Values(values)) return;
  TAutostartEntry& e = scan.Entry();
  for (const std::string_view wanted : names) {
    for (const auto& [name, value] : values) {
      if (!EqualsNoCaseAscii(name, wanted)) continue;
      e.Kind = kRegistryValue;
      e.RootOrSection.Assign(RootKeyText(root));
      e.KeyPath.Assign(keyPath);
      e.ValueName.Assign(name);
      e.Value.Assign(value.text);
      e.Caption.Assign(name);
      e.Detail.Assign(value.text);
      e.Group = group;
      e.WarnOnDelete = IsLogonRequiredValue(e) ? 1 : 0;
      scan.Add();
      break;
    }
  }
}

bool KeepAll(const std::string&) { return true; }

// The subkeys of `basePath` that hold `valueName` and whose names `keep` takes (groups 2, 3 and 11).
template <typename Fill, typename Keep = bool (*)(const std::string&)>
void SubkeysWithValue(Scan& scan, std::string_view basePath, std::string_view valueName, Fill fill,
                      Keep keep = KeepAll) {
  auto base = scan.Machine().registry.Open(RootKey::LocalMachine, basePath, RegAccess::ReadOnly);
  // Each subkey opened by its real name and read in one pass, so subkeys whose
  // names lost characters to the ANSI code page each give their own data.
  std::vector<NamedRegKey> subkeys;
  if (!base || !base->OpenSubkeys(subkeys)) return;
  TAutostartEntry& e = scan.Entry();
  for (const auto& [subkey, key] : subkeys) {
    std::vector<NamedRegValue> values;
    if (!key->Values(values)) continue;
    const RegValue* value = FindNoCase(values, valueName);
    if (!value || !keep(subkey)) continue;
    e.Kind = kRegistryValue;
    e.RootOrSection.Assign(RootKeyText(kLocalMachine));
    e.KeyPath.Assign(std::string(basePath) + "\\" + subkey);
    e.ValueName.Assign(valueName);
    e.Value.Assign(value->text);
    e.WarnOnDelete = 1;
    fill(values, subkey, value->text);
    scan.Add();
  }
}

}  // namespace

void ScanRunKeys(Scan& scan) {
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
  IRegistry& registry = scan.Machine().registry;
  const SwitchedOffNames userRun(registry, RootKey::CurrentUser, startup_approved::kRun);
  const SwitchedOffNames machineRun(registry, RootKey::LocalMachine, startup_approved::kRun);
  const SwitchedOffNames machineRun32(registry, RootKey::LocalMachine, startup_approved::kRun32);
  const auto switchesOf = [&](const RunKey& run, bool twin) -> const SwitchedOffNames* {
    if (run.path != kRunKeys[0].path) return nullptr;
    if (twin) return &machineRun32;
    return run.root == kCurrentUser ? &userRun : &machineRun;
  };
  for (const RunKey& run : kRunKeys) AddRunKey(scan, run.root, run.path, group::RunKeys, switchesOf(run, false));
  // Then the machine keys of 32-bit programs, in the same order. The key path
  // names the twin itself, so every later operation reaches it.
  for (const RunKey& run : kRunKeys) {
    if (run.root == kLocalMachine) {
      AddRunKey(scan, run.root, Wow64Twin(run.path), group::RunKeys, switchesOf(run, true));
    }
  }
}

void ScanOpenCommands(Scan& scan) {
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
  TAutostartEntry& e = scan.Entry();
  for (const OpenCommand& command : kOpenCommands) {
    auto key = scan.Machine().registry.Open(RootKey::ClassesRoot, command.path, RegAccess::ReadOnly);
    if (!key) continue;
    RegValue value;
    key->ReadValue("", value);  // no default value: the entry is listed empty
    e.Kind = kRegistryValue;
    e.RootOrSection.Assign(RootKeyText(kClassesRoot));
    e.KeyPath.Assign(command.path);
    e.Value.Assign(value.text);
    e.Caption.Assign(command.caption);
    e.Detail.Assign(value.text);
    e.Group = group::OpenCommands;
    scan.Add();
  }
}

void ScanActiveSetup(Scan& scan) {
  static constexpr std::string_view kComponents = "\\Software\\Microsoft\\Active Setup\\Installed Components";
  const auto fill = [&scan](const std::vector<NamedRegValue>& values, const std::string& subkey,
                            const std::string& /*text*/) {
    const RegValue* componentName = FindNoCase(values, "");  // the default value; none: no name
    TAutostartEntry& e = scan.Entry();
    e.Caption.Assign(subkey);
    e.Detail.Assign(componentName ? componentName->text : std::string());
    e.Group = group::ActiveSetup;
  };
  SubkeysWithValue(scan, kComponents, "StubPath", fill);
  // The components of 32-bit programs, under the same rules.
  SubkeysWithValue(scan, Wow64Twin(kComponents), "StubPath", fill);
}

void ScanVxdDrivers(Scan& scan) {
  // The driver file is the caption here, the subkey the detail.
  SubkeysWithValue(scan, "\\System\\CurrentControlSet\\Services\\VxD", "StaticVxD",
                   [&scan](const std::vector<NamedRegValue>& /*values*/, const std::string& subkey,
                           const std::string& text) {
                     TAutostartEntry& e = scan.Entry();
                     e.Caption.Assign(text);
                     e.Detail.Assign(subkey);
                     e.Group = group::VxdDrivers;
                   });
}

void ScanIcqAgent(Scan& scan) {
  static constexpr std::string_view kApps = "\\Software\\Mirabilis\\ICQ\\Agent\\Apps";
  IRegistry& registry = scan.Machine().registry;
  auto apps = registry.Open(RootKey::CurrentUser, kApps, RegAccess::ReadOnly);
  if (!apps) return;
  AddKeyValues(scan, *apps, kCurrentUser, kApps, group::IcqAgent, true);
  const std::string testPath = std::string(kApps) + "\\test";
  auto test = registry.Open(RootKey::CurrentUser, testPath, RegAccess::ReadOnly);
  if (test) AddKeyValues(scan, *test, kCurrentUser, testPath, group::IcqAgent, true);
}

void ScanPolicyRunKeys(Scan& scan) {
  static constexpr std::string_view kPolicyRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
  AddRunKey(scan, kCurrentUser, kPolicyRun, group::PolicyRunKeys, nullptr);
  AddRunKey(scan, kLocalMachine, kPolicyRun, group::PolicyRunKeys, nullptr);
  AddRunKey(scan, kLocalMachine, Wow64Twin(kPolicyRun), group::PolicyRunKeys, nullptr);
}

void ScanLogonValues(Scan& scan) {
  static constexpr std::string_view kMachineValues[] = {"Shell", "Userinit", "Taskman"};
  static constexpr std::string_view kUserValues[] = {"Shell"};
  AddNamedValues(scan, kLocalMachine, kWinlogonKey, kMachineValues, group::Logon);
  AddNamedValues(scan, kLocalMachine, Wow64Twin(kWinlogonKey), kMachineValues, group::Logon);
  AddNamedValues(scan, kCurrentUser, kWinlogonKey, kUserValues, group::Logon);
}

void ScanHijacks(Scan& scan) {
  static constexpr std::string_view kDebuggers =
      "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
  // The program whose start is taken over is the caption, the debugger that starts instead the detail.
  const auto fill = [&scan](const std::vector<NamedRegValue>& /*values*/, const std::string& subkey,
                            const std::string& text) {
    TAutostartEntry& e = scan.Entry();
    e.Caption.Assign(subkey);
    e.Detail.Assign(text);
    e.WarnOnDelete = 0;
    e.Group = group::Hijacks;
  };
  // Debuggers of the accessibility programs are group 27's.
  const auto keep = [](const std::string& subkey) { return !IsAccessibilityProgram(subkey); };
  SubkeysWithValue(scan, kDebuggers, "Debugger", fill, keep);
  SubkeysWithValue(scan, Wow64Twin(kDebuggers), "Debugger", fill, keep);

  static constexpr std::string_view kWindows = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
  TAutostartEntry& e = scan.Entry();
  for (const std::string& keyPath : {std::string(kWindows), Wow64Twin(kWindows)}) {
    auto key = scan.Machine().registry.Open(RootKey::LocalMachine, keyPath, RegAccess::ReadOnly);
    std::vector<NamedRegValue> values;
    if (!key || !key->Values(values)) continue;
    const RegValue* dlls = FindNoCase(values, "AppInit_DLLs");
    if (!dlls || dlls->text.find_first_not_of(' ') == std::string::npos) continue;
    e.Kind = kRegistryValue;
    e.RootOrSection.Assign(RootKeyText(kLocalMachine));
    e.KeyPath.Assign(keyPath);
    e.ValueName.Assign("AppInit_DLLs");
    e.Value.Assign(dlls->text);
    e.Caption.Assign("AppInit_DLLs");
    e.Detail.Assign(dlls->text);
    e.Group = group::Hijacks;
    scan.Add();
  }
}

}  // namespace kv::places
