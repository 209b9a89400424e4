// The logon extensions and the system's plug-in places against the real
// registry: each place planted, listed by the scan, reported by the guard's
// comparison, deactivated and reactivated byte for byte; the planted values
// are removed (or the old ones written back) at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "core/inactive_list.h"
#include "core/language.h"
#include "core/places/places.h"
#include "core/places/scan.h"
#include "core/scanner.h"
#include "core/surveillance.h"
#include "tests/fakes/scripted_prompts.h"
#include "win32/platform.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::OwnedRegValue;
using wintest::TempFolder;

// One row of the test: the value to write, and what the scan must make of it. The row holds raw
// data and expected text separately because a list value is planted whole while the scan reports
// one item of it.
struct PlantedPlace {
  HKEY root;
  const wchar_t* key;
  const wchar_t* name;
  DWORD type;
  std::wstring data;     // a multi-string with its NULs
  uint8_t group;
  const char* listed;    // the entry's Value: the item of a list, else the data
  bool refused = false;  // never changed by kv6
};

// Rows that hit values Windows itself uses keep the system's items beside the planted one:
// Userinit still starts userinit.exe, and Security Packages still names kerberos and msv1_0. For
// those lists only the foreign item is the expected entry, so "C:\kv\second.exe" is looked for,
// not the whole Userinit text.
const std::vector<PlantedPlace>& Places() {
  static const std::vector<PlantedPlace> places = {
      {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify\\KvNotify",
       L"DllName", REG_EXPAND_SZ, L"%SystemRoot%\\kvnotify.dll", group::LogonExtensions,
       "%SystemRoot%\\kvnotify.dll"},
      {HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", L"GinaDLL",
       REG_SZ, L"C:\\kv\\gina.dll", group::LogonExtensions, "C:\\kv\\gina.dll"},
      {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", L"Userinit", REG_SZ,
       L"C:\\windows\\system32\\userinit.exe,C:\\kv\\second.exe,", group::LogonExtensions, "C:\\kv\\second.exe"},
      {HKEY_CURRENT_USER, L"Environment", L"UserInitMprLogonScript", REG_SZ, L"C:\\kv\\logon.cmd",
       group::LogonExtensions, "C:\\kv\\logon.cmd"},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Lsa", L"Security Packages", REG_MULTI_SZ,
       std::wstring(L"kerberos\0kvssp\0msv1_0\0\0", 24), group::LsaPackages, "kvssp"},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Print\\Monitors\\Kv Port", L"Driver", REG_SZ,
       L"kvmon.dll", group::PrintMonitors, "kvmon.dll"},
      {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\NetSh", L"kvnsh", REG_SZ, L"C:\\kv\\nsh.dll", group::NetshHelpers,
       "C:\\kv\\nsh.dll"},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\W32Time\\TimeProviders\\KvTime", L"DllName",
       REG_EXPAND_SZ, L"C:\\kv\\time.dll", group::TimeProviders, "C:\\kv\\time.dll"},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager\\AppCertDlls", L"kvcert", REG_SZ,
       L"C:\\kv\\cert.dll", group::AppCertDlls, "C:\\kv\\cert.dll"},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", L"BootExecute", REG_MULTI_SZ,
       std::wstring(L"autocheck autochk *\0kvboot /x\0\0", 32), group::BootExecute, "kvboot /x"},
      {HKEY_LOCAL_MACHINE,
       L"System\\CurrentControlSet\\Services\\WinSock2\\Parameters\\NameSpace_Catalog5\\Catalog_Entries64\\"
       L"000000009901",
       L"LibraryPath", REG_SZ, L"C:\\kv\\nsp.dll", group::WinsockProviders, "C:\\kv\\nsp.dll", true},
  };
  return places;
}

// Gives type and raw bytes as one comparable string, so a changed type shows up as well as changed
// data. The REG_SZ "kvmon.dll" becomes "1:" followed by 20 bytes of UTF-16 with its NUL. A missing
// key and a missing value give two different texts.
std::string Stored(HKEY root, const wchar_t* key, const wchar_t* name) {
  HKEY handle = nullptr;
  // The 64-bit view is asked for explicitly, so the path with Wow6432Node means the same key
  // whatever the bitness of the test program.
  if (RegOpenKeyExW(root, key, 0, KEY_READ | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS) return "<no key>";
  DWORD type = 0, size = 0;
  std::string bytes = "<none>";
  // The first query fetches only type and size; the second fills a buffer of that size. An empty
  // value still yields its type and a colon, which keeps it apart from a missing one.
  if (RegQueryValueExW(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    bytes.assign(size, '\0');
    RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
    bytes = std::to_string(type) + ":" + bytes;
  }
  RegCloseKey(handle);
  return bytes;
}

// The caller must hold the returned vector for as long as the places are to stay planted, since
// the cleanup hangs on its elements.
std::vector<OwnedRegValue> PlantAll() {
  std::vector<OwnedRegValue> owned;
  for (const PlantedPlace& place : Places()) {
    // A multi-string already counts its NULs in size(), while a plain string needs one more unit
    // for its terminator: "kvmon.dll" is 9 units, so 10 units or 20 bytes are written.
    const size_t units = place.type == REG_MULTI_SZ ? place.data.size() : place.data.size() + 1;
    owned.emplace_back(place.root, place.key, place.name, place.type, place.data.c_str(),
                       static_cast<DWORD>(units * sizeof(wchar_t)));
  }
  return owned;
}

// Starts from an empty table each time, so two calls give two independent snapshots that can be
// compared.
AutostartTable Scan(const Platform& platform, AutostartPaths& paths) {
  AutostartTable entries;
  ScanAutostart(platform, paths, entries, nullptr);
  return entries;
}

// Matches on group and value together, since the same text could turn up in another group. The
// first match wins, and -1 means the scan did not list the place.
int Find(const AutostartTable& entries, const PlantedPlace& place) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const TAutostartEntry& e = entries[i];
    if (e.Group == place.group && e.Value.View() == place.listed) return static_cast<int>(i);
  }
  return -1;
}

TEST(SystemPluginsOnWindows, EveryPlacePlantedIsListedReportedAndComesBackByteForByte) {
  Win32Platform machine;
  const Platform platform = machine.Get();
  TempFolder app;
  AutostartPaths paths;
  paths.AppPath = app.Path() + "\\";
  // Must be taken before planting: the comparison below reports only what this snapshot lacks.
  const AutostartTable before = Scan(platform, paths);
  std::vector<OwnedRegValue> owned = PlantAll();
  AutostartTable table = Scan(platform, paths);
  const AlertEntries alert = CompareWithSnapshot(table, before);

  std::vector<std::string> lines(240, "x");
  lines[229] = "needed to start";
  const LanguageStrings language(std::move(lines));
  fake::ScriptedPrompts prompts;
  InactiveList inactive;
  // The list is loaded from the temporary folder, so the test neither reads nor changes the
  // inactive list of an installed copy.
  ASSERT_TRUE(inactive.Load(platform.files, paths.AppPath, table));
  const EntryStateContext context{platform, paths, language, prompts, {}};
  for (const PlantedPlace& place : Places()) {
    SCOPED_TRACE(place.listed);
    const std::string planted = Stored(place.root, place.key, place.name);
    // Looked up anew for each place, because the earlier rounds have already changed the table.
    // Within a round the same index serves for switching off and on again.
    const int at = Find(table, place);
    ASSERT_GE(at, 0);
    EXPECT_FALSE(table[static_cast<size_t>(at)].FileName.View().empty());
    bool reported = false;
    // The alert was computed before any switching, so its copies are compared by content with the
    // current row and not by index.
    for (const TAutostartEntry& added : alert.added) reported |= SameEntry(added, table[static_cast<size_t>(at)]);
    EXPECT_TRUE(reported);
    if (place.refused) {
      // A refusal must also leave the registry alone; the result code by itself would not show a
      // write made before refusing.
      EXPECT_EQ(SetEntryActive(context, table, inactive, static_cast<size_t>(at), false), SetActiveResult::Refused);
      EXPECT_EQ(Stored(place.root, place.key, place.name), planted);
      continue;
    }
    ASSERT_EQ(SetEntryActive(context, table, inactive, static_cast<size_t>(at), false), SetActiveResult::Done);
    // Proves that the entry really left its place. Without this check, a switch that did nothing
    // in both directions would pass the byte comparison that follows.
    EXPECT_NE(Stored(place.root, place.key, place.name), planted);
    ASSERT_EQ(SetEntryActive(context, table, inactive, static_cast<size_t>(at), true), SetActiveResult::Done);
    EXPECT_EQ(Stored(place.root, place.key, place.name), planted);
  }
}

// The cost of groups 19 to 26 in one scan, on this prefix with the places planted.
TEST(SystemPluginsOnWindows, TheGroupsCostOfOneScan) {
  Win32Platform machine;
  const Platform platform = machine.Get();
  std::vector<OwnedRegValue> owned = PlantAll();
  AutostartPaths paths;
  ReadSystemDirs(platform.system, paths);
  AutostartTable entries;
  // One scan object and one table serve all groups and rounds, so the entry count printed at the
  // end belongs to all the rounds together, not to one scan.
  places::Scan scan(platform, paths, entries);
  using Group = void (*)(places::Scan&);
  static constexpr std::pair<const char*, Group> kGroups[] = {
      {"19 logon", places::ScanLogonExtensions}, {"20 LSA", places::ScanLsaPackages},
      {"21 print", places::ScanPrintMonitors},   {"22 netsh", places::ScanNetshHelpers},
      {"23 time", places::ScanTimeProviders},    {"24 AppCertDlls", places::ScanAppCertDlls},
      {"25 BootExecute", places::ScanBootExecute}, {"26 Winsock", places::ScanWinsockProviders}};
  constexpr int kRounds = 20;
  double total = 0;
  for (const auto& [name, scanGroup] : kGroups) {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) scanGroup(scan);
    // The mean of the rounds: 50 ms for 20 rounds is reported as 2.50 ms. The total adds up these
    // means, so it stands for one pass over the eight groups.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRounds;
    total += ms;
    std::printf("group %s: %.2f ms\n", name, ms);
  }
  std::printf("groups 19 to 26: %.2f ms per scan, %zu entries in %d rounds\n", total, entries.size(), kRounds);
  // The times are only printed, never judged, as they depend on the machine. The one check guards
  // against timing scans that found nothing.
  EXPECT_FALSE(entries.empty());
}

}  // namespace
}  // namespace kv::win
