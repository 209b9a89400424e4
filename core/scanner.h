// The autostart scanner: reads every autostart location into the table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/entry.h"

namespace kv {

struct Platform;
class IFileSystem;
class ISystem;
struct TaskProgram;
struct TaskComHandler;
class LanguageStrings;

// Program folder, Windows folder and system folder, each ending in a backslash.
struct AutostartPaths {
  std::string AppPath;
  std::string WindowsDir;
  std::string SystemDir;
};

// Sets WindowsDir and SystemDir from the system, with a trailing backslash.
void ReadSystemDirs(ISystem& system, AutostartPaths& paths);

// Empties `entries` and refills it with every group of the table of groups
// (core/groups.h), in group order.
// Every entry is active except those Windows keeps switched off where they
// are: a disabled task, and a Run value or startup-folder file switched off on
// Task Manager's startup page. `language` gives the caption of the group 8
// entry (line 9); without it the caption stays empty. A registry value that is
// not text is listed with its data rendered as text, and the scan goes on.
// Throws LanguageIndexError when the language has no line 9 and group 8 exists;
// every other group is in `entries` then.
void ScanAutostart(const Platform& platform, AutostartPaths& paths, AutostartTable& entries,
                   const LanguageStrings* language);

// Where the scan takes a file's checksum from; without one, each is read.
class IChecksumSource {
 public:
  virtual ~IChecksumSource() = default;
  // The CRC-32 of the file as FileCrc32 gives it.
  virtual uint32_t FileChecksum(IFileSystem& files, const std::string& path) = 0;
};

// Which places a scan reads. An every-user scan (core/user_platform.h) reads
// the machine's places once and then each user's alone (UserOnly): the files
// are the machine's in every pass, so the scan itself leaves out the groups
// and the parts of groups that read the machine's places (its registry, the
// Windows folder's files, tasks, services, WMI, BITS, Program Files).
enum class ScanPlaces { All, UserOnly };

// The same, with each checksum taken through `checksums` when it is given.
void ScanAutostart(const Platform& platform, AutostartPaths& paths, AutostartTable& entries,
                   const LanguageStrings* language, IChecksumSource* checksums,
                   ScanPlaces places = ScanPlaces::All);

// A command without the blanks and the pair of double quotes around it.
std::string Unquoted(std::string_view text);

// The program file of a service's image path as Windows loads it: quoted or
// not, "\\??\\" and "\\SystemRoot\\" prefixes, environment variables, paths
// relative to the Windows folder as drivers give them, and ".." folded
// (NormalizedPath), so the file is the one that runs, whatever the spelling.
std::string ServiceProgramFile(std::string_view imagePath, std::string_view windowsDir, ISystem& system);

// The file a ServiceDll value names, as svchost loads it: the whole text (a
// DLL path is no command), unquoted, with the same prefixes, variables and
// ".." folded; a relative path lies below the system folder, where svchost
// runs and searches first.
std::string ServiceDllFile(std::string_view data, const AutostartPaths& paths, ISystem& system);

// A task program's command as its entry shows it: the program, a blank and its arguments.
std::string TaskCommand(const TaskProgram& program);

// A task's COM handler as its entry shows it: the class id, a blank and its data.
std::string TaskCommand(const TaskComHandler& handler);

// The ValueName of a task's entry (kTask): "1", "2", ... for its program
// actions (RemoveProgram's number plus one), "COM1", "COM2", ... for its COM
// handlers, which are no program and never taken for one.
std::string TaskComHandlerName(size_t index);
bool IsTaskComHandler(const TAutostartEntry& entry);

// Whether a file is a shell link: its extension, as the shell sees it (from
// the last dot of the name on), is .lnk. A link's entry is checksummed by its target.
bool HasLinkExtension(std::string_view name);

// Shell and Userinit of the machine's Winlogon key: Windows cannot log anybody
// on without them, so they are never deleted or deactivated.
bool IsLogonRequiredValue(const TAutostartEntry& entry);

// An entry of a Winsock catalog: a catalog with a gap cuts every program off
// the network, so it is never deleted, deactivated or edited here
// (core/places/system_plugins.cpp).
bool IsWinsockCatalogEntry(const TAutostartEntry& entry);

}  // namespace kv
