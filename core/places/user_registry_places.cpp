// User-side places of the registry and the profile: COM classes of the user
// that take over the machine's, Explorer's load points, Office add-ins and
// start-up folders, PowerShell profiles and the user's Windows values.
//
// Each entry is the one value whose removal stops the load (deactivating
// deletes it, reactivating writes it back as stored, type included) or a file
// that is moved into inactive\ and back. Where a load point names its class
// by the key's own name (Browser Helper Objects, a handler key named by its
// CLSID), the switch is the class's server value: the key's name cannot be
// taken away and written back as a value can.
#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/crc32.h"
#include "core/paths.h"
#include "core/places/clsid.h"
#include "core/places/places.h"
#include "core/places/scan.h"
#include "core/shell_folders.h"
#include "core/text.h"

namespace kv::places {

namespace {

constexpr std::string_view kExplorerKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";

// A registry value that makes a file run.
struct ValueEntry {
  uint32_t root = kCurrentUser;
  std::string keyPath;
  std::string valueName;
  std::string value;
  std::string file;
  std::string caption;
  std::string detail;
};

void AddValueEntry(Scan& scan, const ValueEntry& v, uint8_t group) {
  TAutostartEntry& e = scan.Entry();
  e.Kind = kRegistryValue;
  e.RootOrSection.Assign(RootKeyText(v.root));
  e.KeyPath.Assign(v.keyPath);
  e.ValueName.Assign(v.valueName);
  e.Value.Assign(v.value);
  e.FileName.Assign(v.file);
  e.Checksum = v.file.empty() ? 0 : scan.ChecksumOnce(v.file);
  e.Caption.Assign(v.caption);
  e.Detail.Assign(v.detail);
  e.Group = group;
  scan.Add();
}

void AddFileEntry(Scan& scan, const std::string& path, uint8_t group) {
  TAutostartEntry& e = scan.Entry();
  e.Kind = kFile;
  e.FileName.Assign(path);
  e.Caption.Assign(FileNameOf(path));
  e.Detail.Assign(path);
  e.Checksum = FileCrc32(scan.Machine().files, path);
  e.Group = group;
  scan.Add();
}

// The files of a folder (not its subfolders), each as a file entry.
void AddFolderFiles(Scan& scan, const std::string& folder, uint8_t group) {
  IFileSystem& files = scan.Machine().files;
  if (!files.FolderExists(folder)) return;
  std::vector<FolderItem> items;
  files.ListFolder(folder, items);  // a listing cut short still lists what it found
  for (const FolderItem& item : items) {
    if (!(item.attributes & attr::Directory)) AddFileEntry(scan, JoinPath(folder, item.name), group);
  }
}

// A folder of the user's profile from an environment variable that every-user
// scans map per profile; empty when the variable is unknown.
std::string ProfileFolder(Scan& scan, std::string_view variable) {
  std::string folder = scan.Machine().system.ExpandEnvironment(variable);
  return folder.find('%') == std::string::npos ? folder : std::string();
}

// ---- Explorer's load points ----

// How a load point names its class.
enum class Naming {
  ValueData,      // each value's data is a CLSID (ShellServiceObjectDelayLoad)
  ValueName,      // each value's name is a CLSID (ShellExecuteHooks, SharedTaskScheduler)
  SubkeyDefault,  // each subkey's default value is a CLSID, else its name is one (handlers, overlays)
  SubkeyName,     // each subkey's name is a CLSID (Browser Helper Objects)
};

// One class a load point names, with the value that names it (none for a
// subkey named by the class).
struct LoadReference {
  uint32_t root = kLocalMachine;
  ClassView view = ClassView::Native;
  std::string listPath;  // the load point's key
  std::string name;      // the value's or the subkey's name
  std::string clsid;
  bool byValue = false;  // named by a value (keyPath/valueName/value below), else by a key name
  std::string keyPath;
  std::string valueName;
  std::string value;
};

struct LoadPoint {
  std::string path;
  Naming naming;
};

std::vector<LoadPoint> LoadPoints() {
  std::vector<LoadPoint> points = {
      {"Software\\Microsoft\\Windows\\CurrentVersion\\ShellServiceObjectDelayLoad", Naming::ValueData},
      {std::string(kExplorerKey) + "ShellExecuteHooks", Naming::ValueName},
      {std::string(kExplorerKey) + "SharedTaskScheduler", Naming::ValueName},
      {std::string(kExplorerKey) + "ShellIconOverlayIdentifiers", Naming::SubkeyDefault},
      {std::string(kExplorerKey) + "Browser Helper Objects", Naming::SubkeyName},
  };
  for (const std::string_view type : {"*", "AllFilesystemObjects", "Directory", "Folder"}) {
    for (const std::string_view handlers : {"ContextMenuHandlers", "PropertySheetHandlers"}) {
      points.push_back({"Software\\Classes\\" + std::string(type) + "\\shellex\\" + std::string(handlers),
                        Naming::SubkeyDefault});
    }
  }
  return points;
}

// The 32-bit twin of a load point below the machine's key.
std::string MachineTwin(std::string_view path) {
  static constexpr std::string_view kClasses = "Software\\Classes\\";
  if (StartsWithNoCaseAscii(path, kClasses)) {
    return std::string(kClasses) + "Wow6432Node\\" + std::string(path.substr(kClasses.size()));
  }
  return Wow64Twin(path);
}

template <typename Visit>
void VisitLoadPoint(IRegistry& registry, uint32_t root, ClassView view, const std::string& path, Naming naming,
                    Visit& visit) {
  auto list = registry.Open(static_cast<RootKey>(root), path, RegAccess::ReadOnly);
  if (!list) return;
  LoadReference ref;
  ref.root = root;
  ref.view = view;
  ref.listPath = path;
  if (naming == Naming::ValueData || naming == Naming::ValueName) {
    std::vector<NamedRegValue> values;
    if (!list->Values(values)) return;
    for (const auto& [name, value] : values) {
      ref.name = name;
      ref.clsid = naming == Naming::ValueData ? value.text : name;
      ref.byValue = true;
      ref.keyPath = path;
      ref.valueName = name;
      ref.value = value.text;
      visit(ref);
    }
    return;
  }
  std::vector<NamedRegKey> subkeys;
  if (!list->OpenSubkeys(subkeys)) return;
  for (const auto& [name, key] : subkeys) {
    RegValue named;
    const bool hasDefault = naming == Naming::SubkeyDefault && key->ReadValue("", named);
    ref.name = name;
    ref.byValue = hasDefault && LooksLikeClsid(named.text);
    if (!ref.byValue && !LooksLikeClsid(name)) continue;  // names no class at all
    ref.clsid = ref.byValue ? named.text : name;
    ref.keyPath = path + "\\" + name;
    ref.valueName.clear();
    ref.value = hasDefault ? named.text : std::string();
    visit(ref);
  }
}

// Every class Explorer's load points name: the machine's (both views), then the user's.
template <typename Visit>
void VisitLoadPoints(Scan& scan, Visit visit) {
  IRegistry& registry = scan.Machine().registry;
  const std::vector<LoadPoint> points = LoadPoints();
  for (const LoadPoint& point : points) {
    VisitLoadPoint(registry, kLocalMachine, ClassView::Native, point.path, point.naming, visit);
  }
  for (const LoadPoint& point : points) {
    VisitLoadPoint(registry, kLocalMachine, ClassView::Wow64, MachineTwin(point.path), point.naming, visit);
  }
  for (const LoadPoint& point : points) {
    VisitLoadPoint(registry, kCurrentUser, ClassView::Native, point.path, point.naming, visit);
  }
}

// "C:\x.dll (HKLM: C:\y.dll)": a user's class shown with the machine's file of the same CLSID.
std::string WithMachineFile(ClsidResolver& resolver, const ClassServer& server, ClassView view, std::string text) {
  ClassServer machine;
  if (server.root == RootKey::CurrentUser && resolver.ServerIn(RootKey::LocalMachine, server.clsid, view, machine)) {
    text += " (HKLM: " + (machine.file.empty() ? machine.command : machine.file) + ")";
  }
  return text;
}

// ---- Office ----

// The file behind an add-in: its VSTO manifest, or the server of its ProgID's class.
std::string AddinFile(ClsidResolver& resolver, const std::vector<NamedRegValue>& values, std::string_view progId,
                      ClassView view) {
  if (const RegValue* manifest = FindNoCase(values, "Manifest")) {
    std::string_view path = manifest->text;
    path = path.substr(0, path.find('|'));  // "...\addin.vsto|vstolocal"
    if (StartsWithNoCaseAscii(path, "file:///")) path.remove_prefix(8);
    return std::string(path);
  }
  std::string clsid;
  ClassServer server;
  if (resolver.ClassOfProgId(progId, clsid) && resolver.Resolve(clsid, view, server)) return server.file;
  return {};
}

}  // namespace

void ScanComHijacks(Scan& scan) {
  ClsidResolver resolver(scan);
  // The classes Explorer loads: a user's class of one of them is taken over
  // even where the machine has none of that CLSID.
  std::set<std::string> loaded;
  VisitLoadPoints(scan, [&](const LoadReference& ref) { loaded.insert(AsciiLower(ref.clsid)); });
  IRegistry& registry = scan.Machine().registry;
  for (const ClassView view : {ClassView::Native, ClassView::Wow64}) {
    const std::string base(ClassesPath(view));
    auto classes = registry.Open(RootKey::CurrentUser, base.substr(0, base.size() - 1), RegAccess::ReadOnly);
    std::vector<NamedRegKey> keys;
    if (!classes || !classes->OpenSubkeys(keys)) continue;
    for (const NamedRegKey& listed : keys) {
      const std::string& clsid = listed.first;
      IRegistryKey& classKey = *listed.second;
      std::vector<NamedRegKey> parts;
      if (!classKey.OpenSubkeys(parts) || parts.empty()) continue;
      // The class's name is read only for a class that is listed: most are not.
      std::optional<RegValue> className;
      const auto captionOf = [&]() {
        if (!className) {
          className.emplace();
          classKey.ReadValue("", *className);
        }
        return className->text.empty() ? clsid : clsid + " " + className->text;
      };
      for (const auto& [part, partKey] : parts) {
        const bool inproc = EqualsNoCaseAscii(part, "InprocServer32");
        const bool local = EqualsNoCaseAscii(part, "LocalServer32");
        const bool treatAs = EqualsNoCaseAscii(part, "TreatAs");
        const bool scriptlet = EqualsNoCaseAscii(part, "ScriptletURL");
        if (!inproc && !local && !treatAs && !scriptlet) continue;
        RegValue named;
        if (!partKey->ReadValue("", named)) continue;  // names nothing
        ValueEntry v;
        v.root = kCurrentUser;
        v.keyPath = base + clsid + "\\" + part;
        v.value = named.text;
        if (inproc || local) {
          ClassServer machine;
          const bool overrides = resolver.ServerIn(RootKey::LocalMachine, clsid, view, machine);
          if (!overrides && !loaded.count(AsciiLower(clsid))) continue;
          v.file = named.text.find_first_not_of(' ') == std::string::npos ? std::string()
                                                                          : resolver.FileOf(named.text, local);
          v.detail = overrides ? "HKLM: " + (machine.file.empty() ? machine.command : machine.file) : named.text;
        } else if (treatAs) {
          // The class it redirects to serves; a CLSID that points nowhere lists no file.
          ClassServer target;
          if (LooksLikeClsid(named.text) && resolver.Resolve(named.text, view, target)) v.file = target.file;
          v.detail = "TreatAs " + named.text;
        } else {
          // A scriptlet's address; a local one is checksummed where it lies.
          std::string_view url = named.text;
          if (StartsWithNoCaseAscii(url, "file:///")) url.remove_prefix(8);
          if (url.find("://") == std::string_view::npos) v.file = std::string(url);
          v.detail = "ScriptletURL " + named.text;
        }
        v.caption = captionOf();
        AddValueEntry(scan, v, group::ComHijacks);
      }
    }
  }
}

void ScanShellExtensions(Scan& scan) {
  ClsidResolver resolver(scan);
  VisitLoadPoints(scan, [&](const LoadReference& ref) {
    ClassServer server;
    const bool resolved = LooksLikeClsid(ref.clsid) && resolver.Resolve(ref.clsid, ref.view, server);
    ValueEntry v;
    v.file = resolved ? server.file : std::string();
    v.caption = ref.name;
    v.detail = WithMachineFile(resolver, server, ref.view, ref.clsid + (resolved ? " " + server.file : ""));
    if (ref.byValue || !resolved) {
      // The value that names the class; a key named by a class that points
      // nowhere is listed by its default value.
      v.root = ref.root;
      v.keyPath = ref.keyPath;
      v.valueName = ref.valueName;
      v.value = ref.value;
    } else {
      v.root = static_cast<uint32_t>(server.root);
      v.keyPath = server.keyPath;
      v.value = server.command;
    }
    AddValueEntry(scan, v, group::ShellExtensions);
  });
}

void ScanOfficeAddins(Scan& scan) {
  static constexpr std::string_view kOffice = "Software\\Microsoft\\Office";
  ClsidResolver resolver(scan);
  IRegistry& registry = scan.Machine().registry;
  struct OfficeRoot {
    uint32_t root;
    std::string path;
    ClassView view;
  };
  const OfficeRoot roots[] = {
      {kCurrentUser, std::string(kOffice), ClassView::Native},
      {kLocalMachine, std::string(kOffice), ClassView::Native},
      {kLocalMachine, Wow64Twin(kOffice), ClassView::Wow64},
  };
  for (const OfficeRoot& office : roots) {
    auto officeKey = registry.Open(static_cast<RootKey>(office.root), office.path, RegAccess::ReadOnly);
    std::vector<NamedRegKey> apps;
    if (!officeKey || !officeKey->OpenSubkeys(apps)) continue;
    for (const auto& [app, appKey] : apps) {
      const std::string addinsPath = office.path + "\\" + app + "\\Addins";
      auto addinsKey = registry.Open(static_cast<RootKey>(office.root), addinsPath, RegAccess::ReadOnly);
      std::vector<NamedRegKey> addins;
      if (!addinsKey || !addinsKey->OpenSubkeys(addins)) continue;
      for (const auto& [progId, addinKey] : addins) {
        std::vector<NamedRegValue> values;
        if (!addinKey->Values(values)) continue;
        // The load behaviour is the switch: without it Office does not load the add-in.
        const auto behaviour = std::find_if(values.begin(), values.end(), [](const NamedRegValue& value) {
          return EqualsNoCaseAscii(value.first, "LoadBehavior");
        });
        if (behaviour == values.end()) continue;
        const RegValue* friendly = FindNoCase(values, "FriendlyName");
        ValueEntry v;
        v.root = office.root;
        v.keyPath = addinsPath + "\\" + progId;
        v.valueName = behaviour->first;
        v.value = behaviour->second.text;
        v.file = AddinFile(resolver, values, progId, office.view);
        v.caption = friendly && !friendly->text.empty() ? friendly->text : progId;
        v.detail = app + " " + progId + " LoadBehavior=" + behaviour->second.text;
        AddValueEntry(scan, v, group::OfficeAddins);
      }
    }
  }
  const std::string appData = ProfileFolder(scan, "%APPDATA%");
  if (appData.empty()) return;
  AddFolderFiles(scan, JoinPath(appData, "Microsoft\\Word\\STARTUP"), group::OfficeAddins);
  AddFolderFiles(scan, JoinPath(appData, "Microsoft\\Excel\\XLSTART"), group::OfficeAddins);
  const std::string outlookProject = JoinPath(appData, "Microsoft\\Outlook\\VbaProject.OTM");
  if (scan.Machine().files.FileExists(outlookProject)) AddFileEntry(scan, outlookProject, group::OfficeAddins);
}

void ScanScriptsAndSettings(Scan& scan) {
  const Platform& machine = scan.Machine();
  // The profiles every PowerShell of that kind runs at its start: all hosts and the console host.
  static constexpr std::array<std::string_view, 2> kProfiles = {"profile.ps1", "Microsoft.PowerShell_profile.ps1"};
  std::vector<std::string> folders;
  std::string documents = ShellFolder(machine.registry, machine.system, RootKey::CurrentUser, "Personal");
  if (documents.empty()) {
    const std::string profile = ProfileFolder(scan, "%USERPROFILE%");
    if (!profile.empty()) documents = JoinPath(profile, "Documents");
  }
  if (!documents.empty()) {
    folders.push_back(JoinPath(documents, "WindowsPowerShell"));
    folders.push_back(JoinPath(documents, "PowerShell"));
  }
  // The profiles of every user lie in the machine's folders.
  if (scan.MachinePlaces()) {
    folders.push_back(scan.Paths().SystemDir + "WindowsPowerShell\\v1.0");
    const std::string programFiles = ProfileFolder(scan, "%ProgramFiles%");
    if (!programFiles.empty()) folders.push_back(JoinPath(programFiles, "PowerShell\\7"));
  }
  for (const std::string& folder : folders) {
    for (const std::string_view name : kProfiles) {
      const std::string path = JoinPath(folder, name);
      if (machine.files.FileExists(path)) AddFileEntry(scan, path, group::ScriptsAndSettings);
    }
  }

  struct Setting {
    std::string_view keyPath;
    std::string_view valueName;
    bool list;  // programs separated by blanks or commas, as win.ini's lines were; else one path
  };
  static constexpr Setting kSettings[] = {
      {"Control Panel\\Desktop", "SCRNSAVE.EXE", false},
      {"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Load", true},
      {"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Run", true},
  };
  for (const Setting& setting : kSettings) {
    auto key = machine.registry.Open(RootKey::CurrentUser, setting.keyPath, RegAccess::ReadOnly);
    std::vector<NamedRegValue> values;
    if (!key || !key->Values(values)) continue;
    for (const auto& [name, value] : values) {
      // An empty value starts nothing; Windows keeps Load and Run so.
      if (!EqualsNoCaseAscii(name, setting.valueName) || value.text.find_first_not_of(' ') == std::string::npos) {
        continue;
      }
      ValueEntry v;
      v.keyPath = std::string(setting.keyPath);
      v.valueName = name;
      v.value = value.text;
      // A list's first program names the file.
      const size_t start = value.text.find_first_not_of(' ');
      v.file = scan.ProgramFile(setting.list ? value.text.substr(0, value.text.find_first_of(" ,", start)) : value.text);
      v.caption = name;
      v.detail = value.text;
      AddValueEntry(scan, v, group::ScriptsAndSettings);
      break;
    }
  }
}

}  // namespace kv::places
