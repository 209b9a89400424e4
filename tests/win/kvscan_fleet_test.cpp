// kvscan for collection engines: every user's places from their hive files,
// stable ids, and the comparison with a baseline, as separate processes.
#include <gtest/gtest.h>

#include <string>
#include <optional>
#include <utility>
#include <vector>

#include <shlobj.h>

#include "kvscan_output.h"
#include "win32/strconv.h"
#include "win32/user_hives.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::OwnedRegValue;
using wintest::ProcessResult;
using wintest::RunProcess;
using wintest::TempFolder;
using wintest::WriteBytes;

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// Copies the matching objects in their original order. A missing field reads as "<absent>", so
// searching for "" finds only objects that have the field with an empty value.
std::vector<JsonObject> WithField(const std::vector<JsonObject>& objects, std::string_view key,
                                  std::string_view value) {
  std::vector<JsonObject> found;
  for (const JsonObject& object : objects)
    if (Field(object, key) == value) found.push_back(object);
  return found;
}

// A profile of ProfileList for the test, removed at the end.
class OwnedProfile {
 public:
  // A failed key creation is not reported here; the test notices it when the profile is missing
  // from kvscan's output. KEY_WOW64_64KEY picks the 64-bit view whatever the bitness of the test,
  // and the destructor must name the same view to find the key.
  OwnedProfile(std::wstring sid, const std::string& folder) : sid_(std::move(sid)) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kProfileList) + L"\\" + sid_).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    const std::wstring path = Widen(folder);
    // The size is in bytes and includes the terminating null, as the registry expects for string
    // types.
    RegSetValueExW(key, L"ProfileImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  ~OwnedProfile() {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kProfileList) + L"\\" + sid_).c_str(), KEY_WOW64_64KEY, 0);
  }
  // A copy would delete the same key a second time, perhaps while the other object still needs it.
  OwnedProfile(const OwnedProfile&) = delete;
  OwnedProfile& operator=(const OwnedProfile&) = delete;

 private:
  std::wstring sid_;
};

// The assertion leaves only this function, not its caller. The test that started it must look for
// fatal failures, as ASSERT_NO_FATAL_FAILURE does around SaveHive.
void SetText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(opened);
}

bool EnableBackupPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // AdjustTokenPrivileges succeeds even when the account does not hold the privilege and tells so
  // only through GetLastError. That is read at once, before CloseHandle can change it.
  const bool ok = LookupPrivilegeValueW(nullptr, SE_BACKUP_NAME, &privileges.Privileges[0].Luid) &&
                  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                  GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return ok;
}

// A user's hive file as the system saves one: a key filled by the test, saved with RegSaveKeyW.
void SaveHive(const std::string& file, const std::string& startupFolder, const std::wstring& runName) {
  wintest::TestKey source;
  ASSERT_NE(source.Get(), nullptr);
  SetText(source.Get(), kRunKey, runName, L"C:\\fleet\\tool.exe /quiet");
  SetText(source.Get(), L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", L"Startup",
          Widen(startupFolder));
  // RegSaveKeyW requires the backup privilege to be enabled in the caller's token. It stays
  // enabled for the rest of the process.
  ASSERT_TRUE(EnableBackupPrivilege());
  // The file must not exist yet: RegSaveKeyW does not write over one.
  ASSERT_EQ(RegSaveKeyW(source.Get(), Widen(file).c_str(), nullptr), ERROR_SUCCESS);
}

// A loaded hive appears as a subkey of HKEY_USERS, so being able to open that name shows it is
// still loaded.
bool HiveLoadedUnderUsers(const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_USERS, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(KvscanAllUsers, ReadsASecondUsersHiveFileWithItsRunValuesAndStartupFolder) {
  TempFolder scratch;
  const std::string profile = scratch / "fleetuser";
  const std::string startup = profile + "\\Start Menu\\Programs\\Startup";
  ASSERT_TRUE(CreateDirectoryW(Widen(profile).c_str(), nullptr));
  // Makes all the levels below the profile in one call, which CreateDirectoryW cannot do.
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, Widen(startup).c_str(), nullptr), ERROR_SUCCESS);
  ASSERT_TRUE(WriteBytes(startup + "\\fleet.bat", "@echo fleet\r\n"));
  ASSERT_NO_FATAL_FAILURE(SaveHive(profile + "\\NTUSER.DAT", startup, L"KvFleetRun"));
  // The process id as the last part keeps the made-up SID different between test processes running
  // at once.
  const std::string sid = "S-1-5-21-1111-2222-3333-" + std::to_string(GetCurrentProcessId());
  OwnedProfile owned(Widen(sid), profile);

  const ProcessResult run = RunProcess(KvscanPath(), {"--all-users", "--hash"}, scratch.Path());
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  const std::vector<JsonObject> all = ParseAll(run.out);
  const std::vector<JsonObject> mine = WithField(all, "user.id", sid);
  // One object for the Run value and one for fleet.bat. The order matters below: the registry
  // entry comes before the startup file.
  ASSERT_EQ(mine.size(), 2u) << run.out;
  const JsonObject& runValue = mine[0];
  EXPECT_EQ(Field(runValue, "ValueName"), "KvFleetRun");
  EXPECT_EQ(Field(runValue, "Value"), "C:\\fleet\\tool.exe /quiet");
  // Decimal for 0x80000001, HKEY_CURRENT_USER: the entry counts as the user's own, although
  // registry.path shows it under HKU with the SID.
  EXPECT_EQ(Field(runValue, "RootOrSection"), "2147483649");
  EXPECT_EQ(Field(runValue, "registry.path"),
            "HKU\\" + sid + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\KvFleetRun");
  EXPECT_EQ(Field(runValue, "user.name"), "fleetuser") << "no account: the profile folder's name";
  // The path alone, without the "/quiet" that Value keeps.
  EXPECT_EQ(Field(runValue, "file.path"), "C:\\fleet\\tool.exe");
  const JsonObject& file = mine[1];
  EXPECT_EQ(Field(file, "Group"), "5");
  EXPECT_EQ(Field(file, "file.path"), startup + "\\fleet.bat");
  // SHA-256 has 32 bytes, written as 64 hex digits. The same digest must appear under both field
  // names.
  EXPECT_EQ(Field(file, "sha256").size(), 64u);
  EXPECT_EQ(Field(file, "sha256"), Field(file, "file.hash.sha256"));

  // The machine's places once, without a user; the loaded hive unloaded again.
  for (const JsonObject& object : all) {
    if (Field(object, "RootOrSection") == "2147483650") {
      EXPECT_EQ(Field(object, "user.id"), "") << Field(object, "id");
    }
  }
  EXPECT_FALSE(HiveLoadedUnderUsers(ScanHiveName(sid)));
}

TEST(KvscanAllUsers, AProfileThatCannotBeReadIsReportedAndTheRestListed) {
  TempFolder scratch;
  const std::string broken = scratch / "broken";
  ASSERT_TRUE(CreateDirectoryW(Widen(broken).c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(broken + "\\NTUSER.DAT", "this is no hive"));
  const std::string sid = "S-1-5-21-4444-5555-6666-" + std::to_string(GetCurrentProcessId());
  OwnedProfile owned(Widen(sid), broken);
  // A machine entry beside the broken profile, to show that the scan goes on after the failure and
  // still prints what it can read.
  OwnedRegValue machine = OwnedRegValue::Text(HKEY_LOCAL_MACHINE, kRunKey, L"KvFleetMachine", L"C:\\m.exe");

  const ProcessResult run = RunProcess(KvscanPath(), {"--all-users"}, scratch.Path());
  EXPECT_EQ(run.exitCode, 4u);
  // The message must name the profile by its SID, so that the failed one can be told from others.
  EXPECT_NE(run.err.find("kvscan: profile " + sid), std::string::npos) << run.err;
  EXPECT_EQ(WithField(ParseAll(run.out), "ValueName", "KvFleetMachine").size(), 1u);
  EXPECT_FALSE(HiveLoadedUnderUsers(ScanHiveName(sid)));
}

TEST(KvscanCompare, DifferencesAndAnUnreadProfileTogetherExitWithFive) {
  // The statuses are numbers, not bits: 3 differs, 4 a profile unread, 5 both.
  TempFolder scratch;
  const std::string broken = scratch / "broken";
  ASSERT_TRUE(CreateDirectoryW(Widen(broken).c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(broken + "\\NTUSER.DAT", "this is no hive"));
  const std::string sid = "S-1-5-21-7777-8888-9999-" + std::to_string(GetCurrentProcessId());
  OwnedProfile owned(Widen(sid), broken);
  const std::string baseline = scratch / "baseline.kvb";

  // The baseline is saved even though one profile cannot be read; the status 4 reports the gap,
  // and the comparison below relies on the file.
  const ProcessResult saved = RunProcess(KvscanPath(), {"--all-users", "--save-baseline", baseline}, scratch.Path());
  EXPECT_EQ(saved.exitCode, 4u) << saved.err;
  const ProcessResult same = RunProcess(KvscanPath(), {"--all-users", "--compare", baseline}, scratch.Path());
  EXPECT_EQ(same.exitCode, 4u) << same.out;
  // The unread profile shows in the status alone: it must not appear as a difference.
  EXPECT_EQ(same.out, "");
  ProcessResult differs;
  {
    // The value exists only within this block, just long enough for one run to see it as added.
    OwnedRegValue added = OwnedRegValue::Text(HKEY_LOCAL_MACHINE, kRunKey, L"KvCmpFive", L"C:\\five.exe");
    differs = RunProcess(KvscanPath(), {"--all-users", "--compare", baseline}, scratch.Path());
  }
  // Joining 3 and 4 as bits would give 7; the documented number for both is 5.
  EXPECT_EQ(differs.exitCode, 5u) << differs.err;
  EXPECT_NE(differs.err.find("kvscan: profile " + sid), std::string::npos) << differs.err;
  const std::vector<JsonObject> changes = ParseAll(differs.out);
  ASSERT_EQ(changes.size(), 1u) << differs.out;
  EXPECT_EQ(Field(changes[0], "change"), "added");
  EXPECT_EQ(Field(changes[0], "ValueName"), "KvCmpFive");
  const ProcessResult help = RunProcess(KvscanPath(), {"--help"}, scratch.Path());
  EXPECT_NE(help.out.find("5 both 3 and 4"), std::string::npos) << help.out;
}

TEST(KvscanIds, StayAcrossRunsAndChangeWithThePlace) {
  TempFolder scratch;
  // Runs kvscan anew and returns the id of the only entry with this name. With none or several it
  // returns a marker such as "<0>" or "<2>", which cannot pass the length check of 16 below.
  auto idOf = [&](std::string_view name) {
    const ProcessResult run = RunProcess(KvscanPath(), {}, scratch.Path());
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<JsonObject> found = WithField(ParseAll(run.out), "ValueName", name);
    return found.size() == 1 ? Field(found[0], "id") : std::string("<" + std::to_string(found.size()) + ">");
  };
  std::string first, second, changedData, otherPlace;
  {
    // Each value lives in its own block, so that just one KvIdTool exists whenever idOf runs.
    OwnedRegValue value = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvIdTool", L"C:\\a.exe");
    first = idOf("KvIdTool");
    second = idOf("KvIdTool");
  }
  {
    // Same key and name with another command: the id must not move.
    OwnedRegValue value = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvIdTool", L"C:\\b.exe /x");
    changedData = idOf("KvIdTool");
  }
  {
    // Same name and command under another root: the id must differ.
    OwnedRegValue value = OwnedRegValue::Text(HKEY_LOCAL_MACHINE, kRunKey, L"KvIdTool", L"C:\\a.exe");
    otherPlace = idOf("KvIdTool");
  }
  EXPECT_EQ(first.size(), 16u) << first;
  EXPECT_EQ(second, first);
  EXPECT_EQ(changedData, first) << "the command is data, not the place";
  EXPECT_NE(otherPlace, first);
}

TEST(KvscanCompare, FindsOneAddedOneRemovedOneChangedAndNothingElse) {
  TempFolder scratch;
  const std::string baseline = scratch / "baseline.kvb";
  std::vector<JsonObject> changes;
  ProcessResult compared;
  {
    OwnedRegValue kept = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvCmpKept", L"C:\\kept.exe");
    OwnedRegValue changed = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvCmpChanged", L"C:\\old.exe");
    // Optional, so that the value can be taken away in the middle of the block while the others
    // stay.
    std::optional<OwnedRegValue> removed =
        OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvCmpRemoved", L"C:\\removed.exe");
    const ProcessResult saved = RunProcess(KvscanPath(), {"--save-baseline", baseline}, scratch.Path());
    ASSERT_EQ(saved.exitCode, 0u) << saved.err;
    EXPECT_EQ(saved.out, "");

    // The control run: with nothing changed there must be no output and status 0, or the three
    // differences below would prove little.
    const ProcessResult same = RunProcess(KvscanPath(), {"--compare", baseline}, scratch.Path());
    EXPECT_EQ(same.exitCode, 0u) << same.err;
    EXPECT_EQ(same.out, "");

    removed.reset();
    // Written under the same name while the first owner is still alive, so the baseline has
    // old.exe and the next scan finds new.exe.
    OwnedRegValue changedNow = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvCmpChanged", L"C:\\new.exe");
    OwnedRegValue added = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvCmpAdded", L"C:\\added.exe");
    compared = RunProcess(KvscanPath(), {"--compare", baseline}, scratch.Path());
    // The output is parsed here but judged after the block, once the test's values are out of the
    // registry.
    changes = ParseAll(compared.out);
  }
  EXPECT_EQ(compared.exitCode, 3u) << compared.err;
  ASSERT_EQ(changes.size(), 3u) << compared.out;
  std::vector<std::string> seen;
  for (const JsonObject& change : changes) seen.push_back(Field(change, "change") + " " + Field(change, "ValueName"));
  // Scan order (Wine lists values by name), then what is gone.
  EXPECT_EQ(seen, (std::vector<std::string>{"added KvCmpAdded", "changed KvCmpChanged", "removed KvCmpRemoved"}));
  EXPECT_EQ(Field(changes[1], "Value"), "C:\\new.exe");
  EXPECT_EQ(Field(changes[1], "old.Value"), "C:\\old.exe");
  // Only fields that differ get an "old." partner. The command changed and the caption did not.
  EXPECT_EQ(Field(changes[1], "old.Caption"), "<absent>");

  // A damaged baseline or one of another format is refused with its reason.
  std::string text = wintest::ReadBytes(baseline);
  // Keeps the first half of a valid baseline, so it starts correctly and then breaks off.
  ASSERT_TRUE(WriteBytes(scratch / "cut.kvb", text.substr(0, text.size() / 2)));
  // A first line with format number 9 and program version 7.00; the refusal must repeat both.
  ASSERT_TRUE(WriteBytes(scratch / "other.kvb", "KVSCAN-BASELINE\t9\t7.00\n"));
  for (const auto& [file, reason] : {std::pair<std::string, std::string>{scratch / "cut.kvb", "damaged"},
                                     {scratch / "other.kvb", "format 9 (kvscan 7.00)"}}) {
    const ProcessResult refused = RunProcess(KvscanPath(), {"--compare", file}, scratch.Path());
    // A refused baseline has its own status, 1, and prints no differences at all, so a caller
    // cannot take it for a clean comparison.
    EXPECT_EQ(refused.exitCode, 1u);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(reason), std::string::npos) << refused.err;
  }
}

}  // namespace
}  // namespace kv::win
