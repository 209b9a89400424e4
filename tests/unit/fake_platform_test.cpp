// The fake must behave like Windows where the core can tell, or the core's
// tests prove nothing.
#include "tests/fakes/fake_platform.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(FakeRegistry, KeysAndNamesIgnoreCaseAndValuesKeepTheirOrder) {
  fake::FakeRegistry reg;
  reg.SetString(RootKey::CurrentUser, "Software\\Run", "b", "1");
  reg.SetString(RootKey::CurrentUser, "Software\\Run", "a", "2");
  // Overwrites the data in place: the value keeps its first spelling "b" and its position before
  // "a".
  reg.SetString(RootKey::CurrentUser, "Software\\Run", "B", "3");  // same value as "b"

  // The leading backslash and the different case must still reach the key written above.
  auto key = reg.Open(RootKey::CurrentUser, "\\SOFTWARE\\run", RegAccess::ReadOnly);
  ASSERT_TRUE(key);
  std::vector<NamedRegValue> values;
  ASSERT_TRUE(key->Values(values));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].first + "=" + values[0].second.text, "b=3");
  EXPECT_EQ(values[1].first + "=" + values[1].second.text, "a=2");
  RegValue value;
  ASSERT_TRUE(key->ReadValue("B", value));
  EXPECT_EQ(value.text, "3");
  EXPECT_FALSE(key->WriteString("c", "x")) << "opened read-only";
  EXPECT_FALSE(reg.Open(RootKey::LocalMachine, "Software\\Run", RegAccess::ReadOnly)) << "other root";
  // ReadWrite does not create a missing key; the Create access below does, together with the
  // missing parent "New".
  EXPECT_FALSE(reg.Open(RootKey::CurrentUser, "Software\\New", RegAccess::ReadWrite));

  auto created = reg.Open(RootKey::CurrentUser, "Software\\New\\Sub", RegAccess::Create);
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->WriteDword("n", 7));
  // Looks into the store directly, past the open key, and shows a DWORD's data as decimal text.
  EXPECT_EQ(reg.FindValue(RootKey::CurrentUser, "software\\new\\sub", "N")->text, "7");
  EXPECT_TRUE(created->DeleteValue("N"));
  EXPECT_FALSE(created->HasValue("n"));
}

TEST(FakeRegistry, ListsTwinsWithTheirDataAndLookupsReachTheFirst) {
  // Twins: two real names with one ANSI form. By name, Windows' layer reaches
  // the first; once that is gone, the next.
  fake::FakeRegistry reg;
  reg.SetString(RootKey::CurrentUser, "Run", "Hidden?x", "first");
  // A second SetString would overwrite the first value, so twins need a call of their own.
  reg.AddTwinValue(RootKey::CurrentUser, "Run", "Hidden?x", "second");
  reg.SetString(RootKey::CurrentUser, "Run\\Sub", "v", "1");
  auto key = reg.Open(RootKey::CurrentUser, "Run", RegAccess::ReadWrite);
  ASSERT_TRUE(key);
  std::vector<NamedRegValue> values;
  ASSERT_TRUE(key->Values(values));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].second.text, "first");
  EXPECT_EQ(values[1].second.text, "second");
  RegValue value;
  ASSERT_TRUE(key->ReadValue("hidden?x", value));
  EXPECT_EQ(value.text, "first");
  // Deleting by name removes one twin at a time, so the second becomes reachable under the same
  // name.
  ASSERT_TRUE(key->DeleteValue("Hidden?x"));
  ASSERT_TRUE(key->ReadValue("Hidden?x", value));
  EXPECT_EQ(value.text, "second");

  std::vector<NamedRegKey> subkeys;
  ASSERT_TRUE(key->OpenSubkeys(subkeys));
  ASSERT_EQ(subkeys.size(), 1u);
  EXPECT_EQ(subkeys[0].first, "Sub");
  ASSERT_TRUE(subkeys[0].second->ReadValue("v", value));
  // Subkeys handed out by OpenSubkeys are read-only even though their parent was opened for
  // writing.
  EXPECT_FALSE(subkeys[0].second->WriteString("w", "x")) << "opened read-only";
}

TEST(FakeFileSystem, ResolvesBareNamesAndRefusesWhatWindowsRefuses) {
  fake::FakeFileSystem files;
  // Placed in the current folder, so the bare name "HERE.TXT" resolves to it.
  files.AddFile(files.currentFolder + "\\here.txt", "x");
  files.AddFile("C:\\Data\\ro.txt", "r", attr::ReadOnly);
  EXPECT_TRUE(files.FileExists("HERE.TXT"));
  EXPECT_TRUE(files.FolderExists("c:\\data\\"));
  EXPECT_TRUE(files.FolderExists("C:\\"));
  EXPECT_FALSE(files.FileExists("C:\\Data"));
  EXPECT_FALSE(files.Delete("C:\\Data\\ro.txt"));
  EXPECT_FALSE(files.WriteWhole("C:\\Data\\ro.txt", "new"));
  EXPECT_FALSE(files.WriteWhole("C:\\Nowhere\\f.txt", "new")) << "no parent folder";
  EXPECT_FALSE(files.CopyNew("here.txt", "C:\\Data\\ro.txt")) << "target exists";
  EXPECT_TRUE(files.CopyNew("here.txt", "C:\\Data\\copy.txt"));

  std::vector<FolderItem> items;
  ASSERT_TRUE(files.ListFolder("C:\\Data", items));
  ASSERT_EQ(items.size(), 2u);
  // The copy was added after ro.txt but is listed before it, so the listing does not follow the
  // order of adding.
  EXPECT_EQ(items[0].name, "copy.txt");
  EXPECT_EQ(items[1].attributes, attr::ReadOnly);

  // The listing now breaks off after one item. The caller gets false together with that item, so
  // code under test must not take a filled list for a complete one.
  files.FailListingAfter("C:\\Data", 1);
  std::vector<FolderItem> partial;
  EXPECT_FALSE(files.ListFolder("C:\\Data", partial));
  ASSERT_EQ(partial.size(), 1u) << "what was found before the failure";
  EXPECT_EQ(partial[0].name, "copy.txt");
  // With no item before the failure the list is not even cleared: it keeps the one item from the
  // call before.
  files.FailListingAfter("C:\\Data", 0);
  EXPECT_FALSE(files.ListFolder("C:\\Data", partial));
  EXPECT_EQ(partial.size(), 1u) << "nothing found: untouched";

  files.SetUnreadable("C:\\Data\\copy.txt");
  std::string data;
  EXPECT_FALSE(files.ReadWhole("C:\\Data\\copy.txt", data));
  EXPECT_FALSE(files.OpenRead("C:\\Data\\copy.txt"));
}

TEST(FakeProfiles, ReadsAndWritesTheIniTextInTheFileSystem) {
  fake::FakePlatform pc;
  const char* ini = "C:\\WINDOWS\\win.ini";
  // The spaces around key and value, the empty "run=" and the blank line between sections each
  // matter to a check below.
  pc.files.AddFile(ini, "[Windows]\r\n load = a.exe \r\nrun=\r\n\r\n[Other]\r\nx=1\r\n");
  std::string value;
  ASSERT_TRUE(pc.profiles.ReadString(ini, "windows", "LOAD", value));
  EXPECT_EQ(value, "a.exe");
  // A key with an empty value still exists; that is what sets KeyExists apart from looking at the
  // text.
  EXPECT_TRUE(pc.profiles.KeyExists(ini, "windows", "run"));
  EXPECT_FALSE(pc.profiles.KeyExists(ini, "windows", "x"));

  ASSERT_TRUE(pc.profiles.WriteString(ini, "windows", "Load", "b.exe"));
  ASSERT_TRUE(pc.profiles.WriteString(ini, "WINDOWS", "new", "n"));
  ASSERT_TRUE(pc.profiles.DeleteKey(ini, "windows", "run"));
  ASSERT_TRUE(pc.profiles.WriteString(ini, "boot", "shell", "Explorer.exe"));
  // A rewritten key stays in its place and keeps its old spelling but loses the spaces. A new key
  // goes behind the section's last key, before the blank line. A deleted key takes its whole line
  // along, and a missing section is appended at the end.
  EXPECT_EQ(pc.files.Find(ini)->content,
            "[Windows]\r\nload=b.exe\r\nnew=n\r\n\r\n[Other]\r\nx=1\r\n[boot]\r\nshell=Explorer.exe\r\n");
}

// The process models' tests lean on this: a process is ended only while its
// identifier and creation time both match, as the real layer does (see
// KillProcess in tests/win/processes_test.cpp).
TEST(FakeProcesses, TerminateEndsOnlyWhileTheCreationTimeMatches) {
  fake::FakeProcesses procs;
  procs.AddProcess(420, "a.exe", "C:\\A.EXE", 1111);
  // Identifiers are reused, so the number alone must not be enough to end a process.
  EXPECT_FALSE(procs.Terminate(420, 2222)) << "same identifier, later process";
  EXPECT_TRUE(procs.terminated.empty());
  EXPECT_TRUE(procs.Terminate(420, 1111));
  EXPECT_FALSE(procs.Terminate(420, 1111)) << "already ended";
  // The two refused calls leave no trace in the log, so tests can count real endings by it.
  EXPECT_EQ(procs.terminated, std::vector<uint32_t>{420});
}

}  // namespace
}  // namespace kv
