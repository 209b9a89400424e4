// The user-side places of the registry and the profile: COM classes of the
// user, Explorer's load points, Office, PowerShell profiles and the user's
// Windows values; the startup folders as Explorer finds them; and the check
// mark's write-back of their values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/inactive_list.h"
#include "core/language.h"
#include "core/places/clsid.h"
#include "core/places/scan.h"
#include "core/scanner.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/entry_rows.h"

namespace kv {
namespace {

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;
// Rows give the root key as decimal text: 2147483649 is 0x80000001, Windows' HKEY_CURRENT_USER,
// and 2147483650 is 0x80000002, HKEY_LOCAL_MACHINE.
constexpr char kCU[] = "2147483649";
constexpr char kLM[] = "2147483650";
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
constexpr char kUserClasses[] = "Software\\Classes\\CLSID\\";
constexpr char kMachineClasses[] = "Software\\Classes\\CLSID\\";
constexpr char kClsidA[] = "{11111111-2222-3333-4444-555555555555}";
constexpr char kClsidB[] = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
constexpr char kClsidC[] = "{CCCCCCCC-0000-0000-0000-000000000001}";
constexpr char kNowhere[] = "{DEADBEEF-0000-0000-0000-000000000000}";
// The checksum of a file that is not there.
constexpr uint32_t kMissing = 0xFFFFFFFFu;
constexpr char kExplorer[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";

using testing_rows::Crc;
using testing_rows::Row;
using testing_rows::ToRow;

// Gives each test its own fake registry, files and environment, since GoogleTest builds a new
// fixture per test. A test fills the fakes first and scans afterwards, because a scan reads what
// they hold at that moment.
class UserPlacesTest : public ::testing::Test {
 protected:
  UserPlacesTest() {
    fp.files.AddFolder("C:\\WINDOWS\\system32");
    fp.files.AddFolder("C:\\Program Files\\Kelvane");
    // Variable names are stored in lower case although registry values write %APPDATA% or
    // %HOMEDRIVE%, so add new ones in lower case too. The roaming path in the Office test must
    // match appdata.
    fp.system.environment["appdata"] = "C:\\Users\\ann\\AppData\\Roaming";
    fp.system.environment["userprofile"] = "C:\\Users\\ann";
    fp.system.environment["programfiles"] = "C:\\Program Files";
  }

  // The entries of one group, in scan order.
  std::vector<TAutostartEntry> Group(uint8_t group) {
    // A full scan runs on every call, and the filter keeps the table's order, so a test can
    // compare order as well as content. The entries are copied out because the table ends with the
    // call.
    AutostartPaths paths;
    AutostartTable table;
    ScanAutostart(platform, paths, table, nullptr);
    std::vector<TAutostartEntry> found;
    for (const TAutostartEntry& e : table) {
      if (e.Group == group) found.push_back(e);
    }
    return found;
  }

  // Writes the default value (the empty name) of one subkey of the user's class as an expandable
  // string; part picks the subkey, such as InprocServer32 or TreatAs.
  void UserClass(const std::string& clsid, const std::string& part, const std::string& value) {
    fp.registry.SetExpandString(HKCU, kUserClasses + clsid + "\\" + part, "", value);
  }
  void MachineClass(const std::string& clsid, const std::string& dll) {
    fp.registry.SetExpandString(HKLM, kMachineClasses + clsid + "\\InprocServer32", "", dll);
  }

  fake::FakePlatform fp;
  // Built from fp, so it must stay declared after it: members are initialised in order of
  // declaration.
  Platform platform = fp.platform();
};

TEST_F(UserPlacesTest, ComHijacksListUserClassesThatTakeOverAClassWithTheMachinesFileBeside) {
  fp.files.AddFile("C:\\Users\\ann\\evil.dll", "evil");
  fp.files.AddFile("C:\\WINDOWS\\system32\\good.dll", "good");
  // Overrides the machine's class of the same CLSID.
  MachineClass(kClsidA, "%SystemRoot%\\system32\\good.dll");
  // Listed because the machine has a class A as well. The row shows that class's file after
  // expansion, so %SystemRoot%\system32\good.dll appears as "HKLM: C:\WINDOWS\system32\good.dll".
  UserClass(kClsidA, "InprocServer32", "C:\\Users\\ann\\evil.dll");
  // Adds a class that Explorer's ShellServiceObjectDelayLoad names.
  fp.registry.SetString(HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\ShellServiceObjectDelayLoad", "Tray",
                        kClsidB);
  // The quoted path alone becomes the file; -Embedding stays only in the value and the shown text.
  // B has no machine class, so the delay-load value is what gets it listed.
  UserClass(kClsidB, "LocalServer32", "\"C:\\Users\\ann\\evil.dll\" -Embedding");
  // A class of the user's own program that nothing of the system loads: not a hijack.
  UserClass(kClsidC, "InprocServer32", "C:\\Users\\ann\\own.dll");
  // Redirections: one to a class that points nowhere, and a scriptlet.
  UserClass(kClsidC, "TreatAs", kNowhere);
  UserClass(kClsidC, "ScriptletURL", "file:///C:/Users/ann/x.sct");
  // A TreatAs circle ends.
  UserClass(kNowhere, "TreatAs", kClsidC);
  fp.registry.SetString(HKCU, kUserClasses + std::string(kClsidC) + "\\TreatAs", "", kNowhere);

  std::vector<Row> rows;
  for (const TAutostartEntry& e : Group(group::ComHijacks)) rows.push_back(ToRow(e));
  const std::string user = std::string(kUserClasses);
  // Rows follow the sorted CLSIDs and, within C, the subkey names, not the order of the set-up.
  // The checksum tells two outcomes apart: kMissing where a file is named but not there, 0 where
  // no file could be named.
  const std::vector<Row> expected = {
      {0, "C:\\Users\\ann\\evil.dll", kCU, user + kClsidA + "\\InprocServer32", "", "C:\\Users\\ann\\evil.dll", 0,
       kClsidA, "HKLM: C:\\WINDOWS\\system32\\good.dll", group::ComHijacks, Crc("evil")},
      {0, "C:\\Users\\ann\\evil.dll", kCU, user + kClsidB + "\\LocalServer32", "",
       "\"C:\\Users\\ann\\evil.dll\" -Embedding", 0, kClsidB, "\"C:\\Users\\ann\\evil.dll\" -Embedding",
       group::ComHijacks, Crc("evil")},
      {0, "C:/Users/ann/x.sct", kCU, user + kClsidC + "\\ScriptletURL", "", "file:///C:/Users/ann/x.sct", 0, kClsidC,
       "ScriptletURL file:///C:/Users/ann/x.sct", group::ComHijacks, kMissing},
      // Redirected through the circle back to itself, C serves with its own DLL.
      {0, "C:\\Users\\ann\\own.dll", kCU, user + kClsidC + "\\TreatAs", "", kNowhere, 0, kClsidC,
       std::string("TreatAs ") + kNowhere, group::ComHijacks, kMissing},
      // The other way round the circle ends at a class without a server: no file.
      {0, "", kCU, user + kNowhere + "\\TreatAs", "", kClsidC, 0, kNowhere, std::string("TreatAs ") + kClsidC,
       group::ComHijacks, 0},
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(UserPlacesTest, ShellExtensionsResolveEachLoadPointToItsFileAndNameTheValueThatSwitchesIt) {
  fp.files.AddFile("C:\\WINDOWS\\system32\\shell32.dll", "shell32");
  fp.files.AddFile("C:\\x86\\bho.dll", "bho");
  // A bare file name: the row's value must stay shell32.dll as written, while its file is found as
  // C:\WINDOWS\system32\shell32.dll.
  MachineClass(kClsidA, "shell32.dll");
  fp.registry.SetString(HKLM, "Software\\Classes\\Wow6432Node\\CLSID\\" + std::string(kClsidB) + "\\InprocServer32",
                        "", "C:\\x86\\bho.dll");
  // A value named by the class, a handler whose default value names it, a
  // handler named by it (its switch is the class's server value), a BHO of
  // the 32-bit view, and a handler whose class points nowhere.
  fp.registry.SetString(HKCU, std::string(kExplorer) + "ShellExecuteHooks", kClsidA, "hook");
  fp.registry.SetString(HKLM, "Software\\Classes\\Directory\\shellex\\ContextMenuHandlers\\Share", "", kClsidA);
  fp.registry.AddKey(HKLM, "Software\\Classes\\*\\shellex\\PropertySheetHandlers\\" + std::string(kClsidA));
  // B is registered only under Software\Classes\Wow6432Node, so this row gets a file only if a
  // load point of the 32-bit view looks its class up in the 32-bit class tree.
  fp.registry.AddKey(HKLM, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                           "Browser Helper Objects\\" + std::string(kClsidB));
  // Still listed, with an empty file and checksum 0, since its value is a well-formed CLSID;
  // NoClass below holds plain text and must give no row.
  fp.registry.SetString(HKCU, "Software\\Classes\\Folder\\shellex\\ContextMenuHandlers\\Gone", "", kNowhere);
  fp.registry.SetString(HKCU, "Software\\Classes\\Folder\\shellex\\ContextMenuHandlers\\NoClass", "", "text");

  std::vector<Row> rows;
  for (const TAutostartEntry& e : Group(group::ShellExtensions)) rows.push_back(ToRow(e));
  const std::string shell32 = "C:\\WINDOWS\\system32\\shell32.dll";
  const std::string serverA = std::string(kMachineClasses) + kClsidA + "\\InprocServer32";
  const std::vector<Row> expected = {
      // Named by the key: the class's server value is its switch.
      {0, shell32, kLM, serverA, "", "shell32.dll", 0, kClsidA, kClsidA + (" " + shell32), group::ShellExtensions,
       Crc("shell32")},
      {0, shell32, kLM, "Software\\Classes\\Directory\\shellex\\ContextMenuHandlers\\Share", "", kClsidA, 0, "Share",
       kClsidA + (" " + shell32), group::ShellExtensions, Crc("shell32")},
      {0, "C:\\x86\\bho.dll", kLM, "Software\\Classes\\Wow6432Node\\CLSID\\" + std::string(kClsidB) + "\\InprocServer32",
       "", "C:\\x86\\bho.dll", 0, kClsidB, kClsidB + std::string(" C:\\x86\\bho.dll"), group::ShellExtensions,
       Crc("bho")},
      {0, shell32, kCU, std::string(kExplorer) + "ShellExecuteHooks", kClsidA, "hook", 0, kClsidA,
       kClsidA + (" " + shell32), group::ShellExtensions, Crc("shell32")},
      {0, "", kCU, "Software\\Classes\\Folder\\shellex\\ContextMenuHandlers\\Gone", "", kNowhere, 0, "Gone", kNowhere,
       group::ShellExtensions, 0},
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(UserPlacesTest, OfficeListsAddinsWithLoadBehaviourAndTheStartupFilesOfWordExcelAndOutlook) {
  const std::string addins = "Software\\Microsoft\\Office\\Excel\\Addins\\";
  fp.files.AddFile("C:\\addin\\x.dll", "addin");
  // The add-in's key name leads to its file by way of the class: Vendor.Addin names CLSID A in the
  // user's classes, and A's InprocServer32 in the machine's classes names C:\addin\x.dll.
  fp.registry.SetString(HKCU, "Software\\Classes\\Vendor.Addin\\CLSID", "", kClsidA);
  MachineClass(kClsidA, "C:\\addin\\x.dll");
  fp.registry.SetString(HKCU, addins + "Vendor.Addin", "FriendlyName", "Vendor tools");
  fp.registry.SetDword(HKCU, addins + "Vendor.Addin", "LoadBehavior", 3);
  fp.registry.SetDword(HKLM, "Software\\Wow6432Node\\Microsoft\\Office\\Word\\Addins\\Vsto", "LoadBehavior", 3);
  fp.registry.SetString(HKLM, "Software\\Wow6432Node\\Microsoft\\Office\\Word\\Addins\\Vsto", "Manifest",
                        "file:///C:/addin/tool.vsto|vstolocal");
  // LoadBehavior decides whether an add-in is listed; this key lacks it, so FriendlyName alone
  // gives no row.
  fp.registry.SetString(HKCU, addins + "NoBehaviour", "FriendlyName", "never loaded");
  const std::string roaming = "C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\";
  fp.files.AddFile(roaming + "Word\\STARTUP\\macros.dotm", "word");
  fp.files.AddFolder(roaming + "Excel\\XLSTART\\sub");
  fp.files.AddFile(roaming + "Excel\\XLSTART\\book.xlsm", "excel");
  fp.files.AddFile(roaming + "Outlook\\VbaProject.OTM", "outlook");

  std::vector<Row> rows;
  for (const TAutostartEntry& e : Group(group::OfficeAddins)) rows.push_back(ToRow(e));
  // Registry rows start with 0 and hold numbers as text, so the DWORD 3 reads "3"; file rows start
  // with 2 and have their registry columns empty.
  const std::vector<Row> expected = {
      {0, "C:\\addin\\x.dll", kCU, addins + "Vendor.Addin", "LoadBehavior", "3", 0, "Vendor tools",
       "Excel Vendor.Addin LoadBehavior=3", group::OfficeAddins, Crc("addin")},
      {0, "C:/addin/tool.vsto", kLM, "Software\\Wow6432Node\\Microsoft\\Office\\Word\\Addins\\Vsto", "LoadBehavior",
       "3", 0, "Vsto", "Word Vsto LoadBehavior=3", group::OfficeAddins, kMissing},
      {2, roaming + "Word\\STARTUP\\macros.dotm", "", "", "", "", 0, "macros.dotm",
       roaming + "Word\\STARTUP\\macros.dotm", group::OfficeAddins, Crc("word")},
      {2, roaming + "Excel\\XLSTART\\book.xlsm", "", "", "", "", 0, "book.xlsm", roaming + "Excel\\XLSTART\\book.xlsm",
       group::OfficeAddins, Crc("excel")},
      {2, roaming + "Outlook\\VbaProject.OTM", "", "", "", "", 0, "VbaProject.OTM", roaming + "Outlook\\VbaProject.OTM",
       group::OfficeAddins, Crc("outlook")},
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(UserPlacesTest, ScriptsAndSettingsListProfilesScreensaverAndTheUsersLoadAndRun) {
  // Documents redirected elsewhere: its profiles are found there.
  fp.registry.SetExpandString(HKCU, std::string(kExplorer) + "User Shell Folders", "Personal", "D:\\Docs\\%USERNAME%");
  // Expansion happens during the scan, so the variable may be set after the value that uses it:
  // %USERNAME% turns the Documents path into D:\Docs\ann.
  fp.system.environment["username"] = "ann";
  fp.files.AddFile("D:\\Docs\\ann\\WindowsPowerShell\\profile.ps1", "u1");
  fp.files.AddFile("D:\\Docs\\ann\\PowerShell\\Microsoft.PowerShell_profile.ps1", "u2");
  // Must stay out of the list: the redirected folder replaces the default Documents folder rather
  // than being searched beside it.
  fp.files.AddFile("C:\\Users\\ann\\Documents\\PowerShell\\profile.ps1", "not the user's documents");
  fp.files.AddFile("C:\\WINDOWS\\system32\\WindowsPowerShell\\v1.0\\profile.ps1", "m1");
  fp.files.AddFile("C:\\Program Files\\PowerShell\\7\\Microsoft.PowerShell_profile.ps1", "m2");
  fp.files.AddFile("C:\\Program Files\\saver one.scr", "saver");
  // Unquoted and with a space, yet taken as one path; cut at the space it would be C:\Program, and
  // the checksum would not match that of "saver".
  fp.registry.SetString(HKCU, "Control Panel\\Desktop", "SCRNSAVE.EXE", "C:\\Program Files\\saver one.scr");
  // An empty Load gives no row, while Run with two programs gives just one: its file is the first
  // program, C:\a.exe, and the value keeps its leading space and the comma.
  fp.registry.SetString(HKCU, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Load", "");
  fp.registry.SetString(HKCU, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Run",
                        " C:\\a.exe,C:\\b.exe");

  std::vector<std::string> files;
  std::vector<Row> values;
  for (const TAutostartEntry& e : Group(group::ScriptsAndSettings)) {
    // Files and registry values are checked separately, which leaves their order relative to each
    // other open. Within the files, the user's profiles must still come before the machine's.
    if (e.Kind == kFile) files.push_back(e.FileName.Str());
    if (e.Kind == kRegistryValue) values.push_back(ToRow(e));
  }
  EXPECT_EQ(files, (std::vector<std::string>{"D:\\Docs\\ann\\WindowsPowerShell\\profile.ps1",
                                             "D:\\Docs\\ann\\PowerShell\\Microsoft.PowerShell_profile.ps1",
                                             "C:\\WINDOWS\\system32\\WindowsPowerShell\\v1.0\\profile.ps1",
                                             "C:\\Program Files\\PowerShell\\7\\Microsoft.PowerShell_profile.ps1"}));
  const std::vector<Row> expected = {
      {0, "C:\\Program Files\\saver one.scr", kCU, "Control Panel\\Desktop", "SCRNSAVE.EXE",
       "C:\\Program Files\\saver one.scr", 0, "SCRNSAVE.EXE", "C:\\Program Files\\saver one.scr",
       group::ScriptsAndSettings, Crc("saver")},
      {0, "C:\\a.exe", kCU, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Run", " C:\\a.exe,C:\\b.exe",
       0, "Run", " C:\\a.exe,C:\\b.exe", group::ScriptsAndSettings, kMissing},
  };
  EXPECT_EQ(values, expected);
}

TEST_F(UserPlacesTest, StartupFoldersComeFromUserShellFoldersExpandedAndShellFoldersOnlyWithoutThem) {
  const std::string userShell = std::string(kExplorer) + "User Shell Folders";
  const std::string shell = std::string(kExplorer) + "Shell Folders";
  fp.files.AddFile("E:\\Redirected\\Startup\\run.bat", "redirected");
  fp.files.AddFile("C:\\Stale\\old.bat", "stale cache");
  fp.files.AddFile("C:\\Common\\all.bat", "common");
  // With homedrive set to E: this becomes E:\Redirected\Startup, and it wins over the C:\Stale of
  // Shell Folders.
  fp.registry.SetExpandString(HKCU, userShell, "Startup", "%HOMEDRIVE%\\Redirected\\Startup");
  fp.system.environment["homedrive"] = "E:";
  fp.registry.SetString(HKCU, shell, "Startup", "C:\\Stale");
  // The fallback is settled for each folder: Common Startup has no value under User Shell Folders,
  // so this one is used even though the user's own Shell Folders value is ignored.
  fp.registry.SetString(HKLM, shell, "Common Startup", "C:\\Common");

  std::vector<std::string> files;
  for (const TAutostartEntry& e : Group(group::StartupFolders)) files.push_back(e.FileName.Str());
  EXPECT_EQ(files, (std::vector<std::string>{"E:\\Redirected\\Startup\\run.bat", "C:\\Common\\all.bat"}));
}

TEST_F(UserPlacesTest, ABadClassTreeListsWhatCanBeReadAndTheScanGoesOn) {
  // Keys without values, a server value that is a number, a CLSID that is no CLSID.
  fp.registry.AddKey(HKCU, kUserClasses + std::string(kClsidA) + "\\InprocServer32");
  // A number is no path, but the value still stands in front of the machine's class, so its row is
  // kept.
  fp.registry.SetDword(HKCU, kUserClasses + std::string(kClsidB) + "\\InprocServer32", "", 7);
  MachineClass(kClsidB, "C:\\m.dll");
  fp.registry.SetString(HKCU, kUserClasses + std::string("not a clsid") + "\\TreatAs", "", "{broken");
  fp.registry.SetString(HKCU, std::string(kExplorer) + "SharedTaskScheduler", "{short}", "");
  fp.registry.SetString(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "After", "C:\\after.exe");

  AutostartPaths paths;
  AutostartTable table;
  // Looks at the whole table instead of calling Group, since a bad class in one group must leave
  // the entries of the others in place.
  ScanAutostart(platform, paths, table, nullptr);
  std::vector<std::string> listed;
  for (const TAutostartEntry& e : table) listed.push_back(std::to_string(e.Group) + " " + e.KeyPath.Str());
  // Each text is the group's number and the key path. Class A is absent because its key has no
  // value to list, and the broken key comes before B because "n" sorts before an opening brace.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "0 Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                        "29 Software\\Classes\\CLSID\\not a clsid\\TreatAs",
                        "29 Software\\Classes\\CLSID\\" + std::string(kClsidB) + "\\InprocServer32",
                        "30 Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\SharedTaskScheduler",
                    }));
}

// The check mark takes a place's value away and writes it back as it was: a
// number stays a number, an expandable path stays expandable.
TEST_F(UserPlacesTest, DeactivatedValuesComeBackWithTheirType) {
  AutostartPaths paths;
  // Has to be the folder that Load gets below: what is saved on switching off is read back from
  // there after the rescan.
  paths.AppPath = kApp;
  fp.registry.SetDword(HKCU, "Software\\Microsoft\\Office\\Word\\Addins\\A", "LoadBehavior", 3);
  // Needed for the listing: a user class that overrides nothing and that nothing of the system
  // loads is not reported, and the second case would find no entry.
  MachineClass(kClsidA, "C:\\m.dll");
  UserClass(kClsidA, "InprocServer32", "%APPDATA%\\u.dll");
  AutostartTable table;
  ScanAutostart(platform, paths, table, nullptr);
  LanguageStrings language(std::vector<std::string>(200, "-"));
  fake::ScriptedPrompts prompts;
  InactiveList inactive;
  ASSERT_TRUE(inactive.Load(fp.files, kApp, table));
  const EntryStateContext context{platform, paths, language, prompts, [] { return 5u; }};
  struct Case {
    uint8_t group;
    std::string keyPath;
    std::string name;
    RegValue before;
  };
  const std::vector<Case> cases = {
      {group::OfficeAddins, "Software\\Microsoft\\Office\\Word\\Addins\\A", "LoadBehavior", {RegType::DWord, "3"}},
      {group::ComHijacks, kUserClasses + std::string(kClsidA) + "\\InprocServer32", "",
       {RegType::ExpandString, "%APPDATA%\\u.dll"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyPath);
    // The table's size stands for "not found"; the ASSERT_LT after the search ends the test before
    // it could be used as an index.
    size_t index = table.size();
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i].Group == c.group && table[i].KeyPath.View() == c.keyPath) index = i;
    }
    ASSERT_LT(index, table.size());
    ASSERT_EQ(SetEntryActive(context, table, inactive, index, false), SetActiveResult::Done);
    EXPECT_EQ(fp.registry.FindValue(HKCU, c.keyPath, c.name), nullptr);
    // A restart in between: the details come from aseinactive.exact.
    AutostartTable rescanned;
    ScanAutostart(platform, paths, rescanned, nullptr);
    InactiveList reloaded;
    ASSERT_TRUE(reloaded.Load(fp.files, kApp, rescanned));
    table = rescanned;
    inactive = reloaded;
    // The rescan no longer finds the deleted value, so the switched-off entry comes from Load,
    // which puts it at the end of the table; that is why the last row is the one switched on
    // again.
    ASSERT_EQ(SetEntryActive(context, table, inactive, table.size() - 1, true), SetActiveResult::Done);
    const RegValue* back = fp.registry.FindValue(HKCU, c.keyPath, c.name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type, c.before.type);
    EXPECT_EQ(back->text, c.before.text);
  }
}

// Accepted is the 38-character form, braces included, with hex digits of either case in groups of
// 8-4-4-4-12. The refused texts have no braces, eleven digits in the last group, an underscore for
// a hyphen, the letter g, or nothing at all.
TEST(ClsidTest, LooksLikeClsid) {
  struct Case {
    const char* text;
    bool clsid;
  };
  const Case cases[] = {{"{11111111-2222-3333-4444-555555555555}", true},
                        {"{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}", true},
                        {"11111111-2222-3333-4444-555555555555", false},
                        {"{11111111-2222-3333-4444-55555555555}", false},
                        {"{11111111-2222-3333-4444_555555555555}", false},
                        {"{1111111g-2222-3333-4444-555555555555}", false},
                        {"", false}};
  for (const Case& c : cases) EXPECT_EQ(places::LooksLikeClsid(c.text), c.clsid) << c.text;
}

}  // namespace
}  // namespace kv
