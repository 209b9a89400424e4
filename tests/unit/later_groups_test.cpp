// The later groups, 9 to 13 (policy Run keys, Winlogon, debugger hijacks,
// scheduled tasks, services), and Task Manager's own switch: what the
// scan lists, and what ticking, deleting and editing do with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entry_ops.h"
#include "core/language.h"
#include "core/scanner.h"
#include "core/startup_approved.h"
#include "core/ui/autostart_page_model.h"
#include "tests/fakes/autostart_page.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/run_key.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/entry_rows.h"

namespace kv {
namespace {

using fake::ScriptedPrompts;
using Kind = ScriptedPrompts::Kind;

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;
// Entries carry their registry root as decimal text. These two are 0x80000001 and 0x80000002, the
// values of HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
constexpr char kCU[] = "2147483649";
constexpr char kLM[] = "2147483650";
using fake::kRun;
constexpr char kRun32[] = "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kPolicyRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
constexpr char kPolicyRun32[] = "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
constexpr char kWinlogon[] = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr char kWinlogon32[] = "\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr char kIfeo[] = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
constexpr char kIfeo32[] = "\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
constexpr char kWindows[] = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr char kWindows32[] = "\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";

using testing_rows::Crc;
using testing_rows::Reg;
using testing_rows::Row;
using testing_rows::ToRow;

LanguageStrings FullLanguage() {
  std::vector<std::string> lines;
  for (int i = 0; i < 185; ++i) lines.push_back("line" + std::to_string(i));
  lines[180] = "delete task %s running %s?";
  lines[181] = "task %s stays";
  return LanguageStrings(std::move(lines));
}

// Something in every later place, plus entries each rule must leave out.
void FillLaterPlaces(fake::FakePlatform& pc) {
  auto& reg = pc.registry;
  reg.SetString(HKCU, kPolicyRun, "UserPolicy", "C:\\p\\user.exe");
  reg.SetString(HKLM, kPolicyRun, "MachinePolicy", "C:\\p\\machine.exe");
  reg.SetString(HKLM, kPolicyRun32, "Policy32", "C:\\p\\x86.exe");

  // Winlogon: only the three values of the machine, the user's Shell.
  reg.SetString(HKLM, kWinlogon, "AutoRestartShell", "1");
  // The comma at the end belongs to the value, and the expected entry keeps it.
  reg.SetString(HKLM, kWinlogon, "Userinit", "C:\\WINDOWS\\system32\\userinit.exe,");
  reg.SetString(HKLM, kWinlogon, "Shell", "explorer.exe");
  reg.SetString(HKLM, kWinlogon32, "Taskman", "C:\\evil\\taskman.exe");
  reg.SetString(HKCU, kWinlogon, "Shell", "C:\\kiosk\\shell.exe");
  reg.SetString(HKCU, kWinlogon, "Userinit", "ignored for the user");

  // Hijacks: subkeys with a Debugger value, and AppInit_DLLs unless blank.
  reg.SetString(HKLM, std::string(kIfeo) + "\\sethc.exe", "Debugger", "C:\\WINDOWS\\system32\\cmd.exe");
  reg.SetString(HKLM, std::string(kIfeo) + "\\other.exe", "GlobalFlag", "0x200");
  reg.SetString(HKLM, std::string(kIfeo) + "\\notepad.exe", "Debugger", "C:\\x\\dbg.exe");
  // The value name is in lower case on purpose: registry names compare without case, and the entry
  // is expected with the name "Debugger".
  reg.SetString(HKLM, std::string(kIfeo32) + "\\utilman.exe", "debugger", "C:\\x\\u.exe");
  reg.SetString(HKLM, kWindows, "AppInit_DLLs", "C:\\x\\hook.dll");
  reg.SetString(HKLM, kWindows32, "AppInit_DLLs", " ");

  // Tasks: two programs of one task (quoted, with a variable; a bare name
  // found in the system folder), a disabled task, a task without programs.
  pc.files.AddFile("C:\\WINDOWS\\updater.exe", "updater program");
  // Both task programs exist with known contents, so the expected entries can name their
  // checksums. The bare name "rundll32.exe" has to resolve to this path.
  pc.files.AddFile("C:\\WINDOWS\\system32\\rundll32.exe", "rundll32 program");
  pc.tasks.Add("\\Vendor\\Update", true,
               {{"\"%windir%\\updater.exe\"", "/silent"}, {"rundll32.exe", ""}});
  // No such file is added, which is why this entry's expected checksum is 0xFFFFFFFF.
  pc.tasks.Add("\\Off", false, {{"C:\\gone\\off.exe", "-x"}});
  pc.tasks.Add("\\ComHandlerOnly", true, {});

  // Services: automatic ones, wherever their program lies; drivers apart.
  pc.services.Add("VendorSvc", "Vendor Service", "\"C:\\Program Files\\Vendor\\svc.exe\" -k run",
                  service_start::Automatic);
  pc.services.Add("Hosted", "Hosted", "C:\\WINDOWS\\system32\\svchost.exe -k netsvcs", service_start::Automatic);
  pc.services.Add("ManualSvc", "Manual", "C:\\Tools\\manual.exe", service_start::Manual);
  pc.services.Add("rootkit", "rootkit", "\\??\\C:\\Temp\\rk.sys", service_start::Automatic, true);
  pc.services.Add("ndis", "NDIS", "System32\\drivers\\ndis.sys", service_start::Automatic, true);
  pc.services.Add("boot", "Boot", "\\SystemRoot\\System32\\drivers\\b.sys", service_start::Automatic, true);
  // An unquoted path with a blank in it. Cutting at the first blank would give "C:\Program"
  // instead of the program.
  pc.services.Add("Spaced", "Spaced", "C:\\Program Files\\Spaced\\s.exe -service", service_start::Automatic);
}

TEST(LaterGroups, EachPlaceIsListedInGroupOrderWithItsFields) {
  fake::FakePlatform pc;
  FillLaterPlaces(pc);
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);

  // A task gives one entry for each of its programs, with the same task path and the value names
  // "1" and "2". The file name is the resolved path, while the command keeps the text as
  // registered, "%windir%" and quotes included.
  Row updater{3, "C:\\WINDOWS\\updater.exe", "", "\\Vendor\\Update", "1", "\"%windir%\\updater.exe\" /silent", 0,
              "\\Vendor\\Update", "\"%windir%\\updater.exe\" /silent", 12, Crc("updater program"), 1};
  Row rundll{3, "C:\\WINDOWS\\system32\\rundll32.exe", "", "\\Vendor\\Update", "2", "rundll32.exe", 0,
             "\\Vendor\\Update", "rundll32.exe", 12, Crc("rundll32 program"), 1};
  // The final 0 marks the entry as inactive, because the task itself is disabled. It is listed all
  // the same.
  Row off{3, "C:\\gone\\off.exe", "", "\\Off", "1", "C:\\gone\\off.exe -x", 0, "\\Off", "C:\\gone\\off.exe -x", 12,
          0xFFFFFFFFu, 0};
  // Entries are compared by position, so the order is part of what is tested: groups 9, 10, 11,
  // 12, 13, 15 and 27. Within Winlogon the machine's values come before the user's. The driver
  // "rootkit" was added before the service "Spaced" but follows it here, as drivers form a later
  // group. The services of group 13 carry checksum 0, while the drivers carry 0xFFFFFFFF for their
  // missing files.
  const std::vector<Row> expected = {
      Reg(kCU, kPolicyRun, "UserPolicy", "C:\\p\\user.exe", "UserPolicy", "C:\\p\\user.exe", 0, 9),
      Reg(kLM, kPolicyRun, "MachinePolicy", "C:\\p\\machine.exe", "MachinePolicy", "C:\\p\\machine.exe", 0, 9),
      Reg(kLM, kPolicyRun32, "Policy32", "C:\\p\\x86.exe", "Policy32", "C:\\p\\x86.exe", 0, 9),

      Reg(kLM, kWinlogon, "Shell", "explorer.exe", "Shell", "explorer.exe", 1, 10),
      Reg(kLM, kWinlogon, "Userinit", "C:\\WINDOWS\\system32\\userinit.exe,", "Userinit",
          "C:\\WINDOWS\\system32\\userinit.exe,", 1, 10),
      Reg(kLM, kWinlogon32, "Taskman", "C:\\evil\\taskman.exe", "Taskman", "C:\\evil\\taskman.exe", 0, 10),
      Reg(kCU, kWinlogon, "Shell", "C:\\kiosk\\shell.exe", "Shell", "C:\\kiosk\\shell.exe", 0, 10),

      Reg(kLM, std::string(kIfeo) + "\\notepad.exe", "Debugger", "C:\\x\\dbg.exe", "notepad.exe", "C:\\x\\dbg.exe", 0,
          11),
      Reg(kLM, kWindows, "AppInit_DLLs", "C:\\x\\hook.dll", "AppInit_DLLs", "C:\\x\\hook.dll", 0, 11),

      updater,
      rundll,
      off,

      Row{4, "C:\\Program Files\\Vendor\\svc.exe", "2", "", "VendorSvc", "\"C:\\Program Files\\Vendor\\svc.exe\" -k run",
          0, "Vendor Service", "\"C:\\Program Files\\Vendor\\svc.exe\" -k run", 13, 0, 1},
      Row{4, "C:\\WINDOWS\\system32\\svchost.exe", "2", "", "Hosted", "C:\\WINDOWS\\system32\\svchost.exe -k netsvcs", 0,
          "Hosted", "C:\\WINDOWS\\system32\\svchost.exe -k netsvcs", 13, 0, 1},
      Row{4, "C:\\Program Files\\Spaced\\s.exe", "2", "", "Spaced", "C:\\Program Files\\Spaced\\s.exe -service", 0,
          "Spaced", "C:\\Program Files\\Spaced\\s.exe -service", 13, 0, 1},
      // Drivers have their own group, checksummed, wherever their file lies.
      Row{4, "C:\\Temp\\rk.sys", "2", "", "rootkit", "\\??\\C:\\Temp\\rk.sys", 1, "rootkit", "\\??\\C:\\Temp\\rk.sys",
          15, 0xFFFFFFFFu, 1},
      Row{4, "C:\\WINDOWS\\System32\\drivers\\ndis.sys", "2", "", "ndis", "System32\\drivers\\ndis.sys", 1, "NDIS",
          "System32\\drivers\\ndis.sys", 15, 0xFFFFFFFFu, 1},
      Row{4, "C:\\WINDOWS\\System32\\drivers\\b.sys", "2", "", "boot", "\\SystemRoot\\System32\\drivers\\b.sys", 1,
          "Boot", "\\SystemRoot\\System32\\drivers\\b.sys", 15, 0xFFFFFFFFu, 1},

      // The accessibility programs' debuggers are group 27's, marked.
      Row{0, "C:\\WINDOWS\\system32\\cmd.exe", kLM, std::string(kIfeo) + "\\sethc.exe", "Debugger",
          "C:\\WINDOWS\\system32\\cmd.exe", 0, "(!) sethc.exe", "C:\\WINDOWS\\system32\\cmd.exe", 27, 0xFFFFFFFFu},
      Row{0, "C:\\x\\u.exe", kLM, std::string(kIfeo32) + "\\utilman.exe", "Debugger", "C:\\x\\u.exe", 0,
          "(!) utilman.exe", "C:\\x\\u.exe", 27, 0xFFFFFFFFu},
  };
  // The sizes must match before the loop, because it indexes the expected rows with the table's
  // positions.
  ASSERT_EQ(table.size(), expected.size());
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(ToRow(table[i]), expected[i]) << "entry " << i;
}

TEST(LaterGroups, ScannerThatCannotReachTasksOrServicesListsTheRest) {
  fake::FakePlatform pc;
  FillLaterPlaces(pc);
  // Tasks and services fail while the registry still answers, so the scan has to skip those groups
  // and go on instead of stopping.
  pc.tasks.unreachable = true;
  pc.services.unreachable = true;
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  // An empty table would pass the loop below without checking anything, and back() must not be
  // called on one.
  ASSERT_FALSE(table.empty());
  for (const TAutostartEntry& e : table) EXPECT_TRUE(e.Group != group::Tasks && e.Group != group::Services);
  EXPECT_EQ(table.back().Group, group::ImageFileOptions) << "the groups after them are listed";
}

TEST(LaterGroups, LaterGroupsAreListedAlsoWhenLineNineIsMissing) {
  fake::FakePlatform pc;
  FillLaterPlaces(pc);
  pc.files.AddFile("c:\\explorer.exe", "x");
  AutostartPaths paths;
  AutostartTable table;
  const LanguageStrings shortLanguage(std::vector<std::string>(9, "group"));
  EXPECT_THROW(ScanAutostart(pc.platform(), paths, table, &shortLanguage), LanguageIndexError);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.back().Group, group::ImageFileOptions);
}

TEST(ServiceProgramFile, FindsTheProgramAsTheSystemWould) {
  fake::FakeSystem system;
  const struct {
    const char* imagePath;
    const char* file;
  } cases[] = {
      {"\"C:\\Program Files\\A\\a.exe\" -k x", "C:\\Program Files\\A\\a.exe"},
      {"C:\\Program Files\\A\\a.exe -k x", "C:\\Program Files\\A\\a.exe"},
      {"C:\\Tools\\t.exe", "C:\\Tools\\t.exe"},
      {"C:\\Tools\\noext -x", "C:\\Tools\\noext"},
      {"%SystemRoot%\\system32\\svchost.exe -k netsvcs", "C:\\WINDOWS\\system32\\svchost.exe"},
      {"\\SystemRoot\\System32\\drivers\\x.sys", "C:\\WINDOWS\\System32\\drivers\\x.sys"},
      {"System32\\drivers\\y.sys", "C:\\WINDOWS\\System32\\drivers\\y.sys"},
      {"\\??\\D:\\Drivers\\z.sys", "D:\\Drivers\\z.sys"},
      // The file Windows opens, however the path is spelt.
      {"\\SystemRoot\\System32\\drivers\\..\\..\\..\\ProgramData\\x.sys", "C:\\ProgramData\\x.sys"},
      {"\"%SystemRoot%\\..\\ProgramData\\s.exe\" -k", "C:\\ProgramData\\s.exe"},
      {"\\??\\C:\\WINDOWS\\.\\System32\\\\drivers\\d.sys", "C:\\WINDOWS\\System32\\drivers\\d.sys"},
      {"\\??\\UNC\\srv\\share\\u.sys", "\\\\srv\\share\\u.sys"},
      {"\\ProgramData\\r.sys", "C:\\ProgramData\\r.sys"},
      {"\"C:\\unterminated\\q.exe", "C:\\unterminated\\q.exe"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.imagePath);
    EXPECT_EQ(ServiceProgramFile(c.imagePath, "C:\\WINDOWS\\", system), c.file);
  }
}

// ---- Task Manager's switch ----

std::vector<uint8_t> Switch(uint8_t first) { return {first, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4}; }

// The entry itself stays in its place; the switch is a binary value of the same name under another
// key. 0x03 and 0x07 are odd and switch off, 0x02 is even and leaves the entry on. An entry
// without a switch, or with one that is not binary, counts as on.
TEST(TaskManagerSwitch, AnOddFirstByteListsTheEntryUnticked) {
  fake::FakePlatform pc;
  auto& reg = pc.registry;
  reg.SetString(HKCU, kRun, "Off", "off.exe");
  reg.SetString(HKCU, kRun, "On", "on.exe");
  reg.SetString(HKCU, kRun, "NoSwitch", "none.exe");
  reg.SetString(HKCU, kRun, "NotBinary", "text.exe");
  reg.SetString(HKLM, kRun, "Off", "machine.exe");        // the user's switch is not the machine's
  reg.SetString(HKLM, kRun32, "Off32", "x86.exe");
  reg.SetString(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "Off", "once.exe");  // no switch
  reg.SetBinary(HKCU, startup_approved::kRun, "off", Switch(0x03));  // names compare without case
  reg.SetBinary(HKCU, startup_approved::kRun, "On", Switch(0x02));
  reg.SetString(HKCU, startup_approved::kRun, "NotBinary", "03");
  reg.SetBinary(HKLM, startup_approved::kRun32, "Off32", Switch(0x07));

  reg.SetString(HKCU, kShellFolders, "Startup", "C:\\Users\\u\\Startup");
  reg.SetString(HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders", "Common Startup",
                "C:\\ProgramData\\Startup");
  // Both startup folders hold a file of the same name, but only the user's gets a switch. The
  // common one must stay ticked.
  pc.files.AddFile("C:\\Users\\u\\Startup\\tool.lnk", "link");
  pc.files.AddFile("C:\\ProgramData\\Startup\\tool.lnk", "link");
  reg.SetBinary(HKCU, startup_approved::kStartupFolder, "tool.lnk", Switch(0x03));

  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  // Collected as root, caption and value, parted by blanks. A file in a startup folder has neither
  // root nor value, hence the blanks around "tool.lnk" in the expected text.
  std::vector<std::string> unticked;
  for (const TAutostartEntry& e : table) {
    if (e.Active == 0) unticked.push_back(e.RootOrSection.Str() + " " + e.Caption.Str() + " " + e.Value.Str());
  }
  EXPECT_EQ(unticked, (std::vector<std::string>{std::string(kCU) + " Off off.exe", std::string(kLM) + " Off32 x86.exe",
                                                " tool.lnk "}));
  // The caption cannot tell the two links apart, so the path is checked here: the user's file
  // comes just before the common one.
  EXPECT_EQ(table[table.size() - 2].FileName.Str(), "C:\\Users\\u\\Startup\\tool.lnk");
}

// ---- what the autostart page does with them ----

class LaterGroupsPage : public fake::AutostartPageTest {
 protected:
  // The machine is filled before Open(), so the page has these entries when a test begins. "Off"
  // and "On" are both present in the Run key and differ in their switch alone.
  LaterGroupsPage() : AutostartPageTest(FullLanguage()) {
    FillLaterPlaces(fp);
    fp.registry.SetString(HKCU, kRun, "Off", "C:\\off.exe");
    fp.registry.SetString(HKCU, kRun, "On", "C:\\on.exe");
    fp.registry.SetBinary(HKCU, startup_approved::kRun, "Off", Switch(0x03));
    fp.registry.SetBinary(HKCU, startup_approved::kRun, "On", Switch(0x02));
    Open();
  }
};

TEST_F(LaterGroupsPage, TickingAnEntrySwitchedOffInTaskManagerSwitchesItOnThere) {
  size_t row = RowOf(group::RunKeys, "Off");
  EXPECT_FALSE(model.Fill(group::RunKeys).rows[row].checked);
  EXPECT_TRUE(model.Buttons(row, false).del) << "it is still in its place";
  ASSERT_EQ(model.CheckChanged(row, true), ui::CheckOutcome::Keep);
  // The whole switch is written anew: twelve bytes, the first 02 and the rest zero. The bytes 10
  // 20 30 40 01 02 03 04 that stood behind the old 03 are gone.
  const RegValue* now = fp.registry.FindValue(HKCU, startup_approved::kRun, "Off");
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->type, RegType::Binary);
  EXPECT_EQ(now->text, "02 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_NE(fp.registry.FindValue(HKCU, kRun, "Off"), nullptr);
  EXPECT_EQ(InactiveRecords(), 0u) << "never part of the inactive list";
  Rescan();
  EXPECT_TRUE(model.Fill(group::RunKeys).rows[RowOf(group::RunKeys, "Off")].checked);

  // Switched on, it is deactivated as kv6 deactivates: out of the Run key, into the list.
  row = RowOf(group::RunKeys, "Off");
  ASSERT_EQ(model.CheckChanged(row, false), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.registry.FindValue(HKCU, kRun, "Off"), nullptr);
  EXPECT_EQ(InactiveRecords(), 1u);
}

TEST_F(LaterGroupsPage, EntriesSwitchedOffInPlaceStayOutOfTheInactiveList) {
  // Deactivating another entry rewrites the list: the switched-off value and the disabled task are not in it.
  ASSERT_EQ(model.CheckChanged(RowOf(group::RunKeys, "On"), false), ui::CheckOutcome::Keep);
  // The one record is "On", which has just left the Run key. A record for an entry that is still
  // in its place would list it a second time after the next scan.
  EXPECT_EQ(InactiveRecords(), 1u);
  Rescan();
  EXPECT_EQ(model.Fill(group::RunKeys).rows.size(), 2u) << "Off in place, On from the list";
  // Two programs of "\Vendor\Update" and one of "\Off". A copy from the inactive list would make
  // it four.
  EXPECT_EQ(model.Fill(group::Tasks).rows.size(), 3u);
}

TEST_F(LaterGroupsPage, TasksAreDisabledAndEnabledWhereTheyAreRegistered) {
  // This is the task's second program. The enabled state belongs to the task, so changing either
  // row changes both.
  const size_t row = RowOf(group::Tasks, "\\Vendor\\Update", "rundll32.exe");
  // UpdateMarks, not Keep, is the answer here because other rows than the clicked one change their
  // tick as well.
  ASSERT_EQ(model.CheckChanged(row, false), ui::CheckOutcome::UpdateMarks);
  EXPECT_FALSE(fp.tasks.Find("\\Vendor\\Update")->enabled);
  EXPECT_EQ(InactiveRecords(), 0u);
  EXPECT_FALSE(model.Fill(group::Tasks).rows[0].checked) << "the task's other program follows at once";
  Rescan();
  const ui::EntryListFill& fill = model.Fill(group::Tasks);
  ASSERT_EQ(fill.rows.size(), 3u);
  EXPECT_FALSE(fill.rows[0].checked) << "both programs of the task are off";
  EXPECT_FALSE(fill.rows[1].checked);
  // Ticking the first program is enough to enable the task again, and the second row follows
  // without a new scan.
  ASSERT_EQ(model.CheckChanged(0, true), ui::CheckOutcome::UpdateMarks);
  EXPECT_TRUE(fp.tasks.Find("\\Vendor\\Update")->enabled);
  EXPECT_TRUE(model.Fill(group::Tasks).rows[1].checked);

  // When the task cannot be changed, the user gets one message, the tick goes back and the entry
  // in memory stays active. rowMap leads from the row on the page to the entry's index in
  // Entries().
  fp.tasks.refuseChanges = true;
  EXPECT_EQ(model.CheckChanged(0, false), ui::CheckOutcome::Revert);
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"line26"});
  EXPECT_TRUE(model.Entries()[model.Fill(group::Tasks).rowMap[0]].Active);
}

TEST_F(LaterGroupsPage, ServicesGoManualAndGetTheirStartTypeBack) {
  // A service is not removed but set to manual start. The record in the inactive list keeps it
  // visible afterwards and is used up when the service is ticked again, so the count goes from 1
  // back to 0.
  ASSERT_EQ(model.CheckChanged(RowOf(group::Services, "Vendor Service"), false), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.services.Find("VendorSvc")->startType, service_start::Manual);
  EXPECT_EQ(InactiveRecords(), 1u);
  // A manual service is no longer scanned: the list shows it, unticked.
  Rescan();
  const size_t row = RowOf(group::Services, "Vendor Service");
  EXPECT_FALSE(model.Fill(group::Services).rows[row].checked);
  // Delete is off for this row, as the entry now comes from the inactive list. A task or value
  // that is switched off in its place differs from this.
  EXPECT_FALSE(model.Buttons(row, false).del);
  ASSERT_EQ(model.CheckChanged(row, true), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.services.Find("VendorSvc")->startType, service_start::Automatic);
  EXPECT_EQ(InactiveRecords(), 0u);

  // A service that refuses the change stays as it was, and so does the list.
  Rescan();
  // The failed change must not leave a record behind: the service still starts automatically, so
  // the next scan lists it anyway.
  fp.services.refuseChanges = true;
  EXPECT_EQ(model.CheckChanged(RowOf(group::Services, "Vendor Service"), false), ui::CheckOutcome::Revert);
  EXPECT_EQ(fp.services.Find("VendorSvc")->startType, service_start::Automatic);
  EXPECT_EQ(InactiveRecords(), 0u);
}

TEST_F(LaterGroupsPage, ShellAndUserinitAreNeverDeletedOrDeactivatedAndWarnBeforeAnEdit) {
  for (const char* name : {"Shell", "Userinit"}) {
    SCOPED_TRACE(name);
    prompts.shown.clear();
    const size_t row = RowOf(group::Logon, name);
    EXPECT_EQ(model.CheckChanged(row, false), ui::CheckOutcome::Revert);
    EXPECT_TRUE(model.DeleteRow(row));
    EXPECT_EQ(prompts.Texts(Kind::Inform), (std::vector<std::string>{"line177", "line177"}));
    EXPECT_NE(fp.registry.FindValue(HKLM, kWinlogon, name), nullptr);
    // The user answers no to the warning, so ConfirmEdit returns false and the edit must not go
    // on.
    prompts.answers = {false};
    EXPECT_FALSE(model.ConfirmEdit(row));
    EXPECT_EQ(prompts.Texts(Kind::Warn).back(), "line178");
  }
  // The user's own Shell and Taskman are ordinary values.
  prompts.shown.clear();
  EXPECT_TRUE(model.ConfirmEdit(RowOf(group::Logon, "Taskman")));
  // Two rows are called "Shell", so the command is given as well to pick the user's.
  const size_t userShell = RowOf(group::Logon, "Shell", "C:\\kiosk\\shell.exe");
  EXPECT_TRUE(model.ConfirmEdit(userShell));
  EXPECT_TRUE(prompts.shown.empty());
  ASSERT_EQ(model.CheckChanged(userShell, false), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.registry.FindValue(HKCU, kWinlogon, "Shell"), nullptr);
}

TEST_F(LaterGroupsPage, DeletingATaskAsksFirstAndDeletingAServiceIsRefused) {
  const size_t task = RowOf(group::Tasks, "\\Off");
  // Three attempts follow, and only the first question is answered no. Declined, DeleteRow returns
  // true and the task stays; confirmed but refused by the system, it returns false and shows a
  // message; confirmed and done, it returns true and the task is gone. A result of true therefore
  // does not mean that something was deleted.
  prompts.answers = {false};
  EXPECT_TRUE(model.DeleteRow(task));
  EXPECT_NE(fp.tasks.Find("\\Off"), nullptr);
  fp.tasks.refuseChanges = true;
  EXPECT_FALSE(model.DeleteRow(task));
  fp.tasks.refuseChanges = false;
  EXPECT_TRUE(model.DeleteRow(task));
  EXPECT_EQ(fp.tasks.Find("\\Off"), nullptr);
  EXPECT_EQ(prompts.Texts(Kind::Confirm),
            std::vector<std::string>(3, "delete task \\Off running C:\\gone\\off.exe -x?"));
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"task \\Off stays"});

  prompts.shown.clear();
  // For a service, deleting on the page ends with a notice and asks nothing. Its start type stays
  // automatic, unlike in the silent delete of the undo test below.
  EXPECT_TRUE(model.DeleteRow(RowOf(group::Services, "Vendor Service")));
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"line179"});
  ASSERT_NE(fp.services.Find("VendorSvc"), nullptr);
  EXPECT_EQ(fp.services.Find("VendorSvc")->startType, service_start::Automatic);

  const ui::EntryButtons service = model.Buttons(RowOf(group::Services, "Vendor Service"), false);
  EXPECT_EQ(service, (ui::EntryButtons{false, false, true})) << "no text edit for tasks and services";
}

// ---- the guard's undo ----

TEST(LaterGroupsUndo, SilentDeleteAndRestoreOfTasksServicesAndLogonValues) {
  fake::FakePlatform pc;
  FillLaterPlaces(pc);
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  const LanguageStrings language = FullLanguage();
  ScriptedPrompts prompts;
  const DeleteContext context{pc.platform(), paths, language, prompts};
  // Returns a copy of the first match in scan order. The name "1" therefore finds "\Vendor\Update"
  // and not "\Off", and "Shell" finds the machine's value before the user's. A missing entry marks
  // the test as failed, and the zero entry lets it run on.
  const auto find = [&](uint8_t kind, std::string_view valueName) {
    for (const TAutostartEntry& e : table) {
      if (e.Kind == kind && e.ValueName.View() == valueName) return e;
    }
    ADD_FAILURE() << valueName;
    return ZeroEntry();
  };

  // A new task is deleted; a new service loses its automatic start; a vanished one gets it back.
  const TAutostartEntry service = find(kService, "VendorSvc");
  // One program's entry is enough to delete the whole task, its second program included.
  EXPECT_EQ(DeleteEntry(context, find(kTask, "1"), true), DeleteResult::Deleted);
  EXPECT_EQ(pc.tasks.Find("\\Vendor\\Update"), nullptr);
  // For a service, Deleted means that it lost its automatic start; it still exists with manual
  // start. The copy taken from the scan before that is what RestoreEntry uses to bring the
  // automatic start back.
  EXPECT_EQ(DeleteEntry(context, service, true), DeleteResult::Deleted);
  EXPECT_EQ(pc.services.Find("VendorSvc")->startType, service_start::Manual);
  EXPECT_TRUE(RestoreEntry(pc.platform(), kApp, service));
  EXPECT_EQ(pc.services.Find("VendorSvc")->startType, service_start::Automatic);
  // A task cannot be written back from its record.
  EXPECT_FALSE(RestoreEntry(pc.platform(), kApp, find(kTask, "1")));
  // Shell is never deleted, not even silently.
  EXPECT_EQ(DeleteEntry(context, find(kRegistryValue, "Shell"), true), DeleteResult::Refused);
  EXPECT_NE(pc.registry.FindValue(HKLM, kWinlogon, "Shell"), nullptr);
  // With the last argument true, DeleteEntry shows neither a question nor a message, and the
  // refusal is reported through the result alone.
  EXPECT_TRUE(prompts.shown.empty());
}

}  // namespace
}  // namespace kv
