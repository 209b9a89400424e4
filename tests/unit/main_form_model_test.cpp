/*
 * Checks the window-independent logic of the main window: handing language lines to controls,
 * planning a tab change, computing the resize layout, running the start sequence and filling the
 * entry list. Hand-written recorders take the place of the real window, so a test compares plain
 * data. Language files are generated with the line number as the text, which lets a wrong text
 * reveal the line it came from. The start tests reuse that generator and the text recorder, so an
 * index error there is raised by the real language code and not by a scripted failure.
 */
#include "core/ui/autostart_page_model.h"
#include "core/ui/main_form_model.h"
#include "core/ui/main_start_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/groups.h"
#include "core/language.h"

namespace kv::ui {
namespace {

// "L" + to_string trips a false -Wrestrict warning of GCC 12; append instead.
std::string Numbered(size_t n) {
  std::string text = "L";
  text += std::to_string(n);
  return text;
}

// Line n reads "Ln"; line 25 carries the row count placeholder.
LanguageStrings NumberedLanguage(size_t count) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) lines.push_back(i == 25 ? "Inhalt (%s)" : Numbered(i));
  return LanguageStrings(std::move(lines));
}

// The map keeps just the last text for a key while the counter grows on every call, so comparing
// the two exposes a control that was set twice.
struct RecordingTarget : ILanguageTarget {
  using Key = std::tuple<FrameControl, TextProperty, int>;
  std::map<Key, std::string> texts;
  int calls = 0;
  void SetText(FrameControl control, TextProperty property, int tabIndex, const std::string& text) override {
    texts[{control, property, tabIndex}] = text;
    ++calls;
  }
};

TEST(MainFormLanguage, EveryFrameTextComesFromItsLine) {
  using C = FrameControl;
  using P = TextProperty;
  struct Row { int line; C control; P property; int tab; };
  const Row expected[] = {
      {77, C::KVGuardBtn, P::Caption, 0},        {78, C::KVGuardBtn, P::Hint, 0},
      {79, C::HelpBtn, P::Caption, 0},           {80, C::HelpBtn, P::Hint, 0},
      {81, C::ASRefreshBtn, P::Caption, 0},      {82, C::ASRefreshBtn, P::Hint, 0},
      {83, C::Tab, P::TabText, 0},               {84, C::Tab, P::TabText, 1},
      {85, C::Tab, P::TabText, 2},               {86, C::SelectASBox, P::Caption, 0},
      {87, C::ASListBox, P::Caption, 0},         {88, C::ASWriteProtectChk, P::Caption, 0},
      {89, C::ASWriteProtectChk, P::Hint, 0},    {90, C::ASEditBtn, P::Caption, 0},
      {91, C::ASEditBtn, P::Hint, 0},            {92, C::ASEditorBtn, P::Caption, 0},
      {93, C::ASEditorBtn, P::Hint, 0},          {94, C::ASDelBtn, P::Caption, 0},
      {95, C::ASDelBtn, P::Hint, 0},             {96, C::AddEntryToDBBtn, P::Caption, 0},
      {97, C::AddEntryToDBBtn, P::Hint, 0},      {98, C::DelEntryFromDBBtn, P::Caption, 0},
      {99, C::DelEntryFromDBBtn, P::Hint, 0},    {100, C::AddAllMenu, P::MenuItem, 0},
      {100, C::DelAllMenu, P::MenuItem, 0},      {101, C::AddSingleMenu, P::MenuItem, 0},
      {101, C::DelSingleMenu, P::MenuItem, 0},   {102, C::ReportBtn, P::Caption, 0},
      {103, C::ReportBtn, P::Hint, 0},           {104, C::ProcSurvBox, P::Caption, 0},
      {105, C::ProcRefreshBtn, P::Caption, 0},   {106, C::ProcRefreshBtn, P::Hint, 0},
      {107, C::ProcKillBtn, P::Caption, 0},      {108, C::ProcKillBtn, P::Hint, 0},
      {109, C::ProcInfoBtn, P::Caption, 0},      {110, C::ProcInfoBtn, P::Hint, 0},
      {111, C::SwitchSurvBtn, P::Caption, 0},    {112, C::SwitchSurvBtn, P::Hint, 0},
      {113, C::AddSurvBtn, P::Caption, 0},       {114, C::AddSurvBtn, P::Hint, 0},
      {115, C::FinishSurvBtn, P::Caption, 0},    {116, C::FinishSurvBtn, P::Hint, 0},
      {117, C::SurvSelectAllChk, P::Caption, 0}, {118, C::SurvSelectAllChk, P::Hint, 0},
      {119, C::CPLbl, P::Caption, 0},
      {120, C::KVUpdateBtn, P::Caption, 0},      {121, C::KVUpdateBtn, P::Hint, 0},
  };
  RecordingTarget target;
  ApplyLanguage(NumberedLanguage(171), target);
  // The expected keys are all different, so this count together with finding each key below proves
  // one call per key.
  EXPECT_EQ(target.calls, static_cast<int>(std::size(expected)));  // nothing set twice, nothing extra
  for (const Row& row : expected) {
    SCOPED_TRACE(row.line);
    // A lookup with find leaves the map unchanged, and the ASSERT that follows ends the test
    // before an end iterator could be dereferenced.
    const auto found = target.texts.find({row.control, row.property, row.tab});
    ASSERT_NE(found, target.texts.end());
    EXPECT_EQ(found->second, Numbered(row.line));
  }
}

TEST(MainFormLanguage, ShortFileStopsAtTheFirstMissingLineAfterSettingTheRowsBefore) {
  RecordingTarget target;
  try {
    ApplyLanguage(NumberedLanguage(100), target);
    FAIL() << "expected the index error";
  } catch (const LanguageIndexError& error) {
    EXPECT_EQ(error.index(), 100u);
  }
  EXPECT_EQ(target.calls, 23);  // lines 77..99
  // The extra parentheses keep the commas inside the braces from splitting the macro arguments. A
  // missing key would be inserted as an empty text and then fail the comparison.
  EXPECT_EQ((target.texts[{FrameControl::DelEntryFromDBBtn, TextProperty::Hint, 0}]), "L99");
}

// Both conditions are needed, the speed button type and tag 999; either one alone must not force a
// refresh.
TEST(MainFormTabChange, OnlyTheTaggedRefreshButtonsForce) {
  struct Row { bool speedButton; int tag; bool force; };
  const Row rows[] = {
      {true, 999, true},    // ASRefreshBtn, ProcRefreshBtn
      {true, 0, false},     // another speed button
      {false, 999, false},  // not a speed button, whatever its tag
      {false, 0, false},    // the tab control or the window
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    EXPECT_EQ(SenderForcesRefresh(row.speedButton, row.tag), row.force);
  }
}

// The page enumerators are expected to have the same numbers as the tab indexes 0 to 2. The
// indexes just outside that range, -1 and 3, must yield no plan.
TEST(MainFormTabChange, SelectedTabPicksPanelAndRefreshWithTheFlagPassedThrough) {
  for (bool force : {false, true}) {
    for (int tab = 0; tab < 3; ++tab) {
      const auto plan = PlanTabChange(tab, force);
      ASSERT_TRUE(plan.has_value());
      EXPECT_EQ(static_cast<int>(plan->page), tab);
      EXPECT_EQ(plan->force, force);
    }
  }
  EXPECT_FALSE(PlanTabChange(-1, false).has_value());
  EXPECT_FALSE(PlanTabChange(3, true).has_value());
}

TEST(MainFormResize, RulesAtStartSizeAndOddWidths) {
  ResizeInput in;
  in.adTopPnlClientWidth = 643;  // odd widths show the truncation
  in.adImgWidth = 468;
  in.selectASBoxClientWidth = 460;
  in.asListClientWidth = 455;
  in.asListColumnCount = 2;
  in.procBoxClientWidth = 461;
  in.bottomPnlClientWidth = 643;
  in.kvGuardBtnWidth = 149;
  in.kvGuardLblWidth = 149;
  in.tabClientWidth = 643;
  in.helpBtnWidth = 161;
  // Worked values: the list column is 455 / 2 = 227 after truncation, the combo is 460 - 8 = 452,
  // and the guard and help buttons end at the right edge with 643 - 149 = 494 and 643 - 161 = 482.
  // The first process column is twice the publisher column, 294 to 147.
  const ResizeLayout out = ComputeResize(in);
  EXPECT_EQ(out.adImgLeft, 321 - 234);
  EXPECT_EQ(out.selectASGroupComboWidth, 452);
  EXPECT_EQ(out.asListColumnWidth, 227);
  EXPECT_EQ(out.procListColumn0Width, 294);
  EXPECT_EQ(out.procListPublisherWidth, 147);
  EXPECT_EQ(out.kvGuardBtnLeft, 494);
  EXPECT_EQ(out.kvGuardLblLeft, 494);
  EXPECT_EQ(out.helpBtnLeft, 482);

  // Narrower than the banner: it moves left of the panel, as the rule says.
  in.adTopPnlClientWidth = 101;
  in.asListColumnCount = 0;
  const ResizeLayout narrow = ComputeResize(in);
  // The two halves are truncated separately: 101 / 2 - 468 / 2 is -184, whereas (101 - 468) / 2
  // would give -183. At the width of 643 both forms give 87, so this case is the one that tells
  // them apart.
  EXPECT_EQ(narrow.adImgLeft, 50 - 234);
  // With no columns the width is 0, so the column count must not be used as a divisor unchecked.
  EXPECT_EQ(narrow.asListColumnWidth, 0);
}

// Records the steps; optionally fails at one of them.
struct ScriptedStart : IFormStartSteps {
  std::vector<std::string> trace;
  std::vector<std::string> errors;
  bool languageFileThere = true;
  LanguageStrings language;
  // Long enough for the group names as well as the control texts, so a start runs through unless a
  // test shortens the file. The explicit size_t lets the two arguments of max differ in type.
  LanguageStrings fileContents = NumberedLanguage(std::max<size_t>(282, kLinesForGroupNames));
  std::string failAt;
  std::string refuseAt;  // a data-file step that reports it cannot read its file

  // The name is recorded before the throw, so a failing step is still the last entry in the trace.
  void Step(const std::string& name) {
    trace.push_back(name);
    if (name == failAt) throw std::runtime_error(std::string("failed: ").append(name));
  }
  void SetAppPath() override { Step("AppPath"); }
  bool LanguageFileExists() override { Step("Exists"); return languageFileThere; }
  void ReportMissingLanguageFile() override { Step("Missing"); }
  // The lines become available only here; the apply and group steps read this member and therefore
  // depend on running after it.
  void LoadLanguage() override { Step("Load"); language = fileContents; }
  void ApplyLanguage() override {
    Step("Apply");
    RecordingTarget target;
    // The qualifier is required because the member function of the same name hides the free one.
    // Running the real function lets a short file fail here just as it would for a window.
    ui::ApplyLanguage(language, target);
  }
  void FillGroupSelector() override { Step("Groups"); GroupSelectorItems(language); }
  void ScanAutostart() override { Step("Scan"); }
  void BackupStartupFiles() override { Step("Backup"); }
  // Reports failure through the return value and the text, not by an exception. The error text is
  // left untouched on success, and failAt takes effect first because Step throws before refuseAt
  // is compared.
  bool DataStep(const std::string& name, std::string& error) {
    Step(name);
    if (name != refuseAt) return true;
    error = name + " cannot be read.";
    return false;
  }
  bool LoadDatabase(std::string& error) override { return DataStep("Database", error); }
  bool LoadInactiveList(std::string& error) override { return DataStep("Inactive", error); }
  void SelectFirstTab() override { Step("Tab0"); }
  void SelectFirstGroup() override { Step("Group0"); }
  void UpdateGuardState() override { Step("Guard"); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
};

// Comparing the whole trace catches a skipped, repeated or swapped step, and also shows that the
// missing-file report does not run when the file exists.
TEST(MainFormCreate, RunsTheTwelveStepsInOrder) {
  ScriptedStart start;
  EXPECT_EQ(RunMainWindowStart(start), StartOutcome::Completed);
  const std::vector<std::string> order = {"AppPath", "Exists",   "Load",     "Apply", "Groups", "Scan",
                                          "Backup",  "Database", "Inactive", "Tab0",  "Group0", "Guard"};
  EXPECT_EQ(start.trace, order);
  EXPECT_TRUE(start.errors.empty());
}

TEST(MainFormCreate, ShortLanguageFileShowsOneErrorAndSkipsTheRest) {
  ScriptedStart start;
  start.fileContents = NumberedLanguage(60);
  EXPECT_EQ(RunMainWindowStart(start), StartOutcome::StoppedByError);
  EXPECT_EQ(start.trace, (std::vector<std::string>{"AppPath", "Exists", "Load", "Apply"}));
  ASSERT_EQ(start.errors.size(), 1u);
  EXPECT_EQ(start.errors[0], "List index out of bounds (77)");
}

// Samples an early, a middle and a late step. The exception text must reach ShowError unchanged,
// and no later step may run.
TEST(MainFormCreate, ErrorInALaterStepStopsThereAndIsShownOnce) {
  for (const char* step : {"Scan", "Inactive", "Group0"}) {
    SCOPED_TRACE(step);
    ScriptedStart start;
    start.failAt = step;
    EXPECT_EQ(RunMainWindowStart(start), StartOutcome::StoppedByError);
    EXPECT_EQ(start.trace.back(), step);
    EXPECT_EQ(start.errors, std::vector<std::string>{std::string("failed: ").append(step)});
  }
}

// A step that returns false must end the start with the same outcome as one that throws, with its
// own error text shown.
TEST(MainFormCreate, DataFileThatCannotBeReadStopsThereAndIsShownOnce) {
  for (const char* step : {"Database", "Inactive"}) {
    SCOPED_TRACE(step);
    ScriptedStart start;
    start.refuseAt = step;
    EXPECT_EQ(RunMainWindowStart(start), StartOutcome::StoppedByError);
    EXPECT_EQ(start.trace.back(), step);
    EXPECT_EQ(start.errors, std::vector<std::string>{std::string(step).append(" cannot be read.")});
  }
}

// This case has an outcome of its own and is reported through its own step, so ShowError must stay
// unused.
TEST(MainFormCreate, MissingLanguageFileReportsAndStopsWithoutTheErrorBox) {
  ScriptedStart start;
  start.languageFileThere = false;
  EXPECT_EQ(RunMainWindowStart(start), StartOutcome::LanguageFileMissing);
  EXPECT_EQ(start.trace, (std::vector<std::string>{"AppPath", "Exists", "Missing"}));
  EXPECT_TRUE(start.errors.empty());
}

// Starts from ZeroEntry and overwrites four fields. The group is narrowed to eight bits, so a
// value above 255 would wrap.
TAutostartEntry MakeEntry(int group, const char* caption, const char* detail, bool active) {
  TAutostartEntry entry = ZeroEntry();
  entry.Group = static_cast<uint8_t>(group);
  entry.Caption.Assign(caption);
  entry.Detail.Assign(detail);
  entry.Active = active ? 1 : 0;
  return entry;
}

TEST(MainFormEntryList, ListsTheGroupInTableOrderWithMapAndPictures) {
  const AutostartTable table = {
      MakeEntry(0, "b", "B.EXE", true), MakeEntry(1, "x", "X.EXE", true),
      MakeEntry(0, "a", "A.EXE", false), MakeEntry(0, "c", "C.EXE", true)};

  const EntryListFill plain = FillEntryList(table, 0);
  ASSERT_EQ(plain.rows.size(), 3u);
  // The map leads from a list row back to its table index: row 1 shows entry 2, because entry 1
  // belongs to another group.
  EXPECT_EQ(plain.rowMap, (std::vector<size_t>{0, 2, 3}));
  EXPECT_EQ(plain.rows[1].caption, "a");  // table order, not sorted
  EXPECT_EQ(plain.rows[1].detail, "A.EXE");
  EXPECT_FALSE(plain.rows[1].checked);
  EXPECT_TRUE(plain.rows[0].checked);
  for (const EntryRow& row : plain.rows) EXPECT_EQ(row.picture, 0);

  // The lookup returns a position or -1. The picture is just 1 for found and 0 for not found, so
  // the 4 returned for "c" does not show up in the row.
  const auto knowsC = [](const TAutostartEntry& e) { return e.Caption.View() == "c" ? 4 : -1; };
  const EntryListFill known = FillEntryList(table, 0, knowsC);
  EXPECT_EQ(known.rows[2].picture, 1);
  EXPECT_EQ(known.rows[0].picture, 0);

  EXPECT_TRUE(FillEntryList(table, 5).rows.empty());
  const LanguageStrings language = NumberedLanguage(171);
  EXPECT_EQ(EntryListCaption(language, 3), "Inhalt (3)");
  EXPECT_EQ(EntryListCaption(language, 0), "Inhalt (0)");
  EXPECT_THROW(EntryListCaption(NumberedLanguage(25), 1), LanguageIndexError);
}

// Index 65535 is the last that fits in sixteen bits; a narrower map would turn 65536 into 0 and
// 65539 into 3, pointing rows at the wrong entries.
TEST(MainFormEntryList, RowsPastSixteenBitsKeepTheirIndexes) {
  AutostartTable table(65540, MakeEntry(2, "", "", true));
  table[65535].Group = 3;
  table[65536].Group = 3;
  table[65539].Group = 3;
  const EntryListFill fill = FillEntryList(table, 3);
  EXPECT_EQ(fill.rowMap, (std::vector<size_t>{65535, 65536, 65539}));
}

}  // namespace
}  // namespace kv::ui
