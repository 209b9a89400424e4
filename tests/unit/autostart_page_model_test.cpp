/*
 * Runs AutostartPageModel against an in-memory registry, file system and scripted prompts, and
 * checks what the page would show and what reaches the stored data. The fixture scans a small
 * machine, then loads the database and the inactive list, so its tests start from a loaded model.
 * They call Fill before using rows, because row numbers refer to the group filled last. Failures
 * are checked in the returned outcome, in the recorded prompt text, and in the registry values and
 * files, which must stay as they were.
 */
#include "core/ui/autostart_page_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/language.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/run_key.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/shipped_language.h"

namespace kv::ui {
namespace {

using fake::ScriptedPrompts;
using Kind = ScriptedPrompts::Kind;

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKCR = RootKey::ClassesRoot;
using fake::kRun;
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";

LanguageStrings PageLanguage() {
  std::vector<std::string> lines;
  for (int i = 0; i < 190; ++i) lines.push_back("line" + std::to_string(i));
  lines[11] = "ask %s";
  lines[25] = "Inhalt (%s)";
  // The data files' messages as the shipped English file says them.
  const std::vector<std::string> english = test::ShippedEnglishKv6();
  // Gives both lists the same length, padding with "-" where the shipped file is longer than 190
  // lines, so an index valid in one is valid in the other.
  lines.resize(english.size(), "-");
  using namespace autostart_lines;
  // These three keep their real wording because the tests compare whole sentences such as
  // "asedb.dat cannot be read.".
  for (size_t line : {kFileNotRead, kDatabaseNotRead, kFileNotWritten}) lines[line] = english[line];
  return LanguageStrings(std::move(lines));
}

// Counts the notifications, so a test can tell a saved database change from a refused or failed
// one, after which the count must not move.
struct CountingGuard : IGuardNotifier {
  int told = 0;
  void NotifyGuardDatabaseChanged() override { ++told; }
};

class AutostartPageModelTest : public ::testing::Test {
 protected:
  AutostartPageModelTest() {
    fp.files.AddFolder("C:\\Program Files\\Kelvane");
    // The order matters: "One" becomes row 0 and "Two" row 1 of group 0, and the tests address
    // them by these numbers.
    fp.registry.SetString(HKCU, kRun, "One", "C:\\one.exe");
    fp.registry.SetString(HKCU, kRun, "Two", "C:\\two.exe");
    // The empty value name is the key's default value. It supplies the single row of group 1.
    fp.registry.SetString(HKCR, "exefile\\shell\\open\\command", "", "\"%1\" %*");
    // Supplies the single row of group 6, the ini entry.
    fp.files.AddFile("C:\\WINDOWS\\win.ini", "[windows]\r\nload=C:\\l.exe\r\n");
    model.SetAppPath(kApp);
    model.ScanAutostart();
    std::string error;
    // The fixture has added neither data file at this point, so both loads must treat a missing
    // file as success. Only a file that exists and cannot be read is an error.
    EXPECT_TRUE(model.LoadDatabase(error)) << error;
    EXPECT_TRUE(model.LoadInactiveList(error)) << error;
  }

  fake::FakePlatform fp;
  Platform platform = fp.platform();
  LanguageStrings language = PageLanguage();
  ScriptedPrompts prompts;
  CountingGuard guard;
  // Declared last because members are constructed in order of declaration, and the model is given
  // the four objects above it.
  AutostartPageModel model{platform, language, prompts, guard};
};

TEST_F(AutostartPageModelTest, FillShowsTheGroupWithMarksAndKeepsTheDirectories) {
  EXPECT_EQ(model.Paths().WindowsDir, "C:\\WINDOWS\\");
  EXPECT_EQ(model.Paths().SystemDir, "C:\\WINDOWS\\system32\\");
  const EntryListFill& fill = model.Fill(0);
  ASSERT_EQ(fill.rows.size(), 2u);
  EXPECT_EQ(fill.rows[0].caption, "One");
  EXPECT_TRUE(fill.rows[0].checked);
  EXPECT_EQ(fill.rows[0].picture, 0);
  EXPECT_EQ(model.ListCaption(), "Inhalt (2)");
  // Group 3 has no entries on this machine. The caption counts the rows of the latest fill, so it
  // drops from 2 to 0.
  model.Fill(3);
  EXPECT_EQ(model.ListCaption(), "Inhalt (0)");
  EXPECT_EQ(model.Buttons(std::nullopt, false), EntryButtons{});
}

TEST_F(AutostartPageModelTest, HiddenEntriesLeaveTheRowsAndTheRowMap) {
  const std::vector<size_t> all = model.Fill(0).rowMap;
  ASSERT_EQ(all.size(), 2u);
  // Hiding the first row moves the second up; hiding the second keeps the first in place.
  for (const auto& [hide, kept] : {std::pair{0, "Two"}, std::pair{1, "One"}}) {
    // The predicate receives an index into the entries, not a row number, hence the detour through
    // the row map. Hiding lasts for one fill: "One", hidden in the first pass, is back in the
    // second.
    const EntryListFill& fill = model.Fill(0, [&](size_t index) { return index == all[hide]; });
    ASSERT_EQ(fill.rows.size(), 1u);
    EXPECT_EQ(fill.rows[0].caption, kept);
    EXPECT_EQ(model.RowEntry(0)->Caption.Str(), kept) << "row operations reach the entry shown";
    // A row number past the last shown row gives a null pointer, so callers have to check the
    // result.
    EXPECT_EQ(model.RowEntry(1), nullptr);
    EXPECT_EQ(model.ListCaption(), "Inhalt (1)");
  }
  EXPECT_EQ(model.Fill(0, [](size_t) { return false; }).rows.at(0).caption, "One") << "nothing hidden";
}

// Compares the three button flags for each situation. The second is set for the ini value alone,
// and the third is the one the open command loses against an ordinary registry value.
TEST_F(AutostartPageModelTest, ButtonsFollowStateGroupKindAndWriteProtection) {
  struct Case {
    int group;
    bool active;
    bool protect;
    EntryButtons expect;
  };
  const Case cases[] = {
      {0, true, false, {true, false, true}},    // registry value
      {0, true, true, {false, false, false}},   // write protection
      {0, false, false, {false, false, false}},  // deactivated
      {1, true, false, {true, false, false}},   // open command: no delete
      {6, true, false, {true, true, true}},     // ini value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    model.Fill(c.group);
    ASSERT_GE(model.RowCount(), 1u);
    // Reaches the inactive state through the model itself and undoes it after the comparison, so
    // the following cases meet the machine as the fixture built it.
    if (!c.active) {
      ASSERT_EQ(model.CheckChanged(0, false), CheckOutcome::Keep);
    }
    EXPECT_EQ(model.Buttons(0, c.protect), c.expect);
    if (!c.active) {
      ASSERT_EQ(model.CheckChanged(0, true), CheckOutcome::Keep);
    }
  }
}

TEST_F(AutostartPageModelTest, CheckMarksOfGroupOneAreRefused) {
  model.Fill(1);
  ASSERT_EQ(model.RowCount(), 1u);
  // A refusal has three parts: the outcome that puts the mark back, one message, and a registry
  // value left where it was.
  EXPECT_EQ(model.CheckChanged(0, false), CheckOutcome::Revert);
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"line30"});
  EXPECT_NE(fp.registry.FindValue(HKCR, "exefile\\shell\\open\\command", ""), nullptr);
}

TEST_F(AutostartPageModelTest, DeactivatedEntryStaysListedAfterARefresh) {
  model.Fill(0);
  ASSERT_EQ(model.CheckChanged(1, false), CheckOutcome::Keep);
  // Deactivating removes the value from the Run key. From here on, "Two" is known only through the
  // inactive list.
  EXPECT_EQ(fp.registry.FindValue(HKCU, kRun, "Two"), nullptr);
  std::string error;
  // With false the call returns false here, with true it returns true. The latter is the form to
  // use when the list must be rebuilt.
  EXPECT_FALSE(model.RefreshAutostart(false, error));
  ASSERT_TRUE(model.RefreshAutostart(true, error));
  EXPECT_EQ(error, "");
  // The rows now come from two sources: "One" from the registry scan and "Two" from the inactive
  // list, which is why it is unchecked.
  const EntryListFill& fill = model.Fill(0);
  ASSERT_EQ(fill.rows.size(), 2u);
  EXPECT_EQ(fill.rows[1].caption, "Two");
  EXPECT_FALSE(fill.rows[1].checked);
  ASSERT_EQ(model.CheckChanged(1, true), CheckOutcome::Keep);
  EXPECT_NE(fp.registry.FindValue(HKCU, kRun, "Two"), nullptr);
}

TEST_F(AutostartPageModelTest, AFailedChangeShowsLine26AndRevertsTheMark) {
  model.Fill(0);
  // Removes the value behind the model's back, so the deactivation works on an entry that the
  // registry no longer has.
  fp.registry.FindKey(HKCU, kRun)->Erase("One");  // gone since the scan
  EXPECT_EQ(model.CheckChanged(0, false), CheckOutcome::Revert);
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"line26"});
  // The entry must still count as active: a failed change may not alter the model's own state
  // either.
  EXPECT_EQ(model.Entries()[0].Active, 1);
}

TEST_F(AutostartPageModelTest, CheckMarksStayLockedWhileTheInactiveListIsNotLoaded) {
  model.Fill(0);
  ASSERT_EQ(model.CheckChanged(1, false), CheckOutcome::Keep);
  const std::string inactivePath = std::string(kApp) + "aseinactive.dat";
  const std::string before = fp.files.Find(inactivePath)->content;
  fp.files.SetUnreadable(inactivePath);
  std::string error;
  // The return value says that the refresh took place, not that everything was read. Callers must
  // look at the error text as well.
  EXPECT_TRUE(model.RefreshAutostart(true, error));
  EXPECT_EQ(error, "aseinactive.dat cannot be read.");
  model.Fill(0);
  ASSERT_EQ(model.RowCount(), 1u);  // the deactivated one is missing: hands off
  prompts.shown.clear();
  // "One" itself is in order, yet its mark is locked. The stored list is the only place that still
  // holds "Two", so it must not be rewritten from a model that lacks it.
  EXPECT_EQ(model.CheckChanged(0, false), CheckOutcome::Revert);
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"line26"});
  EXPECT_NE(fp.registry.FindValue(HKCU, kRun, "One"), nullptr);
  EXPECT_EQ(fp.files.Find(inactivePath)->content, before);
}

TEST_F(AutostartPageModelTest, DeleteWarnsForImportantEntriesThenAsks) {
  model.Fill(6);
  ASSERT_EQ(model.RowCount(), 1u);
  prompts.answers = {false};
  // The single recorded prompt shows that declining the first question ends the deletion without a
  // second one.
  EXPECT_TRUE(model.DeleteRow(0));  // declined: the list is refreshed all the same
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].kind, Kind::Confirm);

  model.Fill(0);
  TAutostartEntry warned = model.Entries()[0];
  ASSERT_EQ(warned.WarnOnDelete, 0);
  prompts.shown.clear();
  EXPECT_TRUE(model.DeleteRow(0));
  EXPECT_EQ(fp.registry.FindValue(HKCU, kRun, "One"), nullptr);
  EXPECT_EQ(prompts.Texts(Kind::Confirm), std::vector<std::string>{"ask C:\\one.exe"});
}

TEST_F(AutostartPageModelTest, DatabaseCommandsMarkRowsSaveAndTellTheGuard) {
  model.Fill(0);
  // A command for the selected row needs a row. Without one it returns false, and the count of 1
  // below shows that the guard was not told.
  EXPECT_FALSE(model.RunDatabaseCommand(DatabaseCommand::RecordSelected, std::nullopt));
  ASSERT_TRUE(model.RunDatabaseCommand(DatabaseCommand::RecordAll, std::nullopt));
  EXPECT_EQ(guard.told, 1);
  // The file holds one record of fixed size per entry of all groups, not just of the group on
  // show.
  EXPECT_EQ(fp.files.Find(std::string(kApp) + "asedb.dat")->content.size(), model.Entries().size() * kRecordSize);
  for (const EntryRow& row : model.Fill(0).rows) EXPECT_EQ(row.picture, 1);
  for (const EntryRow& row : model.Fill(6).rows) EXPECT_EQ(row.picture, 1);

  // A deactivated entry keeps its face.
  model.Fill(0);
  ASSERT_EQ(model.CheckChanged(0, false), CheckOutcome::Keep);
  EXPECT_EQ(model.Fill(0).rows[0].picture, 1);
  ASSERT_TRUE(model.RunDatabaseCommand(DatabaseCommand::RemoveSelected, 0));
  EXPECT_EQ(model.Fill(0).rows[0].picture, 0);
  EXPECT_EQ(guard.told, 2);

  // Lets the save itself fail. The guard is told only after a successful write, so its count stays
  // at 2.
  fp.files.failWrite = [](std::string_view path) { return path.ends_with("asedb.dat"); };
  prompts.shown.clear();
  EXPECT_FALSE(model.RunDatabaseCommand(DatabaseCommand::RemoveAll, std::nullopt));
  EXPECT_EQ(prompts.Texts(Kind::Error), std::vector<std::string>{"asedb.dat cannot be written."});
  EXPECT_EQ(guard.told, 2);
}

// The refusals are lines of kv6.lng: the German file says them in German.
TEST(AutostartPageModelLanguage, TheDatabaseRefusalsAreSaidInTheLanguageFilesWords) {
  fake::FakePlatform fp;
  fp.files.AddFolder("C:\\Program Files\\Kelvane");
  // The file has to exist before it can be unreadable, since a missing database loads without an
  // error.
  fp.files.AddFile(std::string(kApp) + "asedb.dat", "");
  fp.files.SetUnreadable(std::string(kApp) + "asedb.dat");
  const Platform platform = fp.platform();
  const LanguageStrings german(test::ShippedLanguageLines("lang/kv6.lng"));
  ScriptedPrompts prompts;
  CountingGuard guard;
  AutostartPageModel model{platform, german, prompts, guard};
  model.SetAppPath(kApp);
  model.ScanAutostart();
  std::string error;
  EXPECT_FALSE(model.LoadDatabase(error));
  EXPECT_EQ(error, "asedb.dat kann nicht gelesen werden.");
  EXPECT_FALSE(model.RunDatabaseCommand(DatabaseCommand::RecordAll, std::nullopt));
  // Each umlaut is the single byte E4, not a UTF-8 pair. A hex escape swallows all hex digits
  // after it, which works here because "g" and "n" are none.
  EXPECT_EQ(prompts.Texts(Kind::Error),
            std::vector<std::string>{
                "asedb.dat kann nicht gelesen werden, deshalb wird die Datenbank der Eintr\xE4ge nicht ge\xE4ndert."});
}

// A database that did not load is never saved over the file it came from.
TEST_F(AutostartPageModelTest, DatabaseCommandsAreRefusedWhenTheDatabaseDidNotLoad) {
  const std::string db = std::string(kApp) + "asedb.dat";
  // Two genuine records, so a save that slipped through would change the content compared at the
  // end.
  const std::string held = SerializeRecords(std::vector{model.Entries()[0], model.Entries()[1]});
  fp.files.AddFile(db, held);
  fp.files.SetUnreadable(db);
  std::string error;
  EXPECT_FALSE(model.LoadDatabase(error));
  EXPECT_EQ(error, "asedb.dat cannot be read.");
  model.Fill(0);
  for (DatabaseCommand command : {DatabaseCommand::RecordAll, DatabaseCommand::RecordSelected,
                                  DatabaseCommand::RemoveAll, DatabaseCommand::RemoveSelected}) {
    SCOPED_TRACE(static_cast<int>(command));
    prompts.shown.clear();
    // Row 0 is passed so that the commands for a selected row are refused because of the database
    // and not for want of a row.
    EXPECT_FALSE(model.RunDatabaseCommand(command, 0));
    EXPECT_EQ(prompts.Texts(Kind::Error),
              std::vector<std::string>{"asedb.dat cannot be read, so the entry database is not changed."});
  }
  EXPECT_EQ(fp.files.Find(db)->content, held);
  EXPECT_EQ(guard.told, 0);

  // Readable again, the next load lets the commands work.
  fp.files.SetUnreadable(db, false);
  EXPECT_TRUE(model.LoadDatabase(error));
  EXPECT_TRUE(model.RunDatabaseCommand(DatabaseCommand::RecordAll, std::nullopt));
}

// A details file that cannot be read, or is not one, blocks the marks as a
// failed inactive list does, and is named in the error.
TEST_F(AutostartPageModelTest, AnUnreadableOrDamagedDetailsFileBlocksTheMarks) {
  model.Fill(0);
  // The deactivation is what creates the details file that the cases below replace.
  ASSERT_EQ(model.CheckChanged(1, false), CheckOutcome::Keep);
  const std::string exact = std::string(kApp) + "aseinactive.exact";
  ASSERT_TRUE(fp.files.FileExists(exact));
  const std::string good = fp.files.Find(exact)->content;
  struct Case {
    const char* name;
    bool unreadable;
    std::string content;
  };
  // An empty file counts as damaged, although the fixture loads without a complaint when there is
  // no such file at all.
  const Case cases[] = {{"unreadable", true, good}, {"damaged", false, "Kelvane 6 exact t"}, {"empty", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fp.files.AddFile(exact, c.content);
    fp.files.SetUnreadable(exact, c.unreadable);
    std::string error;
    EXPECT_TRUE(model.RefreshAutostart(true, error));
    EXPECT_EQ(error, "aseinactive.exact cannot be read.");
    model.Fill(0);
    prompts.shown.clear();
    EXPECT_EQ(model.CheckChanged(0, false), CheckOutcome::Revert);
    EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"line26"});
    EXPECT_NE(fp.registry.FindValue(HKCU, kRun, "One"), nullptr);
    // The refused change must not have replaced the damaged file with a new one either.
    EXPECT_EQ(fp.files.Find(exact)->content, c.content);
    fp.files.SetUnreadable(exact, false);
  }
}

// HKEY_CURRENT_USER is the registry of whoever runs kv6: another user's value
// would start for the wrong person.
TEST_F(AutostartPageModelTest, AnotherUsersValueIsNotWrittenBackAndTheReasonShown) {
  model.Fill(0);
  ASSERT_EQ(model.CheckChanged(1, false), CheckOutcome::Keep);
  // Only the last part of the SID differs, so the comparison has to cover the whole of it. The
  // refresh below still lists the entry for this user.
  fp.system.userSid = "S-1-5-21-1000-2000-3000-1002";
  std::string error;
  ASSERT_TRUE(model.RefreshAutostart(true, error));
  model.Fill(0);
  ASSERT_EQ(model.RowCount(), 2u);
  prompts.shown.clear();
  EXPECT_EQ(model.CheckChanged(1, true), CheckOutcome::Revert);
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"line186"});
  EXPECT_EQ(fp.registry.FindValue(HKCU, kRun, "Two"), nullptr);
  EXPECT_EQ(model.RowEntry(1)->Active, 0);

  // The user who deactivated it gets it back.
  fp.system.userSid = "S-1-5-21-1000-2000-3000-1001";
  ASSERT_TRUE(model.RefreshAutostart(true, error));
  model.Fill(0);
  EXPECT_EQ(model.CheckChanged(1, true), CheckOutcome::Keep);
  EXPECT_NE(fp.registry.FindValue(HKCU, kRun, "Two"), nullptr);
}

}  // namespace
}  // namespace kv::ui
