// Groups 19 to 26: what Winlogon, the Group Policy scripts, LSA, the spooler,
// netsh, the time service, the session manager and Winsock load or start.
// Each entry's FileName is the file that would run, with its checksum; the
// places Windows fills itself list only what a clean installation lacks
// (windows_defaults.h).
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/list_items.h"
#include "core/paths.h"
#include "core/places/places.h"
#include "core/places/scan.h"
#include "core/places/windows_defaults.h"
#include "core/places/winsock_catalog.h"
#include "core/scanner.h"
#include "core/text.h"

namespace kv::places {
namespace {

// The same text both opens the key and goes into the entry's KeyPath, so the leading backslash is
// part of what gets stored.
constexpr std::string_view kLsa = "\\System\\CurrentControlSet\\Control\\Lsa";
constexpr std::string_view kSessionManager = "\\System\\CurrentControlSet\\Control\\Session Manager";
constexpr std::string_view kPrint = "\\System\\CurrentControlSet\\Control\\Print";
constexpr std::string_view kWinsock = "\\System\\CurrentControlSet\\Services\\WinSock2\\Parameters";

// Only blanks and tabs (or nothing).
bool IsBlankText(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// Returns a view into `text`, so the string behind it must outlive the result.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A key that is missing or cannot be opened gives an empty list, so callers loop over the result
// without a check of their own. The result of Values is ignored: whatever it filled in before
// failing is still used.
std::vector<NamedRegValue> ValuesOf(Scan& scan, RootKey root, std::string_view path) {
  std::vector<NamedRegValue> values;
  auto key = scan.Machine().registry.Open(root, path, RegAccess::ReadOnly);
  if (key) key->Values(values);
  return values;
}

// The subkeys are handed back already opened, and callers read them after the parent key here has
// gone out of scope. As in ValuesOf, a failure just means fewer or no items.
std::vector<NamedRegKey> SubkeysOf(Scan& scan, RootKey root, std::string_view path) {
  std::vector<NamedRegKey> subkeys;
  auto key = scan.Machine().registry.Open(root, path, RegAccess::ReadOnly);
  if (key) key->OpenSubkeys(subkeys);
  return subkeys;
}

// The listed name and data of the value named `wanted`, if the key has it.
const NamedRegValue* Named(const std::vector<NamedRegValue>& values, std::string_view wanted) {
  // The first match wins. The result points into `values`, so callers keep that vector in a local
  // for as long as they use the pointer.
  for (const NamedRegValue& value : values) {
    if (EqualsNoCaseAscii(value.first, wanted)) return &value;
  }
  return nullptr;
}

// Where the places' files are looked for, for each view of the registry.
class Folders {
 public:
  // wow64_ stays empty where there is no SysWOW64 folder. The other methods take that as "no
  // separate 32-bit view" and fall back on the system folder, even when asked for view32.
  explicit Folders(Scan& scan) : scan_(scan) {
    const std::string wow64 = scan.Paths().WindowsDir + "SysWOW64\\";
    if (scan.Machine().files.FolderExists(wow64)) wow64_ = wow64;
  }

  // The system folder a program of that view loads from.
  const std::string& System(bool view32) const {
    // Hands out a reference to a string held by this object or by the scan's paths. Dll appends a
    // bare name straight to it, so the folder must end in a backslash.
    return view32 && !wow64_.empty() ? wow64_ : scan_.Paths().SystemDir;
  }
  bool HasWow64() const { return !wow64_.empty(); }

  // A DLL as the loader finds it: expanded; a bare name in the system folder;
  // a 32-bit program's System32 is SysWOW64.
  std::string Dll(std::string_view text, bool view32 = false) const {
    // Quotes come off before variables are expanded, so the tests below see a plain path. An empty
    // result means no file, and callers then store a checksum of 0.
    std::string file = scan_.Machine().system.ExpandEnvironment(Unquoted(text));
    if (file.empty()) return file;
    // A bare name "x.dll" becomes C:\Windows\SysWOW64\x.dll for view32 and
    // C:\Windows\System32\x.dll otherwise. Anything with a separator goes on as a path.
    if (file.find('\\') == std::string::npos && file.find('/') == std::string::npos) return System(view32) + file;
    // The path as the loader folds it ("System32\..\System32", '/') before it redirects it.
    const std::string system = WithTrailingBackslash(NormalizedPath(scan_.Paths().SystemDir));
    // The cut is made in the normalized path because `system` is normalized too, so the lengths
    // agree. With "C:\Windows\System32\" (20 characters), "C:\Windows\System32\..\System32\x.dll"
    // folds to "C:\Windows\System32\x.dll", and what follows character 20, "x.dll", is put behind
    // the SysWOW64 folder.
    if (view32 && !wow64_.empty() && IsInFolder(file, system)) file = wow64_ + NormalizedPath(file).substr(system.size());
    return file;
  }

  // The program of a command line: quoted, or up to the blank behind which a
  // program name is complete; a bare name as the system finds a program.
  std::string Program(std::string_view command) const {
    static constexpr std::string_view kExtensions[] = {".exe", ".cmd", ".bat", ".com", ".vbs", ".js", ".ps1"};
    const auto isProgram = [](std::string_view part) {
      for (std::string_view extension : kExtensions) {
        if (EndsWithNoCaseAscii(part, extension)) return true;
      }
      return false;
    };
    // Blanks in front must go first, or a quoted command with a leading blank would miss the quote
    // test below.
    const std::string_view text = Trimmed(command);
    // The whole text stands when neither branch below narrows it: it has no blank, or it already
    // ends in a program extension, as an unquoted path with blanks and no arguments does.
    std::string_view head = text;
    if (!text.empty() && text.front() == '"') {
      const size_t close = text.find('"', 1);
      // Without a closing quote, everything behind the opening one is taken.
      head = text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    } else if (!isProgram(text) && text.find(' ') != std::string_view::npos) {
      // The part before the first blank is the fallback; the loop replaces it with the shortest
      // head that ends in a known extension. "C:\My Tools\a.exe -x" starts as "C:\My", which fails
      // the test, and ends as "C:\My Tools\a.exe".
      head = text.substr(0, text.find(' '));
      for (size_t blank = text.find(' '); blank != std::string_view::npos; blank = text.find(' ', blank + 1)) {
        if (isProgram(text.substr(0, blank))) {
          head = text.substr(0, blank);
          break;
        }
      }
    }
    return scan_.ProgramFile(head);
  }

  // A file's bare name when it lies in `folder`, which the table of defaults
  // compares; its whole path otherwise, which matches no default.
  static std::string_view InFolder(std::string_view file, std::string_view folder) {
    // The result is a view into `file`, so callers pass a named string and not a temporary.
    // Comparing the folder as well as the name is what keeps a file of the same name elsewhere
    // from passing as a default.
    return EqualsNoCaseAscii(FolderOf(file), folder) ? FileNameOf(file) : file;
  }

 private:
  Scan& scan_;
  std::string wow64_;
};

// Holds views only. Call sites build these from joined temporary strings that live until the
// call's full expression ends, so a Place must not be kept beyond the call that receives it.
struct Place {
  uint32_t root;
  std::string_view keyPath;
  std::string_view valueName;
};

// A value whose data names one file.
void AddValue(Scan& scan, const Place& place, std::string_view data, const std::string& file,
              std::string_view caption, uint8_t group, bool warn = false) {
  // This is the scan's one shared entry. Everything has to be assigned before Add, which appends
  // it and zeroes it for the next place.
  TAutostartEntry& e = scan.Entry();
  e.Kind = kRegistryValue;
  e.RootOrSection.Assign(RootKeyText(place.root));
  e.KeyPath.Assign(place.keyPath);
  e.ValueName.Assign(place.valueName);
  e.Value.Assign(data);
  e.FileName.Assign(file);
  e.Caption.Assign(caption);
  e.Detail.Assign(data);
  e.WarnOnDelete = warn ? 1 : 0;
  e.Group = group;
  // Without a file there is nothing to read, so the checksum stays 0 and the entry is listed all
  // the same.
  e.Checksum = file.empty() ? 0 : scan.ChecksumOnce(file);
  scan.Add();
}

// The items of a list value (raw, so that a multi-string's strings keep
// their bounds; a blank inside an item is no separator).
std::vector<ListItem> ItemsOf(Scan& scan, RootKey root, std::string_view path, std::string_view valueName,
                              std::string& realName) {
  // The exact interface supplies the raw bytes for splitting, while ValuesOf below supplies the
  // name. The key is therefore read twice, through two interfaces.
  auto key = scan.Machine().exact.OpenKey(root, path, RegAccess::ReadOnly);
  RawRegValue raw;
  // A missing key or value gives no items and leaves realName untouched, so callers use the name
  // only inside the loop over the items.
  if (!key || !key->ReadRaw(valueName, raw)) return {};
  // The record names the value as the general interface lists it.
  for (const NamedRegValue& value : ValuesOf(scan, root, path)) {
    if (EqualsNoCaseAscii(value.first, valueName)) realName = value.first;
  }
  // Falls back on the wanted name when the general listing did not show the value. This works only
  // if realName comes in empty, which is why callers declare a fresh string for each list.
  if (realName.empty()) realName = std::string(valueName);
  return SplitListValue(raw);
}

void AddItem(Scan& scan, const Place& place, const ListItem& item, const std::string& file, std::string_view caption,
             uint8_t group, bool warn) {
  TAutostartEntry& e = scan.Entry();
  e.Kind = kListItem;
  e.RootOrSection.Assign(RootKeyText(place.root));
  e.KeyPath.Assign(place.keyPath);
  e.ValueName.Assign(place.valueName);
  // Value keeps the item with its surrounding blanks, as it was split from the list; the trimmed
  // form goes into Detail for display.
  e.Value.Assign(item.ansi);
  e.FileName.Assign(file);
  e.Caption.Assign(caption);
  e.Detail.Assign(Trimmed(item.ansi));
  e.WarnOnDelete = warn ? 1 : 0;
  e.Group = group;
  e.Checksum = file.empty() ? 0 : scan.ChecksumOnce(file);
  scan.Add();
}

// The order matters: index 0 is the native path and index 1 its 32-bit twin. Callers that need the
// view derive it from the index being 1.
std::array<std::string, 2> MachineViews(std::string_view path) { return {std::string(path), Wow64Twin(path)}; }

// ---- group 19 ----

void WinlogonExtensions(Scan& scan, const Folders& folders, const std::string& winlogon, bool view32) {
  // Kept in a local because Named returns pointers into it that are used throughout the function.
  const std::vector<NamedRegValue> values = ValuesOf(scan, RootKey::LocalMachine, winlogon);
  // These values name programs with optional arguments, apart from GinaDLL, which names a DLL and
  // so is resolved by Dll for the right view below.
  static constexpr std::string_view kPrograms[] = {"AppSetup", "GinaDLL", "mpnotify", "VmApplet"};
  for (std::string_view wanted : kPrograms) {
    const NamedRegValue* value = Named(values, wanted);
    if (!value || IsBlankText(value->second.text)) continue;
    const std::string file = wanted == "GinaDLL" ? folders.Dll(value->second.text, view32)
                                                 : folders.Program(value->second.text);
    // value->first is the name as the registry spells it, which may differ in case from the one
    // looked up.
    AddValue(scan, {kLocalMachine, winlogon, value->first}, value->second.text, file, value->first,
             group::LogonExtensions);
  }
  // Userinit itself is group 10's; here each program it starts after the first.
  if (Named(values, "Userinit")) {
    std::string name;
    const std::vector<ListItem> items = ItemsOf(scan, RootKey::LocalMachine, winlogon, "Userinit", name);
    // Starting at 1 skips Userinit itself. The caption counts from one, so items[1] is shown as
    // "Userinit (2)".
    for (size_t i = 1; i < items.size(); ++i) {
      AddItem(scan, {kLocalMachine, winlogon, name}, items[i], folders.Program(items[i].ansi),
              name + " (" + std::to_string(i + 1) + ")", group::LogonExtensions, false);
    }
  }
  const std::string notify = winlogon + "\\Notify";
  for (const auto& [subkey, key] : SubkeysOf(scan, RootKey::LocalMachine, notify)) {
    std::vector<NamedRegValue> subValues;
    if (!key->Values(subValues)) continue;
    const NamedRegValue* dll = Named(subValues, "DllName");
    if (!dll || IsBlankText(dll->second.text)) continue;
    // The value is always called DllName, so the subkey's name serves as the caption that tells
    // the packages apart.
    AddValue(scan, {kLocalMachine, notify + "\\" + subkey, dll->first}, dll->second.text,
             folders.Dll(dll->second.text, view32), subkey, group::LogonExtensions);
  }
}

// Scripts of the Group Policy as its client keeps them: <kind>\<policy>\<n>
// with Script and Parameters, a relative script below the policy's folder.
void PolicyScripts(Scan& scan, const Folders& folders, uint32_t root, const std::string& base,
                   std::string_view kind) {
  // `kind` is both the registry subkey here and the folder name below the policy's Scripts folder
  // further down.
  const std::string kindPath = base + "\\" + std::string(kind);
  for (const auto& [policyName, policy] : SubkeysOf(scan, static_cast<RootKey>(root), kindPath)) {
    std::vector<NamedRegValue> policyValues;
    // The result is not checked: without values there is no FileSysPath, and the scripts are still
    // listed through the other branch below.
    policy->Values(policyValues);
    const NamedRegValue* fileSysPath = Named(policyValues, "FileSysPath");
    std::vector<NamedRegKey> scripts;
    if (!policy->OpenSubkeys(scripts)) continue;
    for (const auto& [number, script] : scripts) {
      std::vector<NamedRegValue> values;
      if (!script->Values(values)) continue;
      const NamedRegValue* command = Named(values, "Script");
      if (!command || IsBlankText(command->second.text)) continue;
      std::string file = scan.Machine().system.ExpandEnvironment(Unquoted(command->second.text));
      // Neither a drive colon nor a leading double backslash makes the path relative: "logon.cmd"
      // is, "C:\x\logon.cmd" and "\\server\share\logon.cmd" are not.
      const bool relative = file.find(':') == std::string::npos && !file.starts_with("\\\\");
      if (relative && fileSysPath) {
        // For the kind Startup, "a.cmd" becomes <FileSysPath>\Scripts\Startup\a.cmd.
        file = JoinPath(JoinPath(JoinPath(fileSysPath->second.text, "Scripts"), kind), file);
      } else {
        // Reached by full paths, and by relative ones whose policy has no FileSysPath. The text as
        // stored goes to Program, which does its own trimming and unquoting.
        file = folders.Program(command->second.text);
      }
      // Only the Script value makes the entry; Parameters is not read. The kind in the caption
      // separates a startup script from a shutdown script of the same name.
      AddValue(scan, {root, kindPath + "\\" + policyName + "\\" + number, command->first}, command->second.text,
               file, std::string(kind) + ": " + command->second.text, group::LogonExtensions);
    }
  }
}

// scripts.ini and psscripts.ini of the local policy: [Startup] and the like,
// with 0CmdLine, 1CmdLine, ... and a relative script in Scripts\<section>.
void LocalPolicyScriptFiles(Scan& scan, const Folders& folders) {
  struct Side {
    std::string_view folder;
    std::array<std::string_view, 2> sections;
  };
  // The section names double as folder names: a relative script of [Startup] lies in
  // Machine\Scripts\Startup.
  static constexpr Side kSides[] = {{"Machine", {"Startup", "Shutdown"}}, {"User", {"Logon", "Logoff"}}};
  IProfileFiles& profiles = scan.Machine().profiles;
  for (const Side& side : kSides) {
    const std::string scripts = scan.Paths().SystemDir + "GroupPolicy\\" + std::string(side.folder) + "\\Scripts\\";
    for (std::string_view iniName : {"scripts.ini", "psscripts.ini"}) {
      const std::string ini = scripts + std::string(iniName);
      if (!scan.Machine().files.FileExists(ini)) continue;
      for (std::string_view section : side.sections) {
        // Numbers from 0 up, as the policy client reads them; at most a few hundred.
        for (int n = 0; n < 1000; ++n) {
          const std::string key = std::to_string(n) + "CmdLine";
          std::string command;
          // The first missing number ends the section, so 0CmdLine and 2CmdLine without 1CmdLine
          // yield only the first.
          if (!profiles.KeyExists(ini, section, key) || !profiles.ReadString(ini, section, key, command)) break;
          // A key that exists but is blank is passed over without ending the count, so the numbers
          // behind it are still read.
          if (IsBlankText(command)) continue;
          // The expanded text decides whether the path is relative, because a variable such as
          // %SystemRoot% shows its drive only once expanded.
          const std::string expanded = scan.Machine().system.ExpandEnvironment(Unquoted(command));
          const bool relative = expanded.find(':') == std::string::npos && !expanded.starts_with("\\\\");
          const std::string file =
              relative ? scripts + std::string(section) + "\\" + expanded : folders.Program(command);
          TAutostartEntry& e = scan.Entry();
          e.Kind = kIniValue;
          e.FileName.Assign(ini);  // the ini key is what the check mark and Delete change
          e.RootOrSection.Assign(section);
          e.ValueName.Assign(key);
          e.Value.Assign(command);
          e.Caption.Assign("[" + std::string(iniName) + "] [" + std::string(section) + "] " + key);
          e.Detail.Assign(file);  // the script that runs, whose checksum the entry carries
          e.Group = group::LogonExtensions;
          e.Checksum = scan.ChecksumOnce(file);
          scan.Add();
        }
      }
    }
  }
}

}  // namespace

// Group 19 is gathered from four sources: Winlogon in both views, the user's environment, the
// policy scripts in the registry and the local policy's ini files. They share one Folders, so the
// SysWOW64 folder is looked up once.
void ScanLogonExtensions(Scan& scan) {
  const Folders folders(scan);
  const auto views = MachineViews(kWinlogonKey);
  for (size_t view = 0; view < views.size(); ++view) WinlogonExtensions(scan, folders, views[view], view == 1);
  // The logon script of the user's environment.
  const std::string environment = "\\Environment";
  // An absent value is normal and simply leaves the loop without an entry.
  for (const NamedRegValue& value : ValuesOf(scan, RootKey::CurrentUser, environment)) {
    if (!EqualsNoCaseAscii(value.first, "UserInitMprLogonScript") || IsBlankText(value.second.text)) continue;
    AddValue(scan, {kCurrentUser, environment, value.first}, value.second.text, folders.Program(value.second.text),
             value.first, group::LogonExtensions);
  }
  static constexpr std::string_view kPolicyBases[] = {
      "\\Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\Scripts",
      "\\Software\\Policies\\Microsoft\\Windows\\System\\Scripts"};
  for (std::string_view base : kPolicyBases) {
    // Startup and shutdown scripts are looked up below the machine root in both views; logon and
    // logoff scripts below the user's root, in one path.
    for (const std::string& machine : MachineViews(base)) {
      for (std::string_view kind : {"Startup", "Shutdown"}) PolicyScripts(scan, folders, kLocalMachine, machine, kind);
    }
    for (std::string_view kind : {"Logon", "Logoff"}) PolicyScripts(scan, folders, kCurrentUser, std::string(base), kind);
  }
  LocalPolicyScriptFiles(scan, folders);
}

void ScanLsaPackages(Scan& scan) {
  const uint32_t build = scan.WindowsBuildOnce();
  const Folders folders(scan);
  struct List {
    std::string_view path;
    std::string_view value;
    DefaultPlace place;
  };
  // A List holds just a view of its path, so the joined string needs an object of its own that
  // outlives the table.
  static const std::string kOsConfig = std::string(kLsa) + "\\OSConfig";
  const List lists[] = {
      {kLsa, "Authentication Packages", DefaultPlace::AuthenticationPackages},
      {kLsa, "Security Packages", DefaultPlace::SecurityPackages},
      {kLsa, "Notification Packages", DefaultPlace::NotificationPackages},
      {kOsConfig, "Security Packages", DefaultPlace::SecurityPackages},
  };
  for (const List& list : lists) {
    // Declared inside the loop so that it starts empty for each list. Otherwise a name found for
    // an earlier list could stay in place for this one.
    std::string name;
    for (const ListItem& item : ItemsOf(scan, RootKey::LocalMachine, list.path, list.value, name)) {
      const std::string_view package = Trimmed(item.ansi);
      // The test comes before a file is worked out: a package counts as a default by its name in
      // that list.
      if (IsWindowsDefault(build, list.place, package, "")) continue;
      // LSA loads a package by its name from the system folder, adding ".dll".
      std::string file = folders.Dll(package);
      // The dot is looked for in the file name alone, so one in a folder name does not count.
      // "scecli" becomes System32\scecli.dll, while "x.dll" stays as it is.
      if (FileNameOf(file).find('.') == std::string_view::npos) file += ".dll";
      AddItem(scan, {kLocalMachine, list.path, name}, item, file, name + ": " + std::string(package),
              group::LsaPackages, true);
    }
  }
}

void ScanPrintMonitors(Scan& scan) {
  const uint32_t build = scan.WindowsBuildOnce();
  const Folders folders(scan);
  const std::string monitors = std::string(kPrint) + "\\Monitors";
  for (const auto& [name, key] : SubkeysOf(scan, RootKey::LocalMachine, monitors)) {
    std::vector<NamedRegValue> values;
    if (!key->Values(values)) continue;
    const NamedRegValue* driver = Named(values, "Driver");
    if (!driver || IsBlankText(driver->second.text)) continue;
    const std::string file = folders.Dll(driver->second.text);
    // Name and file are checked together. A known monitor name whose Driver points outside the
    // system folder passes its whole path here and is therefore listed.
    if (IsWindowsDefault(build, DefaultPlace::PrintMonitors, name,
                         Folders::InFolder(file, scan.Paths().SystemDir))) {
      continue;
    }
    AddValue(scan, {kLocalMachine, monitors + "\\" + name, driver->first}, driver->second.text, file, name,
             group::PrintMonitors);
  }
  // Print processors, per environment, load from spool\prtprocs\<architecture>.
  struct Environment {
    std::string_view name;
    std::string_view folder;
  };
  static constexpr Environment kFolders[] = {
      {"Windows x64", "x64"}, {"Windows NT x86", "w32x86"}, {"Windows ARM64", "arm64"}, {"Windows IA64", "ia64"}};
  const std::string environments = std::string(kPrint) + "\\Environments";
  for (const auto& [environment, unused] : SubkeysOf(scan, RootKey::LocalMachine, environments)) {
    // An environment missing from the table keeps this parent folder as its base, so its
    // processors are still listed.
    std::string folder = scan.Paths().SystemDir + "spool\\prtprocs\\";
    for (const Environment& known : kFolders) {
      // The table's names all differ, so at most one row adds its folder and no break is needed.
      if (EqualsNoCaseAscii(known.name, environment)) folder += std::string(known.folder) + "\\";
    }
    const std::string processors = environments + "\\" + environment + "\\Print Processors";
    for (const auto& [name, key] : SubkeysOf(scan, RootKey::LocalMachine, processors)) {
      std::vector<NamedRegValue> values;
      if (!key->Values(values)) continue;
      const NamedRegValue* driver = Named(values, "Driver");
      if (!driver || IsBlankText(driver->second.text)) continue;
      // Dll is not used here because a bare name belongs to the print processor folder and not to
      // System32.
      std::string file = scan.Machine().system.ExpandEnvironment(Unquoted(driver->second.text));
      // The spooler joins the name to its folder: a relative name ("..\\x.dll" too) lands where that leads.
      const bool rooted = (file.size() >= 2 && file[1] == ':') || (!file.empty() && IsPathSeparator(file.front()));
      // Normalizing lets the folder comparison below work. For x64, "..\x.dll" folds to
      // spool\prtprocs\x.dll, which no longer lies in the x64 folder and so goes into the default
      // test with its whole path.
      if (!rooted) file = NormalizedPath(folder + file);
      if (IsWindowsDefault(build, DefaultPlace::PrintProcessors, name, Folders::InFolder(file, folder))) continue;
      AddValue(scan, {kLocalMachine, processors + "\\" + name, driver->first}, driver->second.text, file, name,
               group::PrintMonitors);
    }
  }
}

void ScanNetshHelpers(Scan& scan) {
  const uint32_t build = scan.WindowsBuildOnce();
  const Folders folders(scan);
  const auto views = MachineViews("\\Software\\Microsoft\\NetSh");
  for (size_t view = 0; view < views.size(); ++view) {
    // Each value of this key is a helper of its own, its data naming the DLL, so there are no
    // subkeys to walk.
    for (const auto& [name, value] : ValuesOf(scan, RootKey::LocalMachine, views[view])) {
      if (IsBlankText(value.text)) continue;
      const std::string file = folders.Dll(value.text, view == 1);
      // The folder compared must be that of the same view Dll resolved for. With the 64-bit
      // folder, a 32-bit helper in SysWOW64 would keep its whole path and match no default.
      if (IsWindowsDefault(build, DefaultPlace::NetshHelpers, name,
                           Folders::InFolder(file, folders.System(view == 1)))) {
        continue;
      }
      AddValue(scan, {kLocalMachine, views[view], name}, value.text, file, name, group::NetshHelpers);
    }
  }
}

void ScanTimeProviders(Scan& scan) {
  const uint32_t build = scan.WindowsBuildOnce();
  const Folders folders(scan);
  const std::string providers = "\\System\\CurrentControlSet\\Services\\W32Time\\TimeProviders";
  // Each provider is a subkey. One without a DllName, or with a blank one, has no file to list and
  // is passed over.
  for (const auto& [name, key] : SubkeysOf(scan, RootKey::LocalMachine, providers)) {
    std::vector<NamedRegValue> values;
    if (!key->Values(values)) continue;
    const NamedRegValue* dll = Named(values, "DllName");
    if (!dll || IsBlankText(dll->second.text)) continue;
    const std::string file = folders.Dll(dll->second.text);
    if (IsWindowsDefault(build, DefaultPlace::TimeProviders, name, Folders::InFolder(file, scan.Paths().SystemDir))) {
      continue;
    }
    AddValue(scan, {kLocalMachine, providers + "\\" + name, dll->first}, dll->second.text, file, name,
             group::TimeProviders);
  }
}

void ScanAppCertDlls(Scan& scan) {
  const Folders folders(scan);
  const std::string path = std::string(kSessionManager) + "\\AppCertDlls";
  // No table of defaults is consulted here: each value with data becomes an entry.
  for (const auto& [name, value] : ValuesOf(scan, RootKey::LocalMachine, path)) {
    if (IsBlankText(value.text)) continue;
    AddValue(scan, {kLocalMachine, path, name}, value.text, folders.Dll(value.text), name, group::AppCertDlls);
  }
}

void ScanBootExecute(Scan& scan) {
  const uint32_t build = scan.WindowsBuildOnce();
  // Only BootExecute is compared with the defaults below; any item found in SetupExecute is
  // listed.
  for (std::string_view list : {"BootExecute", "SetupExecute"}) {
    // Fresh for each list, since ItemsOf uses its fallback name only when this is empty.
    std::string name;
    for (const ListItem& item : ItemsOf(scan, RootKey::LocalMachine, kSessionManager, list, name)) {
      const std::string_view line = Trimmed(item.ansi);
      if (list == "BootExecute" && IsWindowsDefault(build, DefaultPlace::BootExecute, line, "")) continue;
      // A native program of the system folder; "autocheck" names the program after it.
      std::string_view program = line.substr(0, line.find(' '));
      // "autocheck autochk *" gives "autochk" here, and then System32\autochk.exe below.
      if (EqualsNoCaseAscii(program, "autocheck")) {
        const std::string_view rest = Trimmed(line.substr(program.size()));
        program = rest.substr(0, rest.find(' '));
      }
      if (StartsWithNoCaseAscii(program, "\\??\\")) program.remove_prefix(4);
      std::string file = program.find('\\') == std::string_view::npos ? scan.Paths().SystemDir + std::string(program)
                                                                     : std::string(program);
      if (!program.empty() && FileNameOf(file).find('.') == std::string_view::npos) file += ".exe";
      // A line holding nothing but "autocheck" leaves no program, and `file` would then be the
      // bare system folder. Clearing it makes AddItem store a checksum of 0 while the line is
      // still listed.
      if (program.empty()) file.clear();
      AddItem(scan, {kLocalMachine, kSessionManager, name}, item, file, name + ": " + std::string(line),
              group::BootExecute, true);
    }
  }
}

void ScanWinsockProviders(Scan& scan) {
  const uint32_t build = scan.WindowsBuildOnce();
  const Folders folders(scan);
  struct Catalog {
    std::string_view name;
    std::string_view value;
  };
  // The two catalogs store the library differently: the first inside a packed binary record, the
  // second as plain text. The value name tells the loop below which form it has.
  static constexpr Catalog kCatalogs[] = {{"Protocol_Catalog9", "PackedCatalogItem"},
                                          {"NameSpace_Catalog5", "LibraryPath"}};
  for (const Catalog& catalog : kCatalogs) {
    // On 64-bit Windows Catalog_Entries is the catalog of 32-bit programs.
    for (std::string_view entries : {"Catalog_Entries", "Catalog_Entries64"}) {
      // Without SysWOW64, Catalog_Entries belongs to the system's own programs, so its DLLs must
      // not be redirected.
      const bool view32 = folders.HasWow64() && entries == "Catalog_Entries";
      const std::string path = std::string(kWinsock) + "\\" + std::string(catalog.name) + "\\" + std::string(entries);
      for (const auto& [number, key] : SubkeysOf(scan, RootKey::LocalMachine, path)) {
        std::vector<NamedRegValue> values;
        if (!key->Values(values)) continue;
        const NamedRegValue* value = Named(values, catalog.value);
        if (!value) continue;
        std::string library = value->second.text;
        // The entry's subkey name is the caption until something more telling is found below.
        std::string caption = number;
        if (catalog.value == "PackedCatalogItem") {
          std::string bytes;
          CatalogItem item;
          // A record that cannot be turned back into bytes or parsed yields no library path, so
          // the entry is skipped.
          if (!RenderedBinaryBytes(value->second.text, bytes) || !ParsePackedCatalogItem(bytes, item)) continue;
          library = item.libraryPath;
          if (!item.protocol.empty()) caption = item.protocol;
          // In Winsock a chain length of 1 marks a base provider; 0 is a layered protocol and more
          // than 1 a chain through one. The mark is added only when the record held the length.
          if (item.chainLength && *item.chainLength != 1) caption += " (layered)";
        } else if (const NamedRegValue* display = Named(values, "DisplayString")) {
          if (!IsBlankText(display->second.text)) caption = display->second.text;
        }
        if (IsBlankText(library)) continue;
        const std::string file = folders.Dll(library, view32);
        // The catalog number is not used for the comparison: the library's file in the folder of
        // its view decides.
        if (IsWindowsDefault(build, DefaultPlace::WinsockProviders, "",
                             Folders::InFolder(file, folders.System(view32)))) {
          continue;
        }
        // For a packed record the entry's Value and Detail carry the library path parsed from it,
        // not the record's own data.
        AddValue(scan, {kLocalMachine, path + "\\" + number, value->first}, library, file, caption,
                 group::WinsockProviders);
      }
    }
  }
}

}  // namespace kv::places

namespace kv {

// Goes by the group number alone, which ScanWinsockProviders gives to its entries in both
// catalogs; Kind is not looked at.
bool IsWinsockCatalogEntry(const TAutostartEntry& entry) { return entry.Group == group::WinsockProviders; }

}  // namespace kv
