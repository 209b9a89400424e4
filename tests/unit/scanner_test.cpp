/*
 * Runs the autostart scan on a fake PC and compares the table it fills with rows written out by
 * hand. A test plants registry values, files and links in a FakePlatform, calls ScanAutostart, and
 * turns the entries into Row values that can be compared and printed. Tests on the fixture start
 * from one well-filled machine, may change it before they scan and can look at the table the scan
 * leaves behind; the others build a small machine for one rule. Expected rows stand in table
 * order, so a wrong order fails just as a wrong field does.
 */
#include "core/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/language.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/run_key.h"
#include "tests/unit/entry_rows.h"

namespace kv {
namespace {

constexpr RootKey HKCR = RootKey::ClassesRoot;
constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;
// Entries keep the root key as decimal text of its Win32 handle value: HKEY_CURRENT_USER is
// 0x80000001, which is 2147483649.
constexpr const char* kCU = "2147483649";
constexpr const char* kLM = "2147483650";
constexpr const char* kCR = "2147483648";
// Expected where an entry names something that has no content to sum up: the subfolder Sub and the
// link whose target is gone. Entries for win.ini and system.ini hold 0 instead.
constexpr uint32_t kNoFile = 0xFFFFFFFFu;

using testing_rows::Crc;
using testing_rows::Reg;
using testing_rows::Row;
using testing_rows::ToRow;

// Converts the table in its own order and checks on the way that each entry is active, as a Row
// does not show that. EXPECT is used because gtest's ASSERT macros need a void function.
std::vector<Row> Rows(const AutostartTable& table) {
  std::vector<Row> rows;
  for (const TAutostartEntry& e : table) {
    EXPECT_EQ(e.Active, 1) << ToRow(e);
    rows.push_back(ToRow(e));
  }
  return rows;
}


// A row of kind 2, used for startup folder files, batch files and explorer.exe: the path is filled
// and the four registry texts stay empty.
Row File(std::string path, std::string caption, std::string detail, int warn, int group, uint32_t checksum) {
  return Row{2, std::move(path), "", "", "", "", warn, std::move(caption), std::move(detail), group, checksum};
}

using fake::kRun;
const char* const kRunServices = "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices";
const char* const kRunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const char* const kRunServicesOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce";
const char* const kRunOnceEx = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx";
// This path and the next two begin with a backslash while the run keys do not. The rows are
// expected with the same spelling, so adding or dropping one breaks the comparison.
const char* const kActiveSetup = "\\Software\\Microsoft\\Active Setup\\Installed Components";
const char* const kVxd = "\\System\\CurrentControlSet\\Services\\VxD";
const char* const kIcqApps = "\\Software\\Mirabilis\\ICQ\\Agent\\Apps";
const char* const kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

LanguageStrings TenLines() {
  // Ten lines give the indexes 0 to 9. All but the last hold the same word, so a caption taken
  // from another line shows up as "group".
  std::vector<std::string> lines(10, "group");
  lines[9] = "Explorer im Wurzelverzeichnis";
  return LanguageStrings(lines);
}

// One machine with something in every location, set up so that order, root
// and spelling mistakes all show.
class FullMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& reg = pc.registry;
    // Group 0: the same name under both roots; a number between two texts.
    reg.SetString(HKCU, kRun, "Tool", "c:\\tool.exe /user");
    reg.SetString(HKCU, kRunServices, "Svc", "svc.exe");
    reg.SetString(HKCU, kRunOnce, "Once", "once.exe");
    reg.SetString(HKLM, kRun, "Tool", "c:\\tool.exe /machine");
    // Data that is a number is listed as its decimal text, "42".
    reg.SetDword(HKLM, kRun, "Flags", 42);
    // The key's default value: its row has an empty name, and %windir% stays unexpanded in the
    // expected text.
    reg.SetExpandString(HKLM, kRun, "", "%windir%\\after.exe");
    reg.SetString(HKLM, kRunServices, "MSvc", "msvc.exe");
    reg.SetString(HKLM, kRunOnce, "MOnce", "monce.exe");
    reg.SetString(HKLM, kRunServicesOnce, "MSOnce", "msonce.exe");
    reg.SetString(HKLM, std::string(kRunOnceEx) + "\\0001", "Step", "step.exe");  // subkeys only: nothing

    // Group 1: stored in lower case; listed as the scanner spells it. No piffile.
    reg.SetString(HKCR, "exefile\\shell\\open\\command", "", "\"%1\" %*");
    reg.SetString(HKCR, "comfile\\shell\\open\\command", "", "\"%1\" %*");
    reg.SetString(HKCR, "batfile\\shell\\open\\command", "", "\"%1\" %*");
    // The key alone is enough for a row: HTA is expected with an empty value, whereas piffile,
    // which has no key, gives none.
    reg.AddKey(HKCR, "htafile\\shell\\open\\command");  // no default value

    // Group 2: one with a name, one without StubPath, one with "stubpath".
    reg.SetString(HKLM, std::string(kActiveSetup) + "\\{A}", "", "Component A");
    reg.SetString(HKLM, std::string(kActiveSetup) + "\\{A}", "StubPath", "a.exe /install");
    reg.SetString(HKLM, std::string(kActiveSetup) + "\\{B}", "Version", "1,0");
    // Found in spite of its lower case and listed as "StubPath"; without a default value the
    // detail stays empty.
    reg.SetString(HKLM, std::string(kActiveSetup) + "\\{C}", "stubpath", "c.exe");

    // Group 3.
    reg.SetString(HKLM, std::string(kVxd) + "\\VNETSUP", "StaticVxD", "vnetsup.vxd");
    // Without StaticVxD the key gives no row. For VNETSUP the driver's file becomes the caption
    // and the key's name the detail.
    reg.SetString(HKLM, std::string(kVxd) + "\\NoDriver", "Start", "0");

    // Group 4.
    reg.SetString(HKCU, kIcqApps, "Mail", "mail.exe");
    reg.SetString(HKCU, std::string(kIcqApps) + "\\test", "Pager", "pager.exe");

    // Group 5: a hidden desktop.ini, a subfolder and a program in the user's
    // folder; links with either spelling of the extension in the common one.
    reg.SetString(HKCU, kShellFolders, "Startup", "C:\\Users\\u\\Startup");
    reg.SetString(HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders", "Common Startup",
                  "C:\\ProgramData\\Startup");
    pc.files.AddFile("C:\\Users\\u\\Startup\\desktop.ini", "[.ShellClassInfo]", attr::Hidden | attr::System);
    // Subfolders are listed as well, with the checksum kNoFile. The rows are expected in order of
    // name, so prog.exe comes before Sub although it is added later.
    pc.files.AddFolder("C:\\Users\\u\\Startup\\Sub");
    // A file of the same name in the current folder must not stand in for it.
    pc.files.AddFile("C:\\Users\\u\\Startup\\prog.exe", "in the startup folder");
    pc.files.AddFile(pc.files.currentFolder + "\\prog.exe", "in the current folder");
    pc.files.AddFile("C:\\ProgramData\\Startup\\Tool.lnk", "link");
    pc.files.AddFile("C:\\ProgramData\\Startup\\Other.Lnk", "link");
    pc.shell.AddLink("C:\\ProgramData\\Startup\\Tool.lnk", "C:\\Tools\\tool.exe");
    // A link is listed under its own path, but its detail and checksum come from the target. This
    // target does not exist, so the checksum is kNoFile; tool.exe below gives the checksum of
    // "tool program".
    pc.shell.AddLink("C:\\ProgramData\\Startup\\Other.Lnk", "C:\\Tools\\gone.exe");
    pc.files.AddFile("C:\\Tools\\tool.exe", "tool program");

    // Group 6: load and run present but empty.
    pc.files.AddFile("C:\\WINDOWS\\win.ini", "[windows]\r\nload=\r\nrun=\r\n");
    // Explorer.exe is the usual shell, yet it is expected to be listed, and with the warn field at
    // 1; the empty load and run rows have 0.
    pc.files.AddFile("C:\\WINDOWS\\system.ini", "[boot]\r\nshell=Explorer.exe\r\n");

    // Group 7: added in reverse of the scanner's order.
    pc.files.AddFile("C:\\WINDOWS\\wininit.ini", "[rename]");
    pc.files.AddFile("c:\\autoexec.bat", "@echo off");
    pc.files.AddFile("C:\\WINDOWS\\system32\\winstart.bat", "rem sys");
    pc.files.AddFile("c:\\winstart.bat", "rem root");

    // Group 8.
    pc.files.AddFile("c:\\explorer.exe", "not the real one");
  }

  // Refills the shared table and returns it as rows. When the scan throws, the conversion is
  // skipped and the table keeps the entries made so far, which a test can then inspect.
  std::vector<Row> Scan(const LanguageStrings* language) {
    ScanAutostart(pc.platform(), paths, table, language);
    return Rows(table);
  }

  fake::FakePlatform pc;
  AutostartPaths paths;
  AutostartTable table;
};

TEST_F(FullMachine, ListsEveryLocationInGroupOrderWithItsFields) {
  const LanguageStrings language = TenLines();
  // Reg takes the root, key path, value name, value, caption and detail; the last argument is the
  // group, which rises from 0 to 8 down the list.
  const std::vector<Row> expected = {
      Reg(kCU, kRun, "Tool", "c:\\tool.exe /user", "Tool", "c:\\tool.exe /user", 0, 0),
      Reg(kCU, kRunServices, "Svc", "svc.exe", "Svc", "svc.exe", 0, 0),
      Reg(kCU, kRunOnce, "Once", "once.exe", "Once", "once.exe", 0, 0),
      Reg(kLM, kRun, "Tool", "c:\\tool.exe /machine", "Tool", "c:\\tool.exe /machine", 0, 0),
      Reg(kLM, kRun, "Flags", "42", "Flags", "42", 0, 0),
      Reg(kLM, kRun, "", "%windir%\\after.exe", "", "%windir%\\after.exe", 0, 0),
      Reg(kLM, kRunServices, "MSvc", "msvc.exe", "MSvc", "msvc.exe", 0, 0),
      Reg(kLM, kRunOnce, "MOnce", "monce.exe", "MOnce", "monce.exe", 0, 0),
      Reg(kLM, kRunServicesOnce, "MSOnce", "msonce.exe", "MSOnce", "msonce.exe", 0, 0),

      Reg(kCR, "\\exefile\\shell\\open\\command", "", "\"%1\" %*", "EXE", "\"%1\" %*", 0, 1),
      Reg(kCR, "\\comfile\\shell\\open\\command", "", "\"%1\" %*", "COM", "\"%1\" %*", 0, 1),
      Reg(kCR, "\\batfile\\shell\\open\\command", "", "\"%1\" %*", "BAT", "\"%1\" %*", 0, 1),
      Reg(kCR, "\\htafile\\Shell\\open\\Command", "", "", "HTA", "", 0, 1),

      Reg(kLM, std::string(kActiveSetup) + "\\{A}", "StubPath", "a.exe /install", "{A}", "Component A", 1, 2),
      Reg(kLM, std::string(kActiveSetup) + "\\{C}", "StubPath", "c.exe", "{C}", "", 1, 2),

      Reg(kLM, std::string(kVxd) + "\\VNETSUP", "StaticVxD", "vnetsup.vxd", "vnetsup.vxd", "VNETSUP", 1, 3),

      Reg(kCU, kIcqApps, "Mail", "mail.exe", "Mail", "mail.exe", 1, 4),
      Reg(kCU, std::string(kIcqApps) + "\\test", "Pager", "pager.exe", "Pager", "pager.exe", 1, 4),

      File("C:\\Users\\u\\Startup\\desktop.ini", "desktop.ini", "desktop.ini", 0, 5, Crc("[.ShellClassInfo]")),
      File("C:\\Users\\u\\Startup\\prog.exe", "prog.exe", "prog.exe", 0, 5, Crc("in the startup folder")),
      File("C:\\Users\\u\\Startup\\Sub", "Sub", "Sub", 0, 5, kNoFile),
      File("C:\\ProgramData\\Startup\\Other.Lnk", "Other.Lnk", "C:\\Tools\\gone.exe", 0, 5, kNoFile),
      File("C:\\ProgramData\\Startup\\Tool.lnk", "Tool.lnk", "C:\\Tools\\tool.exe", 0, 5, Crc("tool program")),

      Row{1, "C:\\WINDOWS\\win.ini", "windows", "", "load", "", 0, "[WIN.INI] [WINDOWS] LOAD", "", 6, 0},
      Row{1, "C:\\WINDOWS\\win.ini", "windows", "", "run", "", 0, "[WIN.INI] [WINDOWS] RUN", "", 6, 0},
      Row{1, "C:\\WINDOWS\\system.ini", "boot", "", "shell", "Explorer.exe", 1, "[SYSTEM.INI] [BOOT] SHELL",
          "Explorer.exe", 6, 0},

      File("c:\\winstart.bat", "c:\\winstart.bat", "", 1, 7, Crc("rem root")),
      File("C:\\WINDOWS\\system32\\winstart.bat", "C:\\WINDOWS\\system32\\winstart.bat", "", 1, 7, Crc("rem sys")),
      File("c:\\autoexec.bat", "c:\\autoexec.bat", "", 1, 7, Crc("@echo off")),
      File("C:\\WINDOWS\\wininit.ini", "C:\\WINDOWS\\wininit.ini", "", 1, 7, Crc("[rename]")),

      File("c:\\explorer.exe", "Explorer im Wurzelverzeichnis", "", 1, 8, Crc("not the real one")),
  };
  const std::vector<Row> rows = Scan(&language);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "entry " << i;
  EXPECT_EQ(paths.WindowsDir, "C:\\WINDOWS\\");
  EXPECT_EQ(paths.SystemDir, "C:\\WINDOWS\\system32\\");
}

TEST_F(FullMachine, ValuesThatAreNotTextAreListedAsTextAndTheScanGoesOn) {
  // The fixture's Tool comes first under this key, so the three new values land in rows 1 to 3.
  // Bytes become two-digit hex parted by blanks, and the strings of a multi-string are joined by
  // one blank.
  pc.registry.SetBinary(HKCU, kRun, "Blob", {0x0a, 0xff, 0x00});
  pc.registry.SetMultiString(HKCU, kRun, "Multi", {"a.exe", "b.exe"});
  pc.registry.SetString(HKCU, kRun, "Later", "later.exe");
  const std::vector<Row> rows = Scan(nullptr);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[1].value, "0a ff 00");
  EXPECT_EQ(rows[2].value, "a.exe b.exe");
  EXPECT_EQ(rows[3].valueName, "Later");
  // Group 8 is the last one here, so an entry there shows that the odd values did not stop the
  // scan.
  EXPECT_EQ(rows.back().group, 8);
}

TEST_F(FullMachine, ExplorerEntryCaptionComesFromLineNineOrStaysEmpty) {
  EXPECT_EQ(Scan(nullptr).back(), File("c:\\explorer.exe", "", "", 1, 8, Crc("not the real one")));

  const LanguageStrings shortLanguage(std::vector<std::string>(9, "group"));
  EXPECT_THROW(Scan(&shortLanguage), LanguageIndexError);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.back().Group, 7) << "the entries before group 8 stay";

  pc.files.Delete("c:\\explorer.exe");
  EXPECT_EQ(Scan(&shortLanguage).back().group, 7) << "no file, no line read";
}

TEST_F(FullMachine, TextsLongerThan255AreCut) {
  const std::string longName(300, 'n');
  pc.registry.SetString(HKCU, kRun, longName, std::string(400, 'v'));
  Scan(nullptr);
  // Tool is entry 0, so the long value is entry 1. Its name of 300 and its data of 400 characters
  // both keep their first 255.
  const TAutostartEntry& e = table[1];
  EXPECT_EQ(e.ValueName.length, 255);
  EXPECT_EQ(e.Caption.Str(), longName.substr(0, 255));
  EXPECT_EQ(e.Value.Str(), std::string(255, 'v'));
}

TEST(ScanAutostart, EmptyMachineGivesAnEmptyTable) {
  fake::FakePlatform pc;
  AutostartPaths paths;
  AutostartTable table(3, ZeroEntry());  // left over from an earlier scan
  ScanAutostart(pc.platform(), paths, table, nullptr);
  EXPECT_TRUE(table.empty());
}

TEST(ScanAutostart, IcqTestKeyIsReadAlsoWhenAppsHasNoValues) {
  fake::FakePlatform pc;
  pc.registry.AddKey(HKCU, kIcqApps);
  pc.registry.SetString(HKCU, std::string(kIcqApps) + "\\test", "Pager", "pager.exe");
  pc.registry.SetString(HKCU, "\\Software\\Mirabilis\\ICQ\\Agent\\Other\\test", "Stray", "stray.exe");
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  const std::vector<Row> expected = {
      Reg(kCU, std::string(kIcqApps) + "\\test", "Pager", "pager.exe", "Pager", "pager.exe", 1, 4)};
  EXPECT_EQ(Rows(table), expected);
}

TEST(ScanAutostart, StartupFolderThatDoesNotExistIsSkipped) {
  fake::FakePlatform pc;
  pc.registry.SetString(HKCU, kShellFolders, "Startup", "C:\\Nowhere");
  // The missing load key gives no row, unlike the empty one in the full machine. The RUN row, from
  // a later group, shows that the scan went on past the folder.
  pc.files.AddFile("C:\\WINDOWS\\win.ini", "[windows]\r\nrun=x.exe\r\n");  // no load key
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Caption.Str(), "[WIN.INI] [WINDOWS] RUN");
}

// The machine keys of 32-bit programs as 64-bit Windows keeps them.
std::string Wow(std::string_view path) {
  // Cuts off "Software\", which is 9 characters or 10 with a leading backslash, and puts the
  // longer prefix in its place: "\Software\Microsoft\X" becomes
  // "\Software\Wow6432Node\Microsoft\X". The path must begin with Software, as the cut goes by
  // length and does not look at the text.
  const bool slash = !path.empty() && path.front() == '\\';
  return (slash ? "\\" : "") + std::string("Software\\Wow6432Node\\") + std::string(path.substr(slash ? 10 : 9));
}

TEST(ScanAutostart, MachineKeysOf32BitProgramsFollowTheEightRunKeysInTheSameOrder) {
  fake::FakePlatform pc;
  auto& reg = pc.registry;
  // Set up in reverse, so the order can only come from the scanner.
  for (const char* key : {kRunOnceEx, kRunServicesOnce, kRunOnce, kRunServices, kRun}) {
    // Name and data tell the two views apart, and the data repeats the key, so a value listed
    // under the wrong key shows.
    reg.SetString(HKLM, Wow(key), "W", std::string("w-") + key);
    reg.SetString(HKLM, key, "M", std::string("m-") + key);
  }
  reg.SetString(HKCU, Wow(kRun), "NotAUserKey", "x.exe");  // only the machine has a 32-bit view
  reg.SetString(HKCU, kRun, "U", "u.exe");
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);

  std::vector<Row> expected = {Reg(kCU, kRun, "U", "u.exe", "U", "u.exe", 0, 0)};
  for (const char* key : {kRun, kRunServices, kRunOnce, kRunServicesOnce, kRunOnceEx})
    expected.push_back(Reg(kLM, key, "M", std::string("m-") + key, "M", std::string("m-") + key, 0, 0));
  for (const char* key : {kRun, kRunServices, kRunOnce, kRunServicesOnce, kRunOnceEx})
    expected.push_back(Reg(kLM, Wow(key), "W", std::string("w-") + key, "W", std::string("w-") + key, 0, 0));
  EXPECT_EQ(Rows(table), expected);
  // One user row and five native rows come first, so index 6 is the first 32-bit row. Its path is
  // written out in full to check Wow itself.
  EXPECT_EQ(expected[6].keyPath, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run");
}

TEST(ScanAutostart, ActiveSetupOf32BitProgramsFollowsTheNativeKeyAndPrecedesVxd) {
  fake::FakePlatform pc;
  auto& reg = pc.registry;
  reg.SetString(HKLM, std::string(kVxd) + "\\V", "StaticVxD", "v.vxd");
  reg.SetString(HKLM, Wow(kActiveSetup) + "\\{W}", "StubPath", "w.exe");
  reg.SetString(HKLM, Wow(kActiveSetup) + "\\{W}", "", "32-bit");
  reg.SetString(HKLM, std::string(kActiveSetup) + "\\{N}", "StubPath", "n.exe");
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  const std::vector<Row> expected = {
      Reg(kLM, std::string(kActiveSetup) + "\\{N}", "StubPath", "n.exe", "{N}", "", 1, 2),
      Reg(kLM, "\\Software\\Wow6432Node\\Microsoft\\Active Setup\\Installed Components\\{W}", "StubPath", "w.exe",
          "{W}", "32-bit", 1, 2),
      Reg(kLM, std::string(kVxd) + "\\V", "StaticVxD", "v.vxd", "v.vxd", "V", 1, 3),
  };
  EXPECT_EQ(Rows(table), expected);
}

TEST(ScanAutostart, ValuesWhoseNamesShareOneAnsiFormAreEachListedWithTheirOwnData) {
  // "HiddenЖx" and "HiddenЩx" both reach the core as "Hidden?x"; reading
  // back by that name could give only one of them.
  fake::FakePlatform pc;
  pc.registry.SetString(HKCU, kRun, "Hidden?x", "c:\\evil.exe");
  pc.registry.AddTwinValue(HKCU, kRun, "Hidden?x", "c:\\other.exe");
  pc.registry.AddTwinValue(HKCU, std::string(kIcqApps), "?", "a.exe");
  pc.registry.AddTwinValue(HKCU, std::string(kIcqApps), "?", "b.exe");
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  const std::vector<Row> expected = {
      Reg(kCU, kRun, "Hidden?x", "c:\\evil.exe", "Hidden?x", "c:\\evil.exe", 0, 0),
      Reg(kCU, kRun, "Hidden?x", "c:\\other.exe", "Hidden?x", "c:\\other.exe", 0, 0),
      Reg(kCU, kIcqApps, "?", "a.exe", "?", "a.exe", 1, 4),
      Reg(kCU, kIcqApps, "?", "b.exe", "?", "b.exe", 1, 4),
  };
  EXPECT_EQ(Rows(table), expected);
}

TEST(ScanAutostart, AStartupFolderListingCutShortKeepsTheNamesFoundAndTheScanGoesOn) {
  fake::FakePlatform pc;
  pc.registry.SetString(HKCU, kShellFolders, "Startup", "C:\\Users\\u\\Startup");
  pc.registry.SetString(HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders",
                        "Common Startup", "C:\\ProgramData\\Startup");
  for (const char* name : {"a.exe", "b.exe", "c.exe"}) pc.files.AddFile(std::string("C:\\Users\\u\\Startup\\") + name, name);
  pc.files.AddFile("C:\\ProgramData\\Startup\\common.exe", "common.exe");
  // The listing breaks off after two of the three names: a.exe and b.exe are kept and c.exe is
  // lost. The common folder must still give its row.
  pc.files.FailListingAfter("C:\\Users\\u\\Startup", 2);
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  const std::vector<Row> expected = {
      File("C:\\Users\\u\\Startup\\a.exe", "a.exe", "a.exe", 0, 5, Crc("a.exe")),
      File("C:\\Users\\u\\Startup\\b.exe", "b.exe", "b.exe", 0, 5, Crc("b.exe")),
      File("C:\\ProgramData\\Startup\\common.exe", "common.exe", "common.exe", 0, 5, Crc("common.exe")),
  };
  EXPECT_EQ(Rows(table), expected);
}

TEST(ReadSystemDirs, AppendsABackslashOnlyWhenMissing) {
  struct Case { const char* folder; const char* dir; };
  for (const Case& c : {Case{"C:\\WINDOWS", "C:\\WINDOWS\\"}, Case{"D:\\", "D:\\"}}) {
    SCOPED_TRACE(c.folder);
    fake::FakeSystem system;
    system.windowsFolder = c.folder;
    // The system folder differs from the Windows folder by one letter, so mixing the two up shows:
    // "D:\" stays as it is, while "D:\x" becomes "D:\x\".
    system.systemFolder = std::string(c.folder) + "x";
    AutostartPaths paths;
    ReadSystemDirs(system, paths);
    EXPECT_EQ(paths.WindowsDir, c.dir);
    EXPECT_EQ(paths.SystemDir, std::string(c.folder) + "x\\");
  }
}

}  // namespace
}  // namespace kv
