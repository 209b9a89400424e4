// Groups 14 to 17 against the real registry, service manager and file system:
// a test service's DLL and failure command, a driver, and a hidden task planted
// in the task cache and as a task file; listed, switched off and on byte for
// byte, reported by the guard's comparison, and a hidden task deleted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <zlib.h>

#include "core/entry_ops.h"
#include "core/inactive_list.h"
#include "core/language.h"
#include "core/paths.h"
#include "core/places/task_cache.h"
#include "core/scanner.h"
#include "core/surveillance.h"
#include "core/text.h"
#include "tests/fakes/scripted_prompts.h"
#include "win32/platform.h"
#include "win32/strconv.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::OwnedService;
using wintest::TempFolder;

// Relative to HKEY_LOCAL_MACHINE. The tests append the service name directly, so the trailing
// backslash has to stay.
const std::wstring kServicesKey = L"SYSTEM\\CurrentControlSet\\Services\\";

// Standard CRC-32 from zlib with the usual start value 0. The tests compare it with an entry's
// Checksum, so both sides must cover the whole file content and nothing else.
uint32_t Crc(std::string_view bytes) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A registry value exactly as stored. The defaulted comparison covers the type as well as the
// bytes, so a REG_EXPAND_SZ that came back as REG_SZ with the same text would count as different.
struct Stored {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
  bool operator==(const Stored&) const = default;
};

// Asks for the size first, then reads into a buffer of that size. RRF_NOEXPAND keeps text such as
// %KELVANE_TEST_DIR% unexpanded, without which the byte comparison would see the expanded path. A
// missing value gives false, which the tests use to show that it is gone.
bool ReadStored(const std::wstring& key, const std::wstring& name, Stored& stored) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &stored.type, nullptr,
                   &size) != ERROR_SUCCESS) {
    return false;
  }
  stored.bytes.resize(size);
  return RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &stored.type,
                      stored.bytes.data(), &size) == ERROR_SUCCESS;
}

// Creates the key if it is missing and writes in the 64-bit registry view. The ASSERT needs a
// function returning void and leaves just this helper, so a caller goes on after a failure here
// and stops at its own checks.
void SetValue(const std::wstring& key, const std::wstring& name, DWORD type, const void* data, size_t size) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                            &handle, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(handle, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}
// Registry strings are stored with their terminating null, hence size + 1: "-r" takes (2 + 1) * 2
// = 6 bytes.
void SetText(const std::wstring& key, const std::wstring& name, DWORD type, const std::wstring& text) {
  SetValue(key, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

// A key of HKLM the test made, deleted with its subkeys at the end.
struct OwnedMachineKey {
  std::wstring path;
  // The tree goes first because RegDeleteKeyExW refuses a key that still has subkeys. Results are
  // ignored on purpose of the tests that let DeleteEntry remove the key beforehand: finding
  // nothing here is fine.
  ~OwnedMachineKey() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
  }
};

// Returns the first entry whose group and value name match and whose key path ends in keyPathEnd;
// an empty keyPathEnd matches every path. The pointer leads into the table, so the table must
// outlive it and must not grow meanwhile.
const TAutostartEntry* Find(const AutostartTable& table, uint8_t group, std::string_view keyPathEnd,
                            std::string_view valueName) {
  for (const TAutostartEntry& e : table) {
    if (e.Group == group && e.KeyPath.View().ends_with(keyPathEnd) && e.ValueName.View() == valueName) return &e;
  }
  return nullptr;
}

// Matches through SameEntry, not by address, because the entry comes from a scan table and the
// alert has its own list.
bool Added(const AlertEntries& alert, const TAutostartEntry& e) {
  for (const TAutostartEntry& added : alert.added) {
    if (SameEntry(added, e)) return true;
  }
  return false;
}

// Shares one application folder, one folder for planted files and one set of scripted answers
// among the helpers of a test. Members are built in the order they stand and outlive the locals of
// the test body, so services and keys made there are cleaned up before the folders go.
class ServicePlacesOnWindows : public ::testing::Test {
 protected:
  // TempFolder gives its path without a final backslash, while AppPath is used here with one.
  ServicePlacesOnWindows() { paths.AppPath = app.Path() + "\\"; }

  // Starts from an empty table on each call, so a result reflects the machine at that moment and
  // not an earlier scan. Keep the result in a variable when Find is used on it, since Find returns
  // a pointer into it.
  AutostartTable Scan() {
    AutostartTable table;
    ScanAutostart(platform, paths, table, nullptr);
    return table;
  }

  // Clears the tick of the entry the scan lists, then ticks it again from a
  // fresh scan and the inactive list as read from its files.
  void SwitchOffAndOn(uint8_t group, std::string_view keyPathEnd, std::string_view valueName,
                      const std::function<void()>& whileOff) {
    // A failed ASSERT in this helper returns from the helper alone; the test that called it
    // carries on with its next line.
    AutostartTable table = Scan();
    const TAutostartEntry* e = Find(table, group, keyPathEnd, valueName);
    ASSERT_NE(e, nullptr);
    InactiveList inactive;
    ASSERT_TRUE(inactive.Load(platform.files, paths.AppPath, table));
    ASSERT_EQ(SetEntryActive(context, table, inactive, static_cast<size_t>(e - table.data()), false),
              SetActiveResult::Done);
    // Runs between the two switches, the one moment when the caller can look at the machine with
    // the entry off.
    whileOff();
    // From here on nothing of the first table or list is reused. A second scan and a list loaded
    // from disk stand for a restarted program, so whatever is needed to switch back on must have
    // been saved to files.
    AutostartTable again = Scan();
    InactiveList reloaded;
    ASSERT_TRUE(reloaded.Load(platform.files, paths.AppPath, again));
    // The table size serves as "not found", which the ASSERT_LT below turns into a failure.
    size_t kept = again.size();
    for (size_t i = 0; i < again.size(); ++i) {
      // Find does not look at Active, so the search is written out here: the entry wanted is the
      // switched-off one, not an active one with the same group, path and name.
      if (again[i].Active == 0 && again[i].Group == group && again[i].ValueName.View() == valueName &&
          again[i].KeyPath.View().ends_with(keyPathEnd)) {
        kept = i;
      }
    }
    ASSERT_LT(kept, again.size()) << "the inactive list holds it";
    ASSERT_EQ(SetEntryActive(context, again, reloaded, kept, true), SetActiveResult::Done);
  }

  // Holds the files of the inactive list, which InactiveList loads from AppPath.
  TempFolder app;
  // Holds the DLLs, drivers and programs the tests plant, apart from the application's own files.
  TempFolder folder;
  // platform is initialised from machine.Get(), so machine has to be declared above it.
  Win32Platform machine;
  const Platform platform = machine.Get();
  AutostartPaths paths;
  // 240 equal dummy texts: the tests count prompts and check results, so no expectation rests on
  // the wording.
  const LanguageStrings language{std::vector<std::string>(240, "x")};
  fake::ScriptedPrompts prompts;  // answers yes
  // Built from the members above it, so it has to come after them.
  const EntryStateContext context{platform, paths, language, prompts, {}};
};

TEST_F(ServicePlacesOnWindows, AServiceDllAndAFailureCommandAreListedSwitchedByteExactAndReported) {
  // Taken before anything is planted. It later serves as the guard's snapshot, against which the
  // DLL and the failure command must show up as added.
  const AutostartTable before = Scan();
  const std::wstring name = Widen(wintest::UniqueName("KelvaneHosted"));
  // The image path names just svchost.exe; the code such a service runs is the DLL given by
  // ServiceDll under its Parameters key, which is what the scan has to find.
  OwnedService service(name, L"Kelvane Hosted Test", SERVICE_WIN32_SHARE_PROCESS, SERVICE_AUTO_START,
                       L"%SystemRoot%\\system32\\svchost.exe -k kelvanetest");
  ASSERT_TRUE(service.Made());
  const std::wstring key = kServicesKey + name;
  // Declared after the service, so it is destroyed first and the Parameters key goes before the
  // service itself is cleaned up.
  OwnedMachineKey parameters{key + L"\\Parameters"};
  // Sets the variable for this process, which is also the one that scans. The registry keeps the
  // unexpanded text, yet FileName is expected to be the real path.
  ASSERT_TRUE(SetEnvironmentVariableW(L"KELVANE_TEST_DIR", Widen(folder.Path()).c_str()));
  ASSERT_TRUE(wintest::WriteBytes(folder.Path() + "\\hosted.dll", "dll bytes"));
  SetText(parameters.path, L"ServiceDll", REG_EXPAND_SZ, L"%KELVANE_TEST_DIR%\\hosted.dll");
  // Quotes and an argument make the two fields differ: FileName must be the bare path of fix.exe,
  // while Value keeps the whole command as stored. The program itself is not created, so no
  // checksum is expected.
  const std::wstring command = L"\"" + Widen(folder.Path()) + L"\\fix.exe\" -r";
  SetText(key, L"FailureCommand", REG_SZ, command);
  // Reset period, reboot message, command, two actions (restart, run a program).
  const DWORD actions[] = {86400, 0, 0, 2, 0, 1, 60000, 3, 60000};
  // Nine DWORDs, so 9 * 4 = 36 bytes. The 2 counts the actions, and the last four numbers are two
  // pairs of action type and delay in milliseconds: 1 and 3, both after 60000.
  SetValue(key, L"FailureActions", REG_BINARY, actions, sizeof actions);

  const AutostartTable after = Scan();
  const std::string keyPath = Narrow(key);
  const TAutostartEntry* dll = Find(after, group::ServiceDlls, keyPath + "\\Parameters", "ServiceDll");
  ASSERT_NE(dll, nullptr);
  EXPECT_EQ(dll->Kind, kRegistryValue);
  EXPECT_EQ(dll->FileName.Str(), folder.Path() + "\\hosted.dll");
  EXPECT_EQ(dll->Checksum, Crc("dll bytes"));
  // The caption comes from the display name of the service that owns the DLL, not from the DLL.
  EXPECT_EQ(dll->Caption.Str(), "Kelvane Hosted Test");
  const TAutostartEntry* failure = Find(after, group::ServiceFailureCommands, keyPath, "FailureCommand");
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->FileName.Str(), folder.Path() + "\\fix.exe");
  EXPECT_EQ(failure->Value.Str(), Narrow(command));
  // The new scan comes first and the older one second; swapped, the planted entries would count as
  // vanished and not as added.
  const AlertEntries alert = CompareWithSnapshot(after, before);
  EXPECT_TRUE(Added(alert, *dll) && Added(alert, *failure)) << "the guard reports both";

  // Both literals become const wchar_t* inside the tuples, which gives the two tuples one type and
  // lets them share a list. Inside the loop, "group" is the number from the tuple and hides the
  // namespace of that name.
  for (const auto& [group, at, valueName] : {std::tuple{group::ServiceDlls, parameters.path, L"ServiceDll"},
                                             std::tuple{group::ServiceFailureCommands, key, L"FailureCommand"}}) {
    SCOPED_TRACE(Narrow(valueName));
    Stored original;
    // Read before the switch, because the value leaves the registry while the entry is off and
    // could not be compared afterwards.
    ASSERT_TRUE(ReadStored(at, valueName, original));
    SwitchOffAndOn(group, Narrow(at), Narrow(valueName), [&] {
      Stored gone;
      EXPECT_FALSE(ReadStored(at, valueName, gone)) << "out of its place while off";
    });
    Stored back;
    ASSERT_TRUE(ReadStored(at, valueName, back));
    // For ServiceDll this also proves that the variable was not expanded on the way: the text must
    // still hold %KELVANE_TEST_DIR% and the type must still be REG_EXPAND_SZ.
    EXPECT_EQ(back, original) << "type and bytes as they were";
  }
}

TEST_F(ServicePlacesOnWindows, ADriverOutsideTheWindowsFolderIsListedAndGetsItsStartTypeBack) {
  const std::wstring name = Widen(wintest::UniqueName("KelvaneDrv"));
  ASSERT_TRUE(wintest::WriteBytes(folder.Path() + "\\kvtest.sys", "driver bytes"));
  OwnedService driver(name, L"Kelvane Test Driver", SERVICE_KERNEL_DRIVER, SERVICE_SYSTEM_START,
                      L"\\??\\" + Widen(folder.Path()) + L"\\kvtest.sys");
  ASSERT_TRUE(driver.Made());
  const AutostartTable table = Scan();
  // Drivers are found by service name alone; the empty path end matches whatever KeyPath holds.
  const TAutostartEntry* e = Find(table, group::Drivers, "", Narrow(name));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Kind, kService);
  EXPECT_EQ(e->FileName.Str(), folder.Path() + "\\kvtest.sys");
  EXPECT_EQ(e->Checksum, Crc("driver bytes"));
  // For a driver this field holds the start type as decimal text: SERVICE_SYSTEM_START is 1.
  EXPECT_EQ(e->RootOrSection.Str(), "1");
  // A driver must appear in its own group and not a second time among the ordinary services.
  EXPECT_EQ(Find(table, group::Services, "", Narrow(name)), nullptr);
  // While off, the registry holds SERVICE_DEMAND_START, which is 3. The 1 expected afterwards
  // therefore has to come from what the inactive list kept, not from the service's current state.
  SwitchOffAndOn(group::Drivers, "", Narrow(name), [&] {
    EXPECT_EQ(wintest::StoredStartType(name), DWORD{SERVICE_DEMAND_START});
  });
  EXPECT_EQ(wintest::StoredStartType(name), DWORD{SERVICE_SYSTEM_START});
}

// Nothing in the Windows folder is left out: a DLL planted in System32 for a
// manual svchost service and a driver planted in System32\drivers are listed
// with their files as Windows loads them and reach the guard's alert; the
// prefix's own services and drivers, listed too, stay the same from scan to scan.
TEST_F(ServicePlacesOnWindows, ADllInSystem32AndADriverInSystem32DriversAreListedAndReported) {
  const AutostartTable before = Scan();
  const std::string system = WithTrailingBackslash(platform.system.SystemFolder());
  // Unique names keep the planted files from colliding with real ones in the system folder.
  const std::string dllName = wintest::UniqueName("kvplanted") + ".dll";
  const std::string driverName = wintest::UniqueName("kvplanted") + ".sys";
  // Both files are declared before the services that name them, so on leaving the test the
  // services are destroyed first and the files last.
  wintest::OwnedFile dllFile(system + dllName, "planted dll");
  // The folder usually exists, and then the call fails harmlessly. If it could not be made,
  // driverFile.Made() is false and the test stops there.
  CreateDirectoryW(Widen(system + "drivers").c_str(), nullptr);
  wintest::OwnedFile driverFile(system + "drivers\\" + driverName, "planted driver");
  ASSERT_TRUE(dllFile.Made() && driverFile.Made());

  const std::wstring name = Widen(wintest::UniqueName("KelvaneInWindows"));
  // Demand start on purpose: a service DLL has to be listed even when Windows would not start the
  // service at boot.
  OwnedService service(name, L"Kelvane In Windows", SERVICE_WIN32_SHARE_PROCESS, SERVICE_DEMAND_START,
                       L"%SystemRoot%\\system32\\svchost.exe -k kelvanetest");
  ASSERT_TRUE(service.Made());
  OwnedMachineKey parameters{kServicesKey + name + L"\\Parameters"};
  SetText(parameters.path, L"ServiceDll", REG_EXPAND_SZ, L"%SystemRoot%\\system32\\" + Widen(dllName));
  const std::wstring driverService = Widen(wintest::UniqueName("KelvaneInDrivers"));
  // A path without drive or variable, as drivers often have it; it counts from the Windows folder,
  // so the expected FileName is the full path in System32\drivers.
  OwnedService driver(driverService, L"Kelvane In Drivers", SERVICE_KERNEL_DRIVER, SERVICE_SYSTEM_START,
                      L"System32\\drivers\\" + Widen(driverName));
  ASSERT_TRUE(driver.Made());

  const AutostartTable after = Scan();
  const TAutostartEntry* dll = Find(after, group::ServiceDlls, Narrow(parameters.path), "ServiceDll");
  ASSERT_NE(dll, nullptr) << "a manual service's DLL in System32";
  // Compared without case, because the registry text says "system32" and the system folder may be
  // spelled differently.
  EXPECT_TRUE(EqualsNoCaseAscii(dll->FileName.View(), system + dllName)) << dll->FileName.Str();
  EXPECT_EQ(dll->Checksum, Crc("planted dll"));
  const TAutostartEntry* sys = Find(after, group::Drivers, "", Narrow(driverService));
  ASSERT_NE(sys, nullptr) << "a driver in System32\\drivers";
  EXPECT_TRUE(EqualsNoCaseAscii(sys->FileName.View(), system + "drivers\\" + driverName)) << sys->FileName.Str();
  EXPECT_EQ(sys->Checksum, Crc("planted driver"));
  const AlertEntries alert = CompareWithSnapshot(after, before);
  EXPECT_TRUE(Added(alert, *dll) && Added(alert, *sys)) << "the guard reports both";

  // Wine's own services and drivers were there all along: no alert of them.
  const AutostartTable again = Scan();
  // The scan that already holds the planted entries is now the snapshot. Nothing has changed
  // since, so an added or vanished service entry means that two scans describe the same service
  // differently.
  const AlertEntries quiet = CompareWithSnapshot(again, after);
  // Relies on the group numbers from Services to Drivers being one unbroken range. Changes in
  // other groups are left out, as they say nothing about services.
  const auto serviceGroup = [](const TAutostartEntry& e) {
    return e.Group >= group::Services && e.Group <= group::Drivers;
  };
  size_t listed = 0;
  for (const TAutostartEntry& e : again) listed += serviceGroup(e) ? 1 : 0;
  // The planted DLL and driver may account for two entries, so more than 2 requires others besides
  // them.
  EXPECT_GT(listed, 2u) << "the prefix's own services are listed too";
  for (const TAutostartEntry& e : quiet.added) {
    if (serviceGroup(e)) ADD_FAILURE() << "added: " << e.Caption.Str() << " " << e.FileName.Str();
  }
  for (const TAutostartEntry& e : quiet.vanished) {
    if (serviceGroup(e)) ADD_FAILURE() << "vanished: " << e.Caption.Str() << " " << e.FileName.Str();
  }
}

// Puts a zero byte after each character, giving UTF-16LE for ASCII input only: "-q" becomes 2D 00
// 71 00. The braces matter: with parentheses, std::string(c, '\0') would mean c zero bytes.
std::string Utf16(std::string_view ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}
// Writes a four-byte little-endian length in bytes, then the text. "Author" gives 0C 00 00 00 and
// 12 bytes; empty text gives just four zeros. Only the two low bytes are filled in, so the text
// must stay below 32768 characters.
std::string Str(std::string_view ascii) {
  const auto size = static_cast<uint32_t>(ascii.size() * 2);
  return std::string{static_cast<char>(size & 0xFF), static_cast<char>(size >> 8), 0, 0} + Utf16(ascii);
}

TEST_F(ServicePlacesOnWindows, AHiddenTaskInTheCacheAndATaskFileAreListedReportedAndDeleted) {
  const AutostartTable before = Scan();
  const std::string task = wintest::UniqueName("KelvaneHidden");
  const std::string id = "{" + wintest::UniqueName("KELVANE") + "}";
  const std::wstring cache = Widen(std::string(places::kTaskCacheKey));
  // The two cache keys refer to each other: Tree is keyed by the task's name and holds its Id,
  // Tasks is keyed by that id and holds the Path. The test needs both to describe one task.
  OwnedMachineKey tree{cache + L"\\Tree\\" + Widen(task)};
  OwnedMachineKey tasks{cache + L"\\Tasks\\" + Widen(id)};
  // A Tree entry without its security descriptor, its Tasks entry with the actions.
  SetText(tree.path, L"Id", REG_SZ, Widen(id));
  SetText(tasks.path, L"Path", REG_SZ, L"\\" + Widen(task));
  const std::string program = folder.Path() + "\\hidden.exe";
  ASSERT_TRUE(wintest::WriteBytes(program, "hidden program"));
  // The explicit length 2 keeps zero bytes that a conversion from a plain literal would stop at.
  // Of the five texts, the third and fourth, program and "-q", are the ones expected back in
  // Value.
  const std::string blob = std::string("\x03\x00", 2) + Str("Author") + std::string("\x66\x66", 2) + Str("") +
                           Str(program) + Str("-q") + Str("") + std::string("\x00\x00", 2);
  SetValue(tasks.path, L"Actions", REG_BINARY, blob.data(), blob.size());
  // A task file the cache lacks.
  const std::string fileTask = wintest::UniqueName("KelvaneFile");
  // Asks the program's own function where the file of a task path belongs, so the test plants it
  // exactly where the scan looks.
  const std::string taskFile = places::TaskFileOf(platform.system.SystemFolder(), "\\" + fileTask);
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><Task><Actions><Exec><Command>" + program +
                          "</Command></Exec></Actions></Task>";
  CreateDirectoryW(Widen(std::string(FolderOf(taskFile))).c_str(), nullptr);  // Wine makes it only when a task is registered
  // FF FE is the UTF-16LE byte order mark and agrees with the encoding named in the XML. Utf16
  // handles ASCII only, so the temporary folder's path must be ASCII too.
  wintest::OwnedFile file(taskFile, "\xFF\xFE" + Utf16(xml));
  ASSERT_TRUE(file.Made()) << taskFile;

  AutostartTable after = Scan();
  // The value name is "1" for these tasks, which have one action. The tasks in the tests below
  // have no Actions value and are found under an empty name.
  const TAutostartEntry* cached = Find(after, group::HiddenTasks, "\\" + task, "1");
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->Kind, kHiddenTask);
  EXPECT_EQ(cached->RootOrSection.Str(), id);
  EXPECT_EQ(cached->Value.Str(), program + " -q");
  EXPECT_EQ(cached->FileName.Str(), program);
  EXPECT_EQ(cached->Checksum, Crc("hidden program"));
  const TAutostartEntry* loose = Find(after, group::HiddenTasks, "\\" + fileTask, "1");
  ASSERT_NE(loose, nullptr);
  // Both tasks are in one group, but the kind differs: this one exists as a file alone, so
  // deleting it means removing a file, while the cached one means removing registry keys.
  EXPECT_EQ(loose->Kind, kTaskFile);
  EXPECT_EQ(loose->FileName.Str(), program);
  const AlertEntries alert = CompareWithSnapshot(after, before);
  EXPECT_TRUE(Added(alert, *cached) && Added(alert, *loose)) << "the guard reports both";

  // No switch: the check mark changes nothing.
  InactiveList inactive;
  ASSERT_TRUE(inactive.Load(platform.files, paths.AppPath, after));
  EXPECT_EQ(SetEntryActive(context, after, inactive, static_cast<size_t>(cached - after.data()), false),
            SetActiveResult::Failed);

  const DeleteContext deleting{platform, paths, language, prompts};
  EXPECT_EQ(DeleteEntry(deleting, *cached, false), DeleteResult::Deleted);
  EXPECT_EQ(DeleteEntry(deleting, *loose, false), DeleteResult::Deleted);
  // One confirmation for each of the two deletions; the scripted prompts answer yes.
  EXPECT_EQ(prompts.Texts(fake::ScriptedPrompts::Kind::Confirm).size(), 2u) << "asked first";
  HKEY gone = nullptr;
  // Both halves of the cache entry must be gone, Tree and Tasks, or a remnant of the task would
  // stay behind.
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, tree.path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &gone), ERROR_SUCCESS);
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, tasks.path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &gone), ERROR_SUCCESS);
  EXPECT_EQ(GetFileAttributesW(Widen(taskFile).c_str()), INVALID_FILE_ATTRIBUTES);
  // A fresh scan shows that the entries are gone from the machine and not just from the table.
  const AutostartTable cleaned = Scan();
  EXPECT_EQ(Find(cleaned, group::HiddenTasks, "\\" + task, "1"), nullptr);
  EXPECT_EQ(Find(cleaned, group::HiddenTasks, "\\" + fileTask, "1"), nullptr);
}

// The file functions read "Name." and "Name " as "Name": a hidden task at such
// a path would have its Delete remove another task's file. It is refused whole.
TEST_F(ServicePlacesOnWindows, AHiddenTaskWhosePathEndsInADotOrASpaceIsRefusedAndTheOtherTasksFileStays) {
  const std::string victim = wintest::UniqueName("KelvaneVictim");
  const std::string victimFile = places::TaskFileOf(platform.system.SystemFolder(), "\\" + victim);
  CreateDirectoryW(Widen(std::string(FolderOf(victimFile))).c_str(), nullptr);
  wintest::OwnedFile file(victimFile, "another task's file");
  ASSERT_TRUE(file.Made()) << victimFile;
  const std::wstring cache = Widen(std::string(places::kTaskCacheKey));
  // The last suffix mixes both characters, so a check that strips one kind of ending a single time
  // is not enough.
  for (const std::string suffix : {".", " ", ". ."}) {
    SCOPED_TRACE("[" + suffix + "]");
    // A precondition of the test: if the suffixed path did not open the victim's file, the refusal
    // below would prove nothing, so the test stops here.
    ASSERT_NE(GetFileAttributesW(Widen(victimFile + suffix).c_str()), INVALID_FILE_ATTRIBUTES)
        << "this system reads the name without its ending, as Windows does";
    const std::string task = "\\" + victim + suffix;
    const std::string id = "{" + wintest::UniqueName("KELVANE") + "}";
    // task already begins with a backslash, so none follows Tree here. Both keys are destroyed at
    // the end of each round, before the next suffix is planted.
    OwnedMachineKey tree{cache + L"\\Tree" + Widen(task)};
    OwnedMachineKey tasks{cache + L"\\Tasks\\" + Widen(id)};
    SetText(tree.path, L"Id", REG_SZ, Widen(id));
    SetText(tasks.path, L"Path", REG_SZ, Widen(task));
    const AutostartTable table = Scan();
    const TAutostartEntry* hidden = Find(table, group::HiddenTasks, task, "");
    ASSERT_NE(hidden, nullptr);
    // Registry key names keep a trailing dot or space, unlike file names. The entry must carry the
    // ending unchanged, because the refusal has to recognise it.
    ASSERT_EQ(hidden->KeyPath.Str(), task);

    const DeleteContext deleting{platform, paths, language, prompts};
    EXPECT_EQ(DeleteEntry(deleting, *hidden, false), DeleteResult::Failed);
    EXPECT_EQ(prompts.Texts(fake::ScriptedPrompts::Kind::Inform).size(), 1u) << "the user is told";
    // prompts lives as long as the test, so without clearing it the second round would count two
    // messages instead of one.
    prompts.shown.clear();
    EXPECT_NE(GetFileAttributesW(Widen(victimFile).c_str()), INVALID_FILE_ATTRIBUTES) << "the other task's file stays";
    HKEY kept = nullptr;
    // Refused whole means that the cache key stays as well; removing it while keeping the file
    // would be half a deletion.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, tree.path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &kept), ERROR_SUCCESS);
    if (kept) RegCloseKey(kept);
  }
}

// A short (8.3) name opens the file of the long name it stands for: a hidden
// task named by another task's short name is refused whole too.
TEST_F(ServicePlacesOnWindows, AHiddenTaskNamedByAnotherTasksShortNameIsRefused) {
  // Much longer than eight characters, so a volume that makes short names has to give it one that
  // differs from the long name.
  const std::string victim = wintest::UniqueName("KelvaneVictimWithALongName");
  const std::string victimFile = places::TaskFileOf(platform.system.SystemFolder(), "\\" + victim);
  CreateDirectoryW(Widen(std::string(FolderOf(victimFile))).c_str(), nullptr);
  wintest::OwnedFile file(victimFile, "another task's file");
  ASSERT_TRUE(file.Made()) << victimFile;
  wchar_t shortPath[MAX_PATH] = {};
  // Returns 0 on failure and the needed size when the buffer is too small. Both cases become an
  // empty name below, which skips the test.
  const DWORD length = GetShortPathNameW(Widen(victimFile).c_str(), shortPath, MAX_PATH);
  const std::string shortName(FileNameOf(Narrow(std::wstring(shortPath, length < MAX_PATH ? length : 0))));
  // A volume without short names returns the long name again, so equality with the victim also
  // means there is nothing to test.
  if (shortName.empty() || EqualsNoCaseAscii(shortName, victim)) GTEST_SKIP() << "this volume gives no short names";

  const std::string task = "\\" + shortName;
  const std::string id = "{" + wintest::UniqueName("KELVANE") + "}";
  const std::wstring cache = Widen(std::string(places::kTaskCacheKey));
  OwnedMachineKey tree{cache + L"\\Tree" + Widen(task)};
  OwnedMachineKey tasks{cache + L"\\Tasks\\" + Widen(id)};
  SetText(tree.path, L"Id", REG_SZ, Widen(id));
  SetText(tasks.path, L"Path", REG_SZ, Widen(task));
  const AutostartTable table = Scan();
  const TAutostartEntry* hidden = Find(table, group::HiddenTasks, task, "");
  ASSERT_NE(hidden, nullptr) << task;

  const DeleteContext deleting{platform, paths, language, prompts};
  // The short name has no trailing dot or space, so the rule of the test above cannot catch it.
  // The refusal must come from noticing that the name opens a file with another name.
  EXPECT_EQ(DeleteEntry(deleting, *hidden, false), DeleteResult::Failed) << task;
  EXPECT_NE(GetFileAttributesW(Widen(victimFile).c_str()), INVALID_FILE_ATTRIBUTES) << "the other task's file stays";
  HKEY kept = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, tree.path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &kept), ERROR_SUCCESS);
  if (kept) RegCloseKey(kept);
}

}  // namespace
}  // namespace kv::win
