// The entry operations, the inactive list and the atomic replace of data files
// against the real registry, profile API and file system.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/entry_ops.h"
#include "core/exact_texts_file.h"
#include "core/inactive_list.h"
#include "core/language.h"
#include "core/procsurv.h"
#include "core/scanner.h"
#include "core/surveillance.h"
#include "core/ui/guard_model.h"
#include "core/ui/prompts.h"
#include "tests/fakes/scripted_prompts.h"
#include "win32/exact_names.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/platform.h"
#include "win32/registry.h"
#include "win32/strconv.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::MakeLink;
using wintest::ReadBytes;
using wintest::ReadBytesW;
using wintest::TempFolder;
using wintest::TestKey;
using wintest::WriteBytes;
using wintest::WriteBytesW;

// Files of a folder other than the given ones (leftover temporary files).
std::vector<std::string> Others(const std::string& folder, const std::vector<std::string>& expected) {
  Win32FileSystem files;
  std::vector<FolderItem> items;
  files.ListFolder(folder, items);
  std::vector<std::string> others;
  for (const FolderItem& item : items) {
    // Names are compared exactly, case included, so callers spell the expected names as they stand
    // on disk. The name of a temporary file need not be known: whatever is not expected comes
    // back.
    if (std::find(expected.begin(), expected.end(), item.name) == expected.end()) others.push_back(item.name);
  }
  return others;
}

// ---- WriteWhole ----

WriteStep g_failAt;
// Writes let through before the Write step fails. At 0 the first one fails; at 2 the first two
// pass, the third fails, and so does each one after it.
int g_writesBeforeFailure = 0;
bool FailAtStep(WriteStep step) {
  if (step != g_failAt) return false;
  // Stands after the step check, so the counter falls only when Write is the step under test and
  // is reached.
  if (step == WriteStep::Write && g_writesBeforeFailure-- > 0) return false;
  return true;
}

// Installs a fault hook for one block. The destructor also runs when an ASSERT leaves the test
// early, so a planted failure cannot reach the next test. It sets the hook to null instead of
// putting back an earlier one, so these scopes must not be nested.
struct FaultHookScope {
  explicit FaultHookScope(WriteFaultHook hook) { SetWriteFaultHook(hook); }
  ~FaultHookScope() { SetWriteFaultHook(nullptr); }
};

// Four steps, each with and without an old file, make eight runs. Each run has its own folder, so
// a leftover of one cannot be taken for a leftover of another.
TEST(WriteWhole, EveryFailedStepLeavesTheOldFileOrNoneAndNoTemporaryFile) {
  const std::string big(3 * 1024 * 1024, 'n');  // several writes? one; the fault splits it anyway
  struct Case {
    const char* name;
    WriteStep step;
  };
  const Case cases[] = {{"create temp", WriteStep::CreateTemp},
                        {"write", WriteStep::Write},
                        {"flush", WriteStep::Flush},
                        {"replace", WriteStep::Replace}};
  for (const Case& c : cases) {
    for (bool hadOld : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (hadOld ? ", old file" : ", no file"));
      TempFolder folder;
      const std::string target = folder / "asedb.dat";
      if (hadOld) {
        ASSERT_TRUE(WriteBytes(target, "old records"));
      }
      Win32FileSystem files;
      {
        // The globals are set before the hook that reads them is installed, and the block ends the
        // hook before the write further down that has to succeed.
        g_failAt = c.step;
        g_writesBeforeFailure = 0;
        FaultHookScope hook(FailAtStep);
        EXPECT_FALSE(files.WriteWhole(target, big));
      }
      // ReadBytes answers "<missing>" for a file that is not there, which tells it apart from an
      // empty file.
      EXPECT_EQ(ReadBytes(target), hadOld ? "old records" : "<missing>");
      EXPECT_EQ(Others(folder.Path(), {"asedb.dat"}), std::vector<std::string>{});
      // The same object writes again after its failure, so the failed attempt must not leave
      // anything that blocks a later one.
      ASSERT_TRUE(files.WriteWhole(target, "new records"));
      EXPECT_EQ(ReadBytes(target), "new records");
      EXPECT_EQ(Others(folder.Path(), {"asedb.dat"}), std::vector<std::string>{});
    }
  }
}

// The call of WriteWhole (counted from 0) and its step that fail.
int g_failCall = 0;
// Number of CreateTemp steps seen since the last reset. As each WriteWhole begins with that step,
// g_calls - 1 is the index of the call now running.
int g_calls = 0;
bool FailAtCallAndStep(WriteStep step) {
  // Counting comes before the comparison, so that CreateTemp itself can be the failing step. With
  // g_failCall 1, the first CreateTemp gives index 0 and passes; the second gives index 1, and
  // from there the step equal to g_failAt fails.
  if (step == WriteStep::CreateTemp) ++g_calls;
  return g_calls - 1 == g_failCall && step == g_failAt;
}

const WriteStep kSteps[] = {WriteStep::CreateTemp, WriteStep::Write, WriteStep::Flush, WriteStep::Replace};

// Builds only the record of a value in the current user's Run key; nothing is written to the
// registry. Fields not assigned here keep what ZeroEntry gives them.
TAutostartEntry RunValue(std::string_view name, std::string_view data) {
  TAutostartEntry e = ZeroEntry();
  e.Kind = kRegistryValue;
  e.RootOrSection.Assign(RootKeyText(static_cast<uint32_t>(RootKey::CurrentUser)));
  e.KeyPath.Assign("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  e.ValueName.Assign(name);
  e.Value.Assign(data);
  return e;
}

TEST(GuardFiles, EveryFailedStepLeavesTheSnapshotAndItsExtrasOldOrNew) {
  const std::vector<TAutostartEntry> before = {RunValue("Tool", "c:\\tool.exe")};
  const std::vector<TAutostartEntry> after = {RunValue("Tool", "c:\\tool.exe"), RunValue("New", "c:\\new.exe")};
  SnapshotExtras oldExtras;
  // The explicit length 4 keeps the zero bytes inside the data. Without it the string would end
  // after the "c".
  oldExtras.values[EntryIdentity(before[0])] = ExactValue{"Tool", 1, std::string("c\0:\0", 4)};
  SnapshotExtras newExtras = oldExtras;
  // The one difference between the two sets of extras. It makes the old and new extras
  // distinguishable although both hold the same value for "Tool".
  newExtras.tasksListed = true;
  // WriteSnapshot makes two WriteWhole calls: call 0 writes the extras, call 1 the snapshot. A
  // failure in call 1 therefore finds the new extras already in place.
  for (int call : {0, 1}) {
    for (WriteStep step : kSteps) {
      SCOPED_TRACE("call " + std::to_string(call) + ", step " + std::to_string(static_cast<int>(step)));
      TempFolder folder;
      const std::string snapshot = folder / "asesurv.dat";
      const std::string extras = folder / "asesurv.exact";
      Win32FileSystem files;
      // The old pair is written before the hook is set, and its bytes on disk are what the files
      // are compared with after the failure.
      ASSERT_TRUE(WriteSnapshot(files, snapshot, before, oldExtras));
      const std::string oldSnapshot = ReadBytes(snapshot);
      const std::string oldExtrasText = ReadBytes(extras);
      {
        g_failAt = step;
        g_failCall = call;
        g_calls = 0;
        FaultHookScope hook(FailAtCallAndStep);
        EXPECT_FALSE(WriteSnapshot(files, snapshot, after, newExtras));
      }
      // Holds for both calls, because the snapshot is written last: when either call fails, its
      // replacement has not happened.
      EXPECT_EQ(ReadBytes(snapshot), oldSnapshot);
      if (call == 0) {
        EXPECT_EQ(ReadBytes(extras), oldExtrasText);
      }
      EXPECT_EQ(Others(folder.Path(), {"asesurv.dat", "asesurv.exact"}), std::vector<std::string>{});
      // Whatever the extras file holds now, the snapshot takes only its own.
      std::vector<TAutostartEntry> read;
      bool missing = true;
      ASSERT_TRUE(ReadSnapshot(files, snapshot, read, missing));
      // Extras are matched against the snapshot they are read for. After a failed call 1 the file
      // beside the old snapshot belongs to the new one, and the answer is no extras at all instead
      // of wrong ones.
      const std::optional<SnapshotExtras> readExtras = ReadSnapshotExtras(files, snapshot, read);
      EXPECT_EQ(read.size(), before.size());
      if (call == 0) {
        EXPECT_TRUE(readExtras == std::optional<SnapshotExtras>(oldExtras));
      } else {
        EXPECT_FALSE(readExtras.has_value()) << "the new extras beside the old snapshot";
      }
    }
  }
}

TEST(GuardFiles, EveryFailedStepLeavesTheWatchedListOldAndSaysSo) {
  const std::string oldList = "C:\\A.EXE\r\nC:\\B.EXE\r\n";
  for (WriteStep step : kSteps) {
    SCOPED_TRACE(static_cast<int>(step));
    TempFolder folder;
    const std::string path = folder / "procsurv.dat";
    ASSERT_TRUE(WriteBytes(path, oldList));
    Win32FileSystem files;
    fake::ScriptedPrompts prompts;  // answers yes
    // The comparison is by plain character value, which is enough here because the names in this
    // test are all in upper case.
    SurvListFile list(files, path, [](std::string_view a, std::string_view b) { return a.compare(b); });
    std::vector<std::string> entries;
    {
      g_failAt = step;
      g_failCall = 0;
      g_calls = 0;
      FaultHookScope hook(FailAtCallAndStep);
      ui::ProcAlertModel alert({"C:\\A.EXE"});
      // Each line the language version asks for is filled with the same word, so whichever message
      // Close looks up exists.
      const LanguageStrings language(
          std::vector<std::string>(language_lines::LineCount(language_lines::kKv6), "text"));
      EXPECT_FALSE(alert.Close(true, {true}, list, language, prompts)) << "the guard's removal";
      // Each operation makes its own WriteWhole call, so the count starts again before each.
      // Without the reset the next call would have index 1, would not match g_failCall 0, and
      // would succeed.
      g_calls = 0;
      EXPECT_EQ(list.Add({"C:\\C.EXE"}, entries), SurvListFile::Outcome::WriteFailed);
      g_calls = 0;
      EXPECT_EQ(list.Remove({"C:\\B.EXE"}, entries), SurvListFile::Outcome::WriteFailed);
    }
    EXPECT_EQ(ReadBytes(path), oldList);
    // Only Close tells the user about the failure, once. Add and Remove report it through their
    // outcome and show nothing.
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(Others(folder.Path(), {"procsurv.dat"}), std::vector<std::string>{});
  }
}

TEST(WriteWhole, AnEmptyListIsAFileOfLengthZero) {
  TempFolder folder;
  const std::string target = folder / "isf.dat";
  ASSERT_TRUE(WriteBytes(target, "old"));
  Win32FileSystem files;
  // Empty contents still go through the whole replacement: the file stays and loses its three old
  // bytes, and is not deleted.
  ASSERT_TRUE(files.WriteWhole(target, ""));
  EXPECT_EQ(ReadBytes(target), "");
  EXPECT_EQ(Others(folder.Path(), {"isf.dat"}), std::vector<std::string>{});
}

// ---- exact names and texts ----

const std::wstring kCyrillicName = L"\x0410\x0432\x0442\x043E\x0437\x0430\x043F\x0443\x0441\x043A";
// A path of exactly 300 characters: padded to 296, then four for ".exe". That is longer than the
// 255 a record keeps, and its letters do not fit every code page, so a record alone cannot carry
// it.
std::wstring PolishPath() {
  std::wstring path = L"C:\\Users\\\x0141ukasz\\Za\x017C\x00F3\x0142\x0107 g\x0119\x015Bl\x0105 ja\x017A\x0144\\";
  while (path.size() < 296) path += L"\x015B";
  return path + L".exe";
}

TEST(ExactRegistry, ReadsWritesAndDeletesNamesAndTextsTheCodePageLacks) {
  TestKey key;
  Win32Registry registry;
  // Two views of one key: this one gives names in the code page, as the core sees them, while the
  // one from Win32ExactNames takes and gives UTF-8.
  auto open = registry.Open(RootKey::CurrentUser, key.Path(), RegAccess::ReadOnly);
  Win32ExactNames exactNames;
  auto exact = exactNames.OpenKey(RootKey::CurrentUser, key.Path(), RegAccess::ReadWrite);
  ASSERT_NE(open, nullptr);
  ASSERT_NE(exact, nullptr);
  const std::string name = NarrowUtf8(kCyrillicName);
  const std::string data = NarrowUtf8(PolishPath());
  ASSERT_EQ(PolishPath().size(), 300u);
  ASSERT_TRUE(exact->WriteString(name, data));

  // The core sees the lossy form and still reaches the value.
  std::vector<std::string> names;
  ASSERT_TRUE(wintest::ValueNames(*open, names));
  ASSERT_EQ(names.size(), 1u);
  std::string realName;
  std::string realData;
  // The lossy name goes in; the value's real name and full data come out.
  ASSERT_TRUE(exact->Read(names[0], realName, realData));
  EXPECT_EQ(realName, name);
  EXPECT_EQ(realData, data);

  ASSERT_TRUE(exact->DeleteValue(name));
  EXPECT_FALSE(exact->Read(names[0], realName, realData));
  // A key that does not exist gives null, so callers test the result before they use it.
  EXPECT_EQ(exactNames.OpenKey(RootKey::CurrentUser, key.Path() + "\\missing", RegAccess::ReadOnly), nullptr);
}

TEST(ExactRegistry, ANameCutTo255CharactersReachesItsValue) {
  // The value is set through the API directly, with a name longer than the 255 characters asked
  // for below. The size 4 is in bytes: "x" and its terminator, two bytes each.
  TestKey key;
  const std::wstring longName(300, L'L');
  ASSERT_EQ(RegSetValueExW(key.Get(), longName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4),
            ERROR_SUCCESS);
  auto open = Win32ExactNames().OpenKey(RootKey::CurrentUser, key.Path(), RegAccess::ReadOnly);
  ASSERT_NE(open, nullptr);
  std::string realName;
  std::string data;
  // The 255 letters are only the beginning of the real name, and no value has exactly that name.
  // Read still finds the value and reports all 300 letters.
  ASSERT_TRUE(open->Read(std::string(255, 'L'), realName, data));
  EXPECT_EQ(realName, std::string(300, 'L'));
  EXPECT_EQ(data, "x");
}

// Files whose names the code page lacks, reached by their lossy names.
TEST(ExactFiles, IniValuesPathsAndCopiesReachTheRealFile) {
  TempFolder folder;
  const std::wstring base = Widen(folder.Path()) + L"\\";
  const std::wstring ini = base + kCyrillicName + L".ini";
  ASSERT_TRUE(WriteBytesW(ini, "[boot]\r\nshell=Explorer.exe\r\n"));
  const std::string lossyIni = Narrow(ini);
  // Makes sure the test tests something: the code page must really lack these letters. A "?"
  // cannot stand in a Windows file name, so the lossy path does not open the file by itself.
  ASSERT_NE(lossyIni.find('?'), std::string::npos);
  Win32ExactNames exact;

  std::string value;
  ASSERT_TRUE(exact.ReadProfileValue(lossyIni, "boot", "shell", value));
  EXPECT_EQ(value, "Explorer.exe");
  // A missing key is reported as a failure and not as an empty value.
  EXPECT_FALSE(exact.ReadProfileValue(lossyIni, "boot", "missing", value));
  ASSERT_TRUE(exact.WriteProfileValue(lossyIni, "boot", "shell", "Other.exe"));
  // With all three texts null this call flushes the system's cached copy of the ini file, so that
  // the bytes read next include the write.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());
  EXPECT_NE(ReadBytesW(ini).find("shell=Other.exe"), std::string::npos);

  std::string real;
  ASSERT_TRUE(exact.RealPath(lossyIni, real));
  EXPECT_EQ(real, NarrowUtf8(ini));
  EXPECT_FALSE(exact.RealPath(folder.Path(), real)) << "a folder";
  const std::wstring copy = base + kCyrillicName + L".copy";
  // The source may be a lossy name, but the target is given exactly, in UTF-8, because a file that
  // does not exist yet cannot be looked up.
  ASSERT_TRUE(exact.CopyNewTo(lossyIni, NarrowUtf8(copy)));
  EXPECT_EQ(ReadBytesW(copy), ReadBytesW(ini));
  EXPECT_FALSE(exact.CopyNewTo(lossyIni, NarrowUtf8(copy))) << "never over an existing file";
}

// ---- the operations on the real machine ----

class EntryOpsWin : public ::testing::Test {
 protected:
  EntryOpsWin() {
    // AppPath ends with a backslash, since file and folder names are appended to it directly.
    paths.AppPath = folder.Path() + "\\";
    paths.WindowsDir = "C:\\windows\\";
    std::vector<std::string> lines(50, "x");
    lines[46] = "shell warning";
    language = LanguageStrings(std::move(lines));
  }
  // Sets the key's one value, named in Cyrillic, and gives its record as the
  // scanner makes it: lossy texts, the data cut to 255.
  void SetCyrillicValue(const TestKey& key, DWORD type, const std::wstring& data, TAutostartEntry& e) {
    // The size is in bytes and includes the terminator: 300 characters give 602. An ASSERT that
    // fails here leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(RegSetValueExW(key.Get(), kCyrillicName.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    auto open = platform.registry.Open(RootKey::CurrentUser, key.Path(), RegAccess::ReadOnly);
    ASSERT_NE(open, nullptr);
    std::vector<NamedRegValue> values;
    ASSERT_TRUE(open->Values(values));
    ASSERT_EQ(values.size(), 1u);
    e = ZeroEntry();
    e.Kind = kRegistryValue;
    e.RootOrSection.Assign(RootKeyText(static_cast<uint32_t>(RootKey::CurrentUser)));
    e.KeyPath.Assign(key.Path());
    e.ValueName.Assign(values[0].first);
    e.Value.Assign(values[0].second.text);
  }

  TempFolder folder;
  Win32Platform machine;
  // Initialised from machine, so it has to be declared after it: members are built in the order of
  // their declaration.
  Platform platform = machine.Get();
  AutostartPaths paths;
  LanguageStrings language;
  fake::ScriptedPrompts prompts;  // answers yes
};

TEST_F(EntryOpsWin, DeleteAndRestoreAnIniKeyOfAReadOnlyFile) {
  // Not named win.ini: the system maps that name's [windows] section to the registry.
  const std::string ini = folder / "startup.ini";
  ASSERT_TRUE(WriteBytes(ini, "[windows]\r\nload=C:\\a.exe\r\nrun=C:\\r.exe\r\n"));
  ASSERT_TRUE(SetFileAttributesW(Widen(ini).c_str(), FILE_ATTRIBUTE_READONLY));
  TAutostartEntry e = ZeroEntry();
  e.Kind = kIniValue;
  e.FileName.Assign(ini);
  e.RootOrSection.Assign("windows");
  e.ValueName.Assign("load");
  e.Value.Assign("C:\\a.exe");
  EXPECT_EQ(DeleteEntry(DeleteContext{platform, paths, language, prompts}, e, true), DeleteResult::Deleted);
  EXPECT_FALSE(platform.profiles.KeyExists(ini, "windows", "load"));
  // The neighbouring key must survive, which shows that the delete takes one key and not the
  // section.
  EXPECT_TRUE(platform.profiles.KeyExists(ini, "windows", "run")) << ReadBytes(ini);
  EXPECT_EQ(GetFileAttributesW(Widen(ini).c_str()) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
  // The restore clears the attribute for its write as the delete did, and puts it back.
  EXPECT_TRUE(RestoreEntry(platform, paths.AppPath, e));
  std::string value;
  EXPECT_TRUE(platform.profiles.ReadString(ini, "windows", "load", value));
  EXPECT_EQ(value, "C:\\a.exe");
  EXPECT_EQ(GetFileAttributesW(Widen(ini).c_str()) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
  // DeleteFile refuses a read-only file, so the attribute is cleared before the temporary folder
  // is removed.
  SetFileAttributesW(Widen(ini).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(EntryOpsWin, TheGuardWritesAValueBackWithItsExactNameDataAndType) {
  TestKey key;
  // 13 characters in front of the 300 make 313, so the record loses both the end of the data and
  // letters the code page lacks.
  const std::wstring data = L"%SystemRoot%\\" + PolishPath();
  TAutostartEntry e = ZeroEntry();
  ASSERT_NO_FATAL_FAILURE(SetCyrillicValue(key, REG_EXPAND_SZ, data, e));
  const std::vector<TAutostartEntry> scan = {e};
  // Has to run while the value still exists: it reads the exact name, data and type from the live
  // registry, which the record does not hold.
  const SnapshotExtras extras = CaptureSnapshotExtras(platform, scan);
  ASSERT_NE(extras.Value(e), nullptr);
  ASSERT_EQ(RegDeleteValueW(key.Get(), kCyrillicName.c_str()), ERROR_SUCCESS);

  EXPECT_FALSE(CanRestoreEntry(platform, paths.AppPath, e)) << "from the record it would come back damaged";
  // The same record that was refused above can be restored once the exact value is passed with it.
  ASSERT_TRUE(RestoreEntry(platform, paths.AppPath, e, extras.Value(e)));
  DWORD type = 0;
  wchar_t back[1024] = {};
  DWORD size = sizeof back;
  ASSERT_EQ(RegQueryValueExW(key.Get(), kCyrillicName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(back), &size),
            ERROR_SUCCESS);
  // The type matters as much as the text: written back as REG_SZ, %SystemRoot% would no longer be
  // marked for expansion.
  EXPECT_EQ(type, DWORD{REG_EXPAND_SZ});
  EXPECT_EQ(std::wstring(back), data);
}

TEST_F(EntryOpsWin, MovingAFileToInactiveAndBackKeepsItsAttributes) {
  const std::string home = folder / "Tool.lnk";
  ASSERT_TRUE(WriteBytes(home, "link bytes"));
  ASSERT_TRUE(SetFileAttributesW(Widen(home).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  MoveInactiveOptions options;
  // A fixed number in place of a random one makes the copy's name known: 4711 gives file4711.bak.
  options.random = [] { return 4711u; };
  ASSERT_TRUE(MoveFileToInactive(platform, paths.AppPath, home, options));
  EXPECT_EQ(ReadBytes(home), "<missing>");
  EXPECT_EQ(ReadBytes(folder / "inactive\\file4711.bak"), "link bytes");
  // One line per copy: its name without extension, the quoted home path and the attributes as a
  // decimal number. Here 33 is read-only (1) plus archive (32).
  EXPECT_EQ(ReadBytes(folder / "isf.dat"), "file4711|\"" + home + "\"|33\r\n");

  // Only the home path is given; the copy and the attributes to set come from the line in isf.dat.
  ASSERT_TRUE(MoveFileBackFromInactive(platform, paths.AppPath, home));
  EXPECT_EQ(ReadBytes(home), "link bytes");
  EXPECT_EQ(GetFileAttributesW(Widen(home).c_str()), DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE});
  EXPECT_EQ(ReadBytes(folder / "inactive\\file4711.bak"), "<missing>");
  EXPECT_EQ(ReadBytes(folder / "isf.dat"), "");
  SetFileAttributesW(Widen(home).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(EntryOpsWin, AFileHeldOpenStaysActiveAndNothingIsLeftBehind) {
  const std::string home = folder / "running.exe";
  ASSERT_TRUE(WriteBytes(home, "MZ"));
  // Sharing reads but not deletion lets others copy the file while its removal fails. The move can
  // thus get as far as a copy, and must then take it back.
  HANDLE held = CreateFileW(Widen(home).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  MoveInactiveOptions options;
  options.random = [] { return 5u; };
  EXPECT_FALSE(MoveFileToInactive(platform, paths.AppPath, home, options));
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(home), "MZ");
  EXPECT_EQ(ReadBytes(folder / "inactive\\file5.bak"), "<missing>");
  EXPECT_EQ(ReadBytes(folder / "isf.dat"), "");  // an empty one: it names no copy
}

TEST_F(EntryOpsWin, ARunValueNamedInCyrillicComesBackByteExact) {
  TestKey key;
  const std::wstring data = PolishPath();
  TAutostartEntry e = ZeroEntry();
  ASSERT_NO_FATAL_FAILURE(SetCyrillicValue(key, REG_SZ, data, e));
  e.Active = 1;
  AutostartTable table = {e};
  InactiveList inactive;
  ASSERT_TRUE(inactive.Load(platform.files, paths.AppPath, table));
  const EntryStateContext context{platform, paths, language, prompts, {}};
  ASSERT_EQ(SetEntryActive(context, table, inactive, 0, false), SetActiveResult::Done);
  // The value must be gone from the registry here; otherwise the check after the reactivation
  // would pass without anything having been restored.
  EXPECT_NE(RegQueryValueExW(key.Get(), kCyrillicName.c_str(), nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

  // A fresh table and list, filled only from disk, so the exact name and data must have been kept
  // in the files and not just in memory. The table starts empty, so the inactive entry is at index
  // 0.
  AutostartTable reloaded;
  InactiveList again;
  ASSERT_TRUE(again.Load(platform.files, paths.AppPath, reloaded));
  ASSERT_EQ(SetEntryActive(context, reloaded, again, 0, true), SetActiveResult::Done);
  wchar_t back[1024] = {};
  DWORD size = sizeof back;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExW(key.Get(), kCyrillicName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(back), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD{REG_SZ});
  EXPECT_TRUE(std::wstring(back) == data);
  // With its only entry active again, the inactive list is a file of length zero and not a missing
  // one.
  EXPECT_EQ(ReadBytes(folder / "aseinactive.dat"), "");
}

// What the guard's Accept keeps in backup\accepted\ is read by the system as
// what it copied: a link under its key's name still leads to its program, and
// Undo puts that link back after another one took its place; the copy of a
// read-only file keeps its attribute and still goes once its form left the
// snapshot.
TEST_F(EntryOpsWin, AnAcceptedLinkComesBackFromItsCopyAndACopyGoesWithItsForm) {
  // Shell links are COM objects, so COM stays initialised on this thread for the whole test.
  ComScope com;
  const std::string v2 = folder / "v2.exe";
  const std::string v3 = folder / "v3.exe";
  ASSERT_TRUE(WriteBytes(v2, "MZ v2"));
  ASSERT_TRUE(WriteBytes(v3, "MZ v3"));
  const std::string link = folder / "Tool.lnk";
  ASSERT_TRUE(MakeLink(link, v2));
  TAutostartEntry e = ZeroEntry();
  e.Kind = kFile;
  e.FileName.Assign(link);
  e.Detail.Assign(platform.shell.ResolveShortcut(link));
  ASSERT_FALSE(e.Detail.Str().empty());
  // For a link the checksum is that of the program it leads to, not of the .lnk file. The
  // start.bat entry below has no target and takes the checksum of the file itself.
  e.Checksum = FileCrc32(platform.files, e.Detail.View());
  // The copy is made while the link still leads to v2; the same path is pointed at v3 afterwards.
  ASSERT_TRUE(KeepAcceptedCopy(platform, paths.AppPath, e));
  const std::string copy = AcceptedCopyPath(paths.AppPath, e);
  EXPECT_EQ(copy.substr(0, copy.rfind('\\') + 1), paths.AppPath + "backup\\accepted\\");
  EXPECT_TRUE(copy.ends_with(".lnk"));
  EXPECT_EQ(ReadBytes(copy), ReadBytes(link));

  ASSERT_TRUE(MakeLink(link, v3));
  ASSERT_TRUE(CanRestoreEntry(platform, paths.AppPath, e));
  ASSERT_TRUE(DeleteFileW(Widen(link).c_str()));
  ASSERT_TRUE(RestoreEntry(platform, paths.AppPath, e));
  EXPECT_EQ(platform.shell.ResolveShortcut(link), e.Detail.Str());

  const std::string bat = folder / "start.bat";
  ASSERT_TRUE(WriteBytes(bat, "@echo v2\r\n"));
  ASSERT_TRUE(SetFileAttributesW(Widen(bat).c_str(), FILE_ATTRIBUTE_READONLY));
  TAutostartEntry f = ZeroEntry();
  f.Kind = kFile;
  f.FileName.Assign(bat);
  f.Checksum = FileCrc32(platform.files, bat);
  ASSERT_TRUE(KeepAcceptedCopy(platform, paths.AppPath, f));
  const std::string batCopy = AcceptedCopyPath(paths.AppPath, f);
  EXPECT_EQ(ReadBytes(batCopy), "@echo v2\r\n");
  EXPECT_NE(GetFileAttributesW(Widen(batCopy).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  // Only the link's entry is in the list to keep, so the batch file's copy has to go, read-only or
  // not, although start.bat itself is still there.
  DropAcceptedCopiesExcept(platform, paths.AppPath, std::vector<TAutostartEntry>{e});
  EXPECT_EQ(ReadBytes(batCopy), "<missing>");
  EXPECT_EQ(ReadBytes(copy), ReadBytes(link)) << "the other form's copy stays";
  SetFileAttributesW(Widen(bat).c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace kv::win
