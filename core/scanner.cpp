/*
 * Fills the autostart table: ScanAutostart sets the Windows and system folders, empties the table,
 * then lets each group of the group table scan through one shared places::Scan. The Scan methods
 * here keep service list, task list, Windows build and checksums after the first request, so later
 * groups reuse them. The free functions below turn commands and service paths into file names,
 * build the texts of task entries and recognize special kinds of entries.
 */
#include "core/scanner.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/crc32.h"
#include "core/groups.h"
#include "core/language.h"
#include "core/language_lines.h"
#include "core/paths.h"
#include "core/places/scan.h"
#include "core/places/windows_defaults.h"
#include "core/platform.h"
#include "core/text.h"

namespace kv {

namespace places {

// The first match wins. The pointer leads into `values`, so it holds only while that vector lives
// and is not changed.
const RegValue* FindNoCase(const std::vector<NamedRegValue>& values, std::string_view wanted) {
  for (const NamedRegValue& value : values) {
    if (EqualsNoCaseAscii(value.first, wanted)) return &value.second;
  }
  return nullptr;
}

// The path must begin with kSoftware, after at most one backslash: only the length is cut off, the
// text is not compared, and substr throws when the path is shorter. A leading backslash is kept.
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

std::string Scan::ProgramFile(std::string_view command) {
  std::string file = platform_.system.ExpandEnvironment(Unquoted(command));
  if (file.find('\\') != std::string::npos) return file;
  // A bare name is found as the system finds a program: system folder, then Windows folder.
  for (const std::string& folder : {paths_.SystemDir, paths_.WindowsDir}) {
    // The folders end in a backslash (ReadSystemDirs), so the name is simply appended.
    if (platform_.files.FileExists(folder + file)) return folder + file;
  }
  return file;
}

uint32_t Scan::ChecksumOnce(const std::string& path) {
  // The lower-cased path is the key, so two spellings that differ in ASCII case cost one read.
  // Whether the key is new decides, not the value, so a checksum of 0 is remembered too.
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
    // Two layers of optional: the outer one says that the question was asked, the inner one
    // whether it was answered. A failed query is thus not repeated, and callers get null for it,
    // which differs from an empty list.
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
    // Kept in two layers like the service list: null means the query failed, an empty vector that
    // there are no tasks.
    tasks_.emplace(platform_.tasks.Tasks(list) ? std::optional(std::move(list)) : std::nullopt);
  }
  return *tasks_ ? &**tasks_ : nullptr;
}

}  // namespace places

std::string Unquoted(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The size check keeps a single quote character from counting as both ends. One pair goes at
  // most, and text such as "a.exe" /x stays whole because it does not end in a quote.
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
    // Judged after the expansion, since a path that starts with a variable shows its drive only
    // then.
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
    // Without a closing quote, everything behind the opening one is the program.
    program = std::string(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  } else {
    // Without quotes the program ends at the first blank behind which a
    // program name is complete, as the system tries it.
    program = std::string(text);
    // For C:\My Dir\a b.exe -k the heads C:\My and C:\My Dir\a are passed over, and C:\My Dir\a
    // b.exe is taken.
    for (size_t blank = text.find(' '); blank != std::string_view::npos; blank = text.find(' ', blank + 1)) {
      const std::string_view head = text.substr(0, blank);
      if (EndsWithNoCaseAscii(head, ".exe") || EndsWithNoCaseAscii(head, ".sys")) {
        program = std::string(head);
        break;
      }
    }
    // Equal sizes mean that the loop cut nothing off. A text that itself ends in .exe or .sys
    // stays whole, blanks included; another one is cut at its first blank, so C:\x\svc -k gives
    // C:\x\svc.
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
  // Program actions have plain numbers as ValueName, so the prefix is enough to tell the two
  // apart.
  return entry.Kind == kTask && StartsWithNoCaseAscii(entry.ValueName.View(), "COM");
}

bool HasLinkExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && EqualsNoCaseAscii(name.substr(dot), ".LNK");
}

bool IsLogonRequiredValue(const TAutostartEntry& e) {
  // The root is compared exactly, as the scan writes it from RootKeyText, but the value name
  // without regard to case, as the registry treats names.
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
  // Must come before the scan is built and run: its look-ups append file names to these folders.
  ReadSystemDirs(platform.system, paths);
  entries.clear();
  places::Scan scan(platform, paths, entries, checksums, places, language);
  // A user's pass reads the groups that hold a user's places; the machine's
  // parts of those ask the machine's registry, which that pass's platform
  // does not answer, or check Scan::MachinePlaces.
  const bool machine = scan.MachinePlaces();
  // A language file that lacks a line stops that group only; the later groups
  // are still listed before the error reaches the caller.
  std::exception_ptr languageError;
  for (const GroupInfo& group : group_table::kGroups) {
    if (!machine && group.pass == ScanPass::MachineOnly) continue;
    try {
      scan.BeginGroup(group.number);
      group.scan(scan);
    } catch (const LanguageIndexError&) {
      // Only the first language error is kept. Another kind of exception leaves at once, with the
      // table filled as far as the scan had come.
      if (!languageError) languageError = std::current_exception();
    }
  }
  if (languageError) std::rethrow_exception(languageError);
}

}  // namespace kv
