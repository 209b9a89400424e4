// The table of location groups: one row per group, in group order, saying
// everything the programs need to know about a group. The scanner, the
// report, kv6's group list, kvscan and the tests loop over it; nothing else
// counts or names groups.
//
// A new group is its scan file in core/places/ (a free function taking
// places::Scan&), its declaration and row here, and its name in both
// language files (the next line at their end, stated in the row).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/entry.h"

namespace kv {

namespace places {
class Scan;

// The scan function of each group (core/places/), in group order.
void ScanRunKeys(Scan& scan);                 // group 0, classic_registry_places.cpp
void ScanOpenCommands(Scan& scan);            // group 1, classic_registry_places.cpp
void ScanActiveSetup(Scan& scan);             // group 2, classic_registry_places.cpp
void ScanVxdDrivers(Scan& scan);              // group 3, classic_registry_places.cpp
void ScanIcqAgent(Scan& scan);                // group 4, classic_registry_places.cpp
void ScanStartupFolders(Scan& scan);          // group 5, classic_file_places.cpp
void ScanIniFiles(Scan& scan);                // group 6, classic_file_places.cpp
void ScanStartupFiles(Scan& scan);            // group 7, classic_file_places.cpp
void ScanExplorerInRoot(Scan& scan);          // group 8, classic_file_places.cpp
void ScanPolicyRunKeys(Scan& scan);           // group 9, classic_registry_places.cpp
void ScanLogonValues(Scan& scan);             // group 10, classic_registry_places.cpp
void ScanHijacks(Scan& scan);                 // group 11, classic_registry_places.cpp
void ScanScheduledTasks(Scan& scan);          // group 12, tasks_and_services.cpp
void ScanServices(Scan& scan);                // group 13, tasks_and_services.cpp
// Machine-side places.
void ScanServiceDlls(Scan& scan);             // group 14, service_places.cpp
void ScanDrivers(Scan& scan);                 // group 15, service_places.cpp
void ScanServiceFailureCommands(Scan& scan);  // group 16, service_places.cpp
void ScanHiddenTasks(Scan& scan);             // group 17, service_places.cpp
void ScanWmiSubscriptions(Scan& scan);        // group 18, subscription_places.cpp
void ScanLogonExtensions(Scan& scan);         // group 19, system_plugins.cpp
void ScanLsaPackages(Scan& scan);             // group 20, system_plugins.cpp
void ScanPrintMonitors(Scan& scan);           // group 21, system_plugins.cpp
void ScanNetshHelpers(Scan& scan);            // group 22, system_plugins.cpp
void ScanTimeProviders(Scan& scan);           // group 23, system_plugins.cpp
void ScanAppCertDlls(Scan& scan);             // group 24, system_plugins.cpp
void ScanBootExecute(Scan& scan);             // group 25, system_plugins.cpp
void ScanWinsockProviders(Scan& scan);        // group 26, system_plugins.cpp
void ScanImageFileOptions(Scan& scan);        // group 27, subscription_places.cpp
void ScanBitsJobs(Scan& scan);                // group 28, subscription_places.cpp
// User-side places.
void ScanComHijacks(Scan& scan);              // group 29, user_registry_places.cpp
void ScanShellExtensions(Scan& scan);         // group 30, user_registry_places.cpp
void ScanBrowserExtensions(Scan& scan);       // group 31, user_file_places.cpp
void ScanOfficeAddins(Scan& scan);            // group 32, user_registry_places.cpp
void ScanShortcuts(Scan& scan);               // group 33, user_file_places.cpp
void ScanScriptsAndSettings(Scan& scan);      // group 34, user_registry_places.cpp
}  // namespace places

// How the report lays out a group's chapter: its heading row and the cells of each entry.
enum class ReportChapter : uint8_t {
  RegistryValues,  // root key, key, name, value
  StartupFolder,   // folder, file, command
  IniValues,       // file, name, value
  FileLines,       // file, its text lines
  Tasks,           // task, command
  Services,        // service, display name, command
  Files,           // file, caption (under the folder heading)
};

// Which passes of an every-user scan (core/user_platform.h) read the group.
enum class ScanPass : uint8_t {
  MachineOnly,      // the machine's places only: a user's pass (ScanPlaces::UserOnly) leaves it out
  MachineAndUsers,  // it holds a user's places: each user's pass reads it too
};

// Whether kv6's default scope of the Windows-own filter (HideWindowsOwn::LaterGroups) covers the group.
enum class DefaultFilter : uint8_t {
  ShowsAll,         // every entry shows unless the filter is set for all groups
  HidesWindowsOwn,  // Windows' own entries are set aside by default
};

struct GroupInfo {
  uint8_t number;  // group:: (core/entry.h); stored records hold it
  size_t nameLine;  // the kv6.lng line that names it
  void (*scan)(places::Scan&);
  ReportChapter chapter;
  ScanPass pass;
  DefaultFilter filter;
};

namespace group_table {
using C = ReportChapter;
using P = ScanPass;
using F = DefaultFilter;
// The names of groups 0 to 8 are the first lines of kv6.lng; every later
// group's name was appended to the end of the file when the group came.
inline constexpr GroupInfo kGroups[] = {
    {group::RunKeys, 0, places::ScanRunKeys, C::RegistryValues, P::MachineAndUsers, F::ShowsAll},
    {group::OpenCommands, 1, places::ScanOpenCommands, C::RegistryValues, P::MachineOnly, F::ShowsAll},
    {group::ActiveSetup, 2, places::ScanActiveSetup, C::RegistryValues, P::MachineOnly, F::ShowsAll},
    {group::VxdDrivers, 3, places::ScanVxdDrivers, C::RegistryValues, P::MachineOnly, F::ShowsAll},
    {group::IcqAgent, 4, places::ScanIcqAgent, C::RegistryValues, P::MachineAndUsers, F::ShowsAll},
    {group::StartupFolders, 5, places::ScanStartupFolders, C::StartupFolder, P::MachineAndUsers, F::ShowsAll},
    {group::IniFiles, 6, places::ScanIniFiles, C::IniValues, P::MachineOnly, F::ShowsAll},
    {group::StartupFiles, 7, places::ScanStartupFiles, C::FileLines, P::MachineOnly, F::ShowsAll},
    {group::ExplorerInRoot, 8, places::ScanExplorerInRoot, C::Files, P::MachineOnly, F::ShowsAll},
    {group::PolicyRunKeys, 172, places::ScanPolicyRunKeys, C::RegistryValues, P::MachineAndUsers, F::ShowsAll},
    {group::Logon, 173, places::ScanLogonValues, C::RegistryValues, P::MachineAndUsers, F::ShowsAll},
    {group::Hijacks, 174, places::ScanHijacks, C::RegistryValues, P::MachineOnly, F::ShowsAll},
    {group::Tasks, 175, places::ScanScheduledTasks, C::Tasks, P::MachineOnly, F::ShowsAll},
    {group::Services, 176, places::ScanServices, C::Services, P::MachineOnly, F::HidesWindowsOwn},
    {group::ServiceDlls, 189, places::ScanServiceDlls, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::Drivers, 190, places::ScanDrivers, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::ServiceFailureCommands, 191, places::ScanServiceFailureCommands, C::Files, P::MachineOnly,
     F::HidesWindowsOwn},
    {group::HiddenTasks, 192, places::ScanHiddenTasks, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::WmiSubscriptions, 193, places::ScanWmiSubscriptions, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::LogonExtensions, 194, places::ScanLogonExtensions, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::LsaPackages, 195, places::ScanLsaPackages, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::PrintMonitors, 196, places::ScanPrintMonitors, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::NetshHelpers, 197, places::ScanNetshHelpers, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::TimeProviders, 198, places::ScanTimeProviders, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::AppCertDlls, 199, places::ScanAppCertDlls, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::BootExecute, 200, places::ScanBootExecute, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::WinsockProviders, 201, places::ScanWinsockProviders, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::ImageFileOptions, 202, places::ScanImageFileOptions, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::BitsJobs, 203, places::ScanBitsJobs, C::Files, P::MachineOnly, F::HidesWindowsOwn},
    {group::ComHijacks, 204, places::ScanComHijacks, C::Files, P::MachineAndUsers, F::HidesWindowsOwn},
    {group::ShellExtensions, 205, places::ScanShellExtensions, C::Files, P::MachineAndUsers, F::HidesWindowsOwn},
    {group::BrowserExtensions, 206, places::ScanBrowserExtensions, C::Files, P::MachineAndUsers,
     F::HidesWindowsOwn},
    {group::OfficeAddins, 207, places::ScanOfficeAddins, C::Files, P::MachineAndUsers, F::HidesWindowsOwn},
    {group::Shortcuts, 208, places::ScanShortcuts, C::Files, P::MachineAndUsers, F::HidesWindowsOwn},
    {group::ScriptsAndSettings, 209, places::ScanScriptsAndSettings, C::Files, P::MachineAndUsers,
     F::HidesWindowsOwn},
};
}  // namespace group_table

// Not std::size: the count is read where the scan functions are not linked (the e2e tests).
inline constexpr int kGroupCount = static_cast<int>(sizeof(group_table::kGroups) / sizeof(GroupInfo));

// The name lines alone, in group order, for code that reads the table's
// numbers without linking its scan functions (the e2e tests).
inline constexpr std::array<size_t, kGroupCount> kGroupNameLines = [] {
  std::array<size_t, kGroupCount> lines{};
  for (int i = 0; i < kGroupCount; ++i) lines[static_cast<size_t>(i)] = group_table::kGroups[i].nameLine;
  return lines;
}();

// How many lines a language file needs to name every group.
inline constexpr size_t kLinesForGroupNames = [] {
  size_t count = 0;
  for (const size_t line : kGroupNameLines) count = line + 1 > count ? line + 1 : count;
  return count;
}();

// The row of group `number`, 0 <= number < kGroupCount.
constexpr const GroupInfo& Group(int number) { return group_table::kGroups[number]; }
// The language line that names a group, 0 <= number < kGroupCount.
constexpr size_t GroupNameLine(int number) { return Group(number).nameLine; }

// Rows in group order: the scan, the report and the selector keep the order
// of the numbers, and a group's number indexes its row.
constexpr bool GroupsAreInOrder() {
  for (int i = 0; i < kGroupCount; ++i) {
    if (group_table::kGroups[i].number != i) return false;
  }
  return true;
}
static_assert(GroupsAreInOrder(), "group_table::kGroups: row n must be group n");

// No two groups are named by the same line.
constexpr bool GroupNameLinesAreDistinct() {
  for (int i = 0; i < kGroupCount; ++i) {
    for (int j = i + 1; j < kGroupCount; ++j) {
      if (group_table::kGroups[i].nameLine == group_table::kGroups[j].nameLine) return false;
    }
  }
  return true;
}
static_assert(GroupNameLinesAreDistinct(), "group_table::kGroups: two groups share a name line");
// That no group's name line is a line of another text is checked against the
// language lines in core/group_name_lines.cpp.

// The default scope of the Windows-own filter is every group from its first
// on, as kv6's option and kvscan's usage describe it ("from group 13 on").
constexpr int FirstGroupOfDefaultFilter() {
  for (int i = 0; i < kGroupCount; ++i) {
    if (group_table::kGroups[i].filter == DefaultFilter::HidesWindowsOwn) return i;
  }
  return kGroupCount;
}
constexpr bool DefaultFilterCoversTheRest() {
  for (int i = FirstGroupOfDefaultFilter(); i < kGroupCount; ++i) {
    if (group_table::kGroups[i].filter != DefaultFilter::HidesWindowsOwn) return false;
  }
  return true;
}
static_assert(DefaultFilterCoversTheRest(), "group_table::kGroups: a later group is left out of the default filter");

// Whether kv6's default scope of the Windows-own filter covers an entry of
// `number`. A number that no group has (a record of a later version) counts
// as a later group.
constexpr bool DefaultFilterCovers(int number) {
  return number < 0 || number >= kGroupCount || Group(number).filter == DefaultFilter::HidesWindowsOwn;
}

}  // namespace kv
