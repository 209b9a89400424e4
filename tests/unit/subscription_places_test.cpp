// WMI event bindings (group 18), the rest of Image File Execution Options
// (group 27) and BITS jobs with a notify command (group 28): what the scan
// lists, and what the check mark, Delete and the guard's Undo do with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entry_ops.h"
#include "core/language.h"
#include "core/scanner.h"
#include "core/surveillance.h"
#include "core/ui/autostart_page_model.h"
#include "tests/fakes/autostart_page.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/entry_rows.h"

namespace kv {
namespace {

using fake::ScriptedPrompts;
using Kind = ScriptedPrompts::Kind;
using testing_rows::Crc;
using testing_rows::Row;
using testing_rows::ToRow;

constexpr RootKey HKLM = RootKey::LocalMachine;
// The root as a record holds it: the value of HKEY_LOCAL_MACHINE, 0x80000002, written in decimal.
constexpr char kLM[] = "2147483650";
constexpr char kIfeo[] = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
constexpr char kIfeo32[] = "\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
constexpr char kExit[] = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\SilentProcessExit";
constexpr char kExit32[] = "\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\SilentProcessExit";
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
constexpr char kCmd[] = "CommandLineEventConsumer";
constexpr char kScript[] = "ActiveScriptEventConsumer";

// Keeps the order of the table, so comparing the result with an expected list also checks the
// order of the entries within the group.
std::vector<Row> GroupRows(const AutostartTable& table, uint8_t group) {
  std::vector<Row> rows;
  for (const TAutostartEntry& e : table) {
    if (e.Group == group) rows.push_back(ToRow(e));
  }
  return rows;
}

// Returns a table of its own for each call, so a test can change the fakes between two scans and
// compare the results.
AutostartTable ScanOf(fake::FakePlatform& pc) {
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  return table;
}

TEST(WmiSubscriptions, EachBindingIsListedWithItsFilterQueryAndWhatItRuns) {
  fake::FakePlatform pc;
  // The content is what the row's checksum is taken from, Crc("cmd"). The command names cmd.exe
  // without a folder, and the row still gives the path in system32.
  pc.files.AddFile("C:\\WINDOWS\\system32\\cmd.exe", "cmd");
  pc.files.AddFile("C:\\evil\\run.vbs", "script file");
  pc.wmi.Add("Boot", "SELECT * FROM __InstanceModificationEvent", kCmd, "Start", "cmd.exe /c C:\\evil\\x.bat");
  // A script held in the consumer itself has no file: the row's file name stays empty, and its
  // value and checksum come from the script text.
  pc.wmi.Add("Tick", "SELECT * FROM __TimerEvent", kScript, "Inline", "", "CreateObject(\"WScript.Shell\")");
  pc.wmi.Add("Tock", "q", kScript, "FromFile", "C:\\evil\\run.vbs");
  // The record's fields are put to other uses here: the root is the consumer's class, the key path
  // the filter's name and the value name the consumer's name. The detail joins what runs and the
  // filter's query with " <= ".
  const std::vector<Row> expected = {
      Row{7, "C:\\WINDOWS\\system32\\cmd.exe", kCmd, "Boot", "Start", "cmd.exe /c C:\\evil\\x.bat", 0, "Start",
          "cmd.exe /c C:\\evil\\x.bat <= SELECT * FROM __InstanceModificationEvent", 18, Crc("cmd")},
      Row{7, "", kScript, "Tick", "Inline", "CreateObject(\"WScript.Shell\")", 0, "Inline",
          "CreateObject(\"WScript.Shell\") <= SELECT * FROM __TimerEvent", 18, Crc("CreateObject(\"WScript.Shell\")")},
      Row{7, "C:\\evil\\run.vbs", kScript, "Tock", "FromFile", "C:\\evil\\run.vbs", 0, "FromFile",
          "C:\\evil\\run.vbs <= q", 18, Crc("script file")},
  };
  EXPECT_EQ(GroupRows(ScanOf(pc), group::WmiSubscriptions), expected);

  // Without root\subscription (or unreadable) nothing is listed, and the scan goes on.
  for (const WmiListing listing : {WmiListing::NotAvailable, WmiListing::Failed}) {
    pc.wmi.listing = listing;
    // A job beside the bindings shows that another group is still listed. It is added in both
    // passes of the loop, so the check below asks for rows but not for their number.
    pc.bits.Add("{1}", "job", "C:\\x.exe", "");
    const AutostartTable table = ScanOf(pc);
    EXPECT_TRUE(GroupRows(table, group::WmiSubscriptions).empty());
    EXPECT_FALSE(GroupRows(table, group::BitsJobs).empty());
  }
}

TEST(ImageFileOptions, SilentExitMonitorIsListedOnlyWhenGlobalFlagAsksForIt) {
  struct Case {
    const char* name;
    RegValue globalFlag;
    bool listed;
  };
  // The bit is 0x200, 512 in decimal: 2560 is 0x800 + 0x200 and still has it, 256 is 0x100 and
  // does not. Text counts when it reads as a hex number, even with blanks around it. Binary data
  // does not count, although 00 02 00 00 read as a little-endian number would be 512.
  const Case cases[] = {
      {"a number with the monitor bit", {RegType::DWord, "512"}, true},
      {"a number with more bits", {RegType::DWord, "2560"}, true},
      {"hex text", {RegType::String, " 0x00000200 "}, true},
      {"other bits only", {RegType::DWord, "256"}, false},
      {"not a number", {RegType::String, "0xzz"}, false},
      {"binary data", {RegType::Binary, "00 02 00 00"}, false},
      {"empty", {RegType::String, ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform pc;
    // The flag and the monitor stand below two different keys and belong together by the name of
    // the image, notepad.exe.
    pc.registry.SetValue(HKLM, std::string(kIfeo) + "\\notepad.exe", "GlobalFlag", c.globalFlag);
    pc.registry.SetString(HKLM, std::string(kExit) + "\\notepad.exe", "MonitorProcess", "\"C:\\m\\mon.exe\" -q");
    // Set in every case, listed or not, so the outcome hangs on GlobalFlag alone.
    pc.registry.SetDword(HKLM, std::string(kExit) + "\\notepad.exe", "ReportingMode", 1);
    const std::vector<Row> rows = GroupRows(ScanOf(pc), group::ImageFileOptions);
    if (!c.listed) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    ASSERT_EQ(rows.size(), 1u);
    // The file name is taken out of the quotes and loses -q, while the value keeps the whole
    // command. mon.exe is not among the fake's files, and the checksum is then 0xFFFFFFFF.
    EXPECT_EQ(rows[0], (Row{0, "C:\\m\\mon.exe", kLM, std::string(kExit) + "\\notepad.exe", "MonitorProcess",
                            "\"C:\\m\\mon.exe\" -q", 0, "notepad.exe", "\"C:\\m\\mon.exe\" -q", 27, 0xFFFFFFFFu}));
  }
}

TEST(ImageFileOptions, EachViewPairsWithItsOwnMonitorsAndOddPlacesListNothing) {
  fake::FakePlatform pc;
  // The 32-bit view's flag and monitor.
  pc.registry.SetDword(HKLM, std::string(kIfeo32) + "\\app.exe", "GlobalFlag", 0x200);
  // This pair is listed, as both of its keys lie below Wow6432Node.
  pc.registry.SetString(HKLM, std::string(kExit32) + "\\app.exe", "MonitorProcess", "C:\\m\\x86.exe");
  // A flag whose monitor lives in the other view does not start it.
  pc.registry.SetDword(HKLM, std::string(kIfeo) + "\\cross.exe", "GlobalFlag", 0x200);
  pc.registry.SetString(HKLM, std::string(kExit32) + "\\cross.exe", "MonitorProcess", "C:\\m\\cross.exe");
  // A monitor without the flag, a flag without a monitor, an empty monitor, a monitor of the wrong type.
  pc.registry.SetString(HKLM, std::string(kExit) + "\\noflag.exe", "MonitorProcess", "C:\\m\\n.exe");
  pc.registry.SetDword(HKLM, std::string(kIfeo) + "\\nomonitor.exe", "GlobalFlag", 0x200);
  pc.registry.SetDword(HKLM, std::string(kIfeo) + "\\empty.exe", "GlobalFlag", 0x200);
  pc.registry.SetString(HKLM, std::string(kExit) + "\\empty.exe", "MonitorProcess", "");
  pc.registry.SetDword(HKLM, std::string(kIfeo) + "\\dword.exe", "GlobalFlag", 0x200);
  pc.registry.SetDword(HKLM, std::string(kExit) + "\\dword.exe", "MonitorProcess", 7);
  const std::vector<Row> rows = GroupRows(ScanOf(pc), group::ImageFileOptions);
  // Six images give two rows. dword.exe of the native view comes before app.exe of the 32-bit
  // view, although it was set last.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].keyPath, std::string(kExit) + "\\dword.exe") << "listed as its data renders";
  EXPECT_EQ(rows[0].value, "7");
  EXPECT_EQ(rows[1].keyPath, std::string(kExit32) + "\\app.exe");
  EXPECT_EQ(rows[1].fileName, "C:\\m\\x86.exe");
}

TEST(ImageFileOptions, AccessibilityDebuggersAreListedOnceWithTheMark) {
  fake::FakePlatform pc;
  // The names differ in their use of capitals, and the caption keeps each as it is written.
  // calc.exe is the one image here that must not get the mark.
  for (const char* image : {"sethc.exe", "Utilman.exe", "osk.exe", "magnify.exe", "narrator.exe",
                            "DisplaySwitch.exe", "atbroker.exe", "calc.exe"}) {
    pc.registry.SetString(HKLM, std::string(kIfeo) + "\\" + image, "Debugger", "cmd.exe");
  }
  const AutostartTable table = ScanOf(pc);
  std::vector<std::string> marked;
  for (const Row& row : GroupRows(table, group::ImageFileOptions)) marked.push_back(row.caption);
  // In the registry's order of the subkeys.
  EXPECT_EQ(marked, (std::vector<std::string>{"(!) atbroker.exe", "(!) DisplaySwitch.exe", "(!) magnify.exe",
                                              "(!) narrator.exe", "(!) osk.exe", "(!) sethc.exe", "(!) Utilman.exe"}));
  // Exactly one row: the seven marked images must not turn up here a second time as ordinary
  // debuggers.
  const std::vector<Row> hijacks = GroupRows(table, group::Hijacks);
  ASSERT_EQ(hijacks.size(), 1u);
  EXPECT_EQ(hijacks[0].caption, "calc.exe");
}

TEST(BitsJobs, JobsWithANotifyProgramAreListedSuspendedOnesUnticked) {
  fake::FakePlatform pc;
  pc.files.AddFile("C:\\evil\\n.exe", "notify");
  pc.bits.Add("{A}", "Updater", "C:\\evil\\n.exe", "C:\\evil\\n.exe -go", bits_state::Transferring).owner = "PC\\u";
  pc.bits.Add("{B}", "", "C:\\evil\\n.exe", "-go", bits_state::Suspended);
  pc.bits.Add("{C}", "Quoted", "C:\\evil\\n.exe", "", bits_state::Error);
  pc.bits.Add("{D}", "No program", "", "ignored");
  // How the command is put together: {A}'s parameters begin with the program already and are taken
  // as they are, {B}'s "-go" gets the program in front, and {C} has none, which leaves the program
  // alone. {D} has parameters but no program and gives no row. {B} has no name, so its id serves
  // as the caption. The last number is the check mark: 0 for the suspended job, 1 even for the one
  // in the error state.
  const std::vector<Row> expected = {
      Row{8, "C:\\evil\\n.exe", "PC\\u", "{A}", "Updater", "C:\\evil\\n.exe -go", 0, "Updater", "C:\\evil\\n.exe -go",
          28, Crc("notify"), 1},
      Row{8, "C:\\evil\\n.exe", "", "{B}", "", "C:\\evil\\n.exe -go", 0, "{B}", "C:\\evil\\n.exe -go", 28,
          Crc("notify"), 0},
      Row{8, "C:\\evil\\n.exe", "", "{C}", "Quoted", "C:\\evil\\n.exe", 0, "Quoted", "C:\\evil\\n.exe", 28,
          Crc("notify"), 1},
  };
  EXPECT_EQ(GroupRows(ScanOf(pc), group::BitsJobs), expected);
  // A service that does not answer leaves the group empty, though the fake still holds its four
  // jobs.
  pc.bits.unreachable = true;
  EXPECT_TRUE(GroupRows(ScanOf(pc), group::BitsJobs).empty());
}

// ---- what the autostart page does with them ----

LanguageStrings Language() {
  std::vector<std::string> lines;
  // Each line carries its own number, so a shown text such as "line218" tells which line the code
  // picked. The four replaced below take names through %s, and their wording lets a test check
  // which name goes where.
  for (int i = 0; i < 230; ++i) lines.push_back("line" + std::to_string(i));
  lines[219] = "delete %s to %s running %s?";
  lines[220] = "binding %s to %s stays";
  lines[221] = "cancel %s running %s?";
  lines[222] = "job %s stays";
  return LanguageStrings(std::move(lines));
}

// A page with one entry of each kind: a WMI binding, a queued BITS job and a silent exit monitor
// together with the flag that makes the scan list it. The tests act on a row through the page
// model and then look into the fakes for what really changed.
class SubscriptionsPage : public fake::AutostartPageTest {
 protected:
  SubscriptionsPage() : AutostartPageTest(Language()) {
    fp.wmi.Add("Boot", "SELECT 1", kCmd, "Start", "C:\\evil\\w.exe");
    fp.bits.Add("{A}", "Updater", "C:\\evil\\n.exe", "", bits_state::Queued);
    fp.registry.SetDword(HKLM, std::string(kIfeo) + "\\notepad.exe", "GlobalFlag", 0x200);
    fp.registry.SetString(HKLM, std::string(kExit) + "\\notepad.exe", "MonitorProcess", "C:\\m\\mon.exe");
    // Comes after the planting, since the tests look up their rows without scanning again first.
    Open();
  }
};

TEST_F(SubscriptionsPage, WmiCheckMarkIsRefusedAndDeleteAsksFirst) {
  const size_t row = RowOf(group::WmiSubscriptions, "Start");
  // A binding cannot be parked: the mark goes back, the binding stays and no inactive record is
  // written.
  EXPECT_EQ(model.CheckChanged(row, false), ui::CheckOutcome::Revert);
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"line218"});
  EXPECT_EQ(fp.wmi.bindings.size(), 1u);
  EXPECT_EQ(InactiveRecords(), 0u);

  // Drops the text of the refused check mark, so that the lists at the end hold what the deletions
  // showed and nothing else.
  prompts.shown.clear();
  prompts.answers = {false};
  // Answering no is not a failure: DeleteRow returns true although the binding is still there. It
  // returns false below, where the user agreed but the change was refused.
  EXPECT_TRUE(model.DeleteRow(row));
  EXPECT_EQ(fp.wmi.bindings.size(), 1u);
  fp.wmi.refuseChanges = true;
  prompts.answers = {true};
  EXPECT_FALSE(model.DeleteRow(row));
  fp.wmi.refuseChanges = false;
  prompts.answers = {true};
  EXPECT_TRUE(model.DeleteRow(row));
  EXPECT_TRUE(fp.wmi.bindings.empty());
  // Three calls, three questions: declined, refused by WMI and carried out. Just the refused one
  // adds the text that the binding stays.
  EXPECT_EQ(prompts.Texts(Kind::Confirm), std::vector<std::string>(3, "delete Boot to Start running C:\\evil\\w.exe?"));
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"binding Boot to Start stays"});
}

TEST_F(SubscriptionsPage, BitsJobIsSuspendedAndResumedInPlaceAndCancelledOnDelete) {
  size_t row = RowOf(group::BitsJobs, "Updater");
  ASSERT_EQ(model.CheckChanged(row, false), ui::CheckOutcome::Keep);
  // The mark acts on the job itself, so there is nothing to keep in the inactive list.
  EXPECT_EQ(fp.bits.Find("{A}")->state, bits_state::Suspended);
  EXPECT_EQ(InactiveRecords(), 0u) << "it stays where it is";
  Rescan();
  // Looked up again, because a row number belongs to the scan it came from. The missing check mark
  // now comes from the job's suspended state.
  row = RowOf(group::BitsJobs, "Updater");
  EXPECT_FALSE(model.Fill(group::BitsJobs).rows[row].checked);
  ASSERT_EQ(model.CheckChanged(row, true), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.bits.Find("{A}")->state, bits_state::Queued);

  fp.bits.refuseChanges = true;
  // The job is queued and ticked at this point, so this is a refused attempt to suspend it.
  EXPECT_EQ(model.CheckChanged(row, false), ui::CheckOutcome::Revert);
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"line26"});
  prompts.answers = {true};
  EXPECT_FALSE(model.DeleteRow(row));
  fp.bits.refuseChanges = false;
  // One answer for each of the next two calls: the no keeps {A} and still returns true, the yes
  // cancels it. With the refused attempt above that makes three questions.
  prompts.answers = {false, true};
  EXPECT_TRUE(model.DeleteRow(row));
  EXPECT_NE(fp.bits.Find("{A}"), nullptr);
  EXPECT_TRUE(model.DeleteRow(row));
  EXPECT_EQ(fp.bits.Find("{A}"), nullptr);
  EXPECT_EQ(prompts.Texts(Kind::Confirm), std::vector<std::string>(3, "cancel Updater running C:\\evil\\n.exe?"));
}

TEST_F(SubscriptionsPage, SilentExitMonitorGoesToTheInactiveListAndComesBackExactly) {
  // A copy, not the pointer: unticking removes the value from the registry, and the comparison at
  // the end needs its type and text.
  const RegValue before = *fp.registry.FindValue(HKLM, std::string(kExit) + "\\notepad.exe", "MonitorProcess");
  size_t row = RowOf(group::ImageFileOptions, "notepad.exe");
  ASSERT_EQ(model.CheckChanged(row, false), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.registry.FindValue(HKLM, std::string(kExit) + "\\notepad.exe", "MonitorProcess"), nullptr);
  EXPECT_EQ(InactiveRecords(), 1u);
  Rescan();
  // The value is gone from the registry by now, so this row comes from the inactive record.
  row = RowOf(group::ImageFileOptions, "notepad.exe");
  ASSERT_EQ(model.CheckChanged(row, true), ui::CheckOutcome::Keep);
  const RegValue* after = fp.registry.FindValue(HKLM, std::string(kExit) + "\\notepad.exe", "MonitorProcess");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->type, before.type);
  EXPECT_EQ(after->text, before.text);
  EXPECT_EQ(InactiveRecords(), 0u);
}

// ---- the guard ----

TEST(SubscriptionsGuard, ChangedBindingsAndJobsKeepTheirPlaceAndNewOnesAreUndone) {
  fake::FakePlatform pc;
  pc.wmi.Add("Boot", "SELECT 1", kCmd, "Start", "C:\\a.exe");
  pc.bits.Add("{A}", "Job", "C:\\n.exe", "");
  const AutostartTable before = ScanOf(pc);
  // Changes what runs but not where it hangs: the filter, the consumer and the job's id stay the
  // same.
  pc.wmi.bindings[0].command = "C:\\b.exe";
  pc.bits.jobs[0].program = "C:\\other.exe";
  const AutostartTable after = ScanOf(pc);
  // Both sizes must match before the loop pairs the rows by index. The binding comes first and the
  // job second, which the checks on after[0] and after[1] rely on.
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SameLocation(before[i], after[i])) << i;
  TAutostartEntry otherConsumer = after[0];
  // For a binding the value name is the consumer, so the same filter tied to another consumer is
  // another place.
  otherConsumer.ValueName.Assign("Other");
  EXPECT_FALSE(SameLocation(before[0], otherConsumer));

  // Undo of a new one deletes it silently; a vanished one cannot be written back.
  AutostartPaths paths;
  const LanguageStrings language = Language();
  ScriptedPrompts prompts;
  const DeleteContext context{pc.platform(), paths, language, prompts};
  EXPECT_FALSE(CanRestoreEntry(pc.platform(), kApp, after[0]));
  EXPECT_FALSE(CanRestoreEntry(pc.platform(), kApp, after[1]));
  // The last argument asks for a silent deletion; the empty list of prompts at the end shows that
  // nothing was asked or told.
  EXPECT_EQ(DeleteEntry(context, after[0], true), DeleteResult::Deleted);
  EXPECT_EQ(DeleteEntry(context, after[1], true), DeleteResult::Deleted);
  EXPECT_TRUE(pc.wmi.bindings.empty());
  EXPECT_TRUE(pc.bits.jobs.empty());
  EXPECT_TRUE(prompts.shown.empty());
}

}  // namespace
}  // namespace kv
