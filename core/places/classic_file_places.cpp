// The file places of the first versions: the startup folders (group 5),
// win.ini and system.ini (6), the start-up files (7) and c:\explorer.exe (8).
#include <string>
#include <string_view>
#include <vector>

#include "core/groups.h"
#include "core/language.h"
#include "core/language_lines.h"
#include "core/paths.h"
#include "core/places/scan.h"
#include "core/platform.h"
#include "core/shell_folders.h"
#include "core/startup_approved.h"

namespace kv::places {
namespace {

void AddStartupFolder(Scan& scan, uint32_t root, const std::string& folder) {
  const Platform& platform = scan.Machine();
  if (folder.empty() || !platform.files.FolderExists(folder)) return;
  const SwitchedOffNames switchedOff(platform.registry, static_cast<RootKey>(root), startup_approved::kStartupFolder);
  // A listing cut short still lists every name it found.
  std::vector<FolderItem> items;
  platform.files.ListFolder(folder, items);
  TAutostartEntry& e = scan.Entry();
  for (const FolderItem& item : items) {
    const std::string path = JoinPath(folder, item.name);
    // A link is shown and checksummed by its target; anything else is shown by
    // its bare name and checksummed where it lies, so a changed program file in
    // the folder changes its entry.
    const bool isLink = HasLinkExtension(item.name);
    const std::string detail = isLink ? platform.shell.ResolveShortcut(path) : item.name;
    e.Kind = kFile;
    e.FileName.Assign(path);
    e.Caption.Assign(item.name);
    e.Detail.Assign(detail);
    e.Group = group::StartupFolders;
    e.Checksum = scan.FileChecksum(isLink ? detail : path);
    scan.Add(!switchedOff.Has(item.name));
  }
}

void AddIniValue(Scan& scan, const std::string& file, std::string_view section, std::string_view key,
                 std::string_view caption, bool warn) {
  IProfileFiles& profiles = scan.Machine().profiles;
  std::string text;
  if (!profiles.KeyExists(file, section, key) || !profiles.ReadString(file, section, key, text)) return;
  TAutostartEntry& e = scan.Entry();
  e.Kind = kIniValue;
  e.FileName.Assign(file);
  e.RootOrSection.Assign(section);
  e.ValueName.Assign(key);
  e.Value.Assign(text);
  e.WarnOnDelete = warn ? 1 : 0;
  e.Caption.Assign(caption);
  e.Detail.Assign(text);
  e.Group = group::IniFiles;
  scan.Add();
}

void AddFile(Scan& scan, const std::string& path, std::string_view caption, uint8_t group) {
  TAutostartEntry& e = scan.Entry();
  e.Kind = kFile;
  e.FileName.Assign(path);
  e.Caption.Assign(caption);
  e.WarnOnDelete = 1;
  e.Group = group;
  e.Checksum = scan.FileChecksum(path);
  scan.Add();
}

}  // namespace

void ScanStartupFolders(Scan& scan) {
  const Platform& platform = scan.Machine();
  // Where Explorer looks: a folder redirected elsewhere is listed at its real path.
  AddStartupFolder(scan, kCurrentUser, UserStartupFolder(platform.registry, platform.system));
  AddStartupFolder(scan, kLocalMachine, CommonStartupFolder(platform.registry, platform.system));
}

void ScanIniFiles(Scan& scan) {
  IFileSystem& files = scan.Machine().files;
  const std::string winIni = scan.Paths().WindowsDir + "win.ini";
  if (files.FileExists(winIni)) {
    AddIniValue(scan, winIni, "windows", "load", "[WIN.INI] [WINDOWS] LOAD", false);
    AddIniValue(scan, winIni, "windows", "run", "[WIN.INI] [WINDOWS] RUN", false);
  }
  const std::string systemIni = scan.Paths().WindowsDir + "system.ini";
  if (files.FileExists(systemIni)) {
    AddIniValue(scan, systemIni, "boot", "shell", "[SYSTEM.INI] [BOOT] SHELL", true);
  }
}

void ScanStartupFiles(Scan& scan) {
  const AutostartPaths& paths = scan.Paths();
  // Always drive c:, whatever the system drive is.
  const std::string candidates[] = {
      "c:\\winstart.bat",
      "c:\\msdos.sys",
      paths.WindowsDir + "winstart.bat",
      paths.SystemDir + "winstart.bat",
      paths.WindowsDir + "command\\winstart.bat",
      paths.WindowsDir + "command\\cmdinit.bat",
      "c:\\autoexec.bat",
      "c:\\config.sys",
      "c:\\win.bat",
      "c:\\winboot.ini",
      paths.WindowsDir + "wininit.ini",
  };
  for (const std::string& path : candidates) {
    if (scan.Machine().files.FileExists(path)) AddFile(scan, path, path, group::StartupFiles);
  }
}

void ScanExplorerInRoot(Scan& scan) {
  static const std::string kExplorer = "c:\\explorer.exe";
  if (!scan.Machine().files.FileExists(kExplorer)) return;
  // Throws for a language file without line 9; the entries so far stay.
  const std::string caption = scan.Language() ? scan.Language()->At(kExplorerInRootCaptionLine) : std::string();
  AddFile(scan, kExplorer, caption, group::ExplorerInRoot);
}

}  // namespace kv::places
