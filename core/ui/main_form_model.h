// What kv6's main window frame does, without the window: the language table,
// page switching, the resize rules, the start sequence and the entry list fill.
// main/ turns these into calls on real controls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/entry.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

// Controls of the frame whose texts come from the language file.
enum class FrameControl {
  KVGuardBtn, HelpBtn, ASRefreshBtn, Tab, SelectASBox, ASListBox, ASWriteProtectChk,
  ASEditBtn, ASEditorBtn, ASDelBtn, AddEntryToDBBtn, DelEntryFromDBBtn,
  AddAllMenu, AddSingleMenu, DelAllMenu, DelSingleMenu, ReportBtn, ProcSurvBox,
  ProcRefreshBtn, ProcKillBtn, ProcInfoBtn, SwitchSurvBtn, AddSurvBtn, FinishSurvBtn,
  SurvSelectAllChk, CPLbl, KVUpdateBtn,
};

enum class TextProperty { Caption, Hint, TabText, MenuItem };

struct LanguageBinding {
  size_t line;
  FrameControl control;
  TextProperty property;
  int tabIndex;  // only for TabText
};

// Every row that ApplyLanguage sets, in line order.
std::span<const LanguageBinding> FrameLanguageTable();

class ILanguageTarget {
 public:
  virtual ~ILanguageTarget() = default;
  virtual void SetText(FrameControl control, TextProperty property, int tabIndex,
                       const std::string& text) = 0;
};

// Throws LanguageIndexError at the first line the file does not have; the rows
// before it are set.
void ApplyLanguage(const LanguageStrings& language, ILanguageTarget& target);

// Page switching.
constexpr int kForceRefreshTag = 999;
enum class Page { Autostart = 0, Processes = 1, Information = 2 };

struct TabChangePlan {
  Page page;   // the panel brought to the front and refreshed
  bool force;  // passed to the page's refresh
};

// Only a speed button tagged 999 (the two refresh buttons) forces a refresh;
// the tab control and the window never do.
bool SenderForcesRefresh(bool senderIsSpeedButton, int senderTag);
// Nothing to do when no tab is selected (index outside 0..2).
std::optional<TabChangePlan> PlanTabChange(int selectedTab, bool force);

// The resize rules, in 96-DPI logical pixels. Divisions truncate.
struct ResizeInput {
  int adTopPnlClientWidth = 0;
  int adImgWidth = 0;
  int selectASBoxClientWidth = 0;
  int asListClientWidth = 0;
  int asListColumnCount = 0;
  int procBoxClientWidth = 0;
  int bottomPnlClientWidth = 0;
  int kvGuardBtnWidth = 0;
  int kvGuardLblWidth = 0;
  int tabClientWidth = 0;
  int helpBtnWidth = 0;
};

struct ResizeLayout {
  int adImgLeft = 0;
  int selectASGroupComboWidth = 0;
  int asListColumnWidth = 0;  // every column of ASList
  int procListColumn0Width = 0;
  int kvGuardBtnLeft = 0;
  int kvGuardLblLeft = 0;
  int helpBtnLeft = 0;
};

ResizeLayout ComputeResize(const ResizeInput& in);

// The start of the main window, step by step. The window implements each step;
// steps that later features own may do nothing yet.
class IFormStartSteps {
 public:
  virtual ~IFormStartSteps() = default;
  virtual void SetAppPath() = 0;                // 1
  virtual bool LanguageFileExists() = 0;        // 2
  virtual void ReportMissingLanguageFile() = 0; // 2: the message box; the program then ends
  virtual void LoadLanguage() = 0;              // 3
  virtual void ApplyLanguage() = 0;             // 4
  virtual void FillGroupSelector() = 0;         // 5: the group names
  virtual void ScanAutostart() = 0;             // 6
  virtual void BackupStartupFiles() = 0;        // 7
  // 8 and 9: false, with the reason, when the data file cannot be read.
  virtual bool LoadDatabase(std::string& error) = 0;      // 8
  virtual bool LoadInactiveList(std::string& error) = 0;  // 9
  virtual void SelectFirstTab() = 0;            // 10: tab 0, then TabChange from the window
  virtual void SelectFirstGroup() = 0;          // 11: item 0, then the list fill
  virtual void UpdateGuardState() = 0;          // 12
  // The standard error box: error icon, OK, caption "Kelvane 6".
  virtual void ShowError(const std::string& text) = 0;
};

enum class StartOutcome {
  Completed,
  LanguageFileMissing,  // the program must end
  StoppedByError,       // shown once; the window opens with what was set up
};

// Runs steps 1..12 in order. A data file that cannot be read, or an error
// thrown by a step (a language line the file lacks), is shown once through
// ShowError, and the remaining steps are skipped: the start catches in this
// one place.
StartOutcome RunFormCreate(IFormStartSteps& steps);

// The entry list of one location group, in table order.
struct EntryRow {
  std::string caption;
  std::string detail;
  bool checked = false;
  int picture = 0;  // 1 when the entry is in the database
};

struct EntryListFill {
  std::vector<EntryRow> rows;
  std::vector<size_t> rowMap;  // row -> index in the table, full width
};

// findInDatabase returns the database index of an entry or -1; without it
// every row shows picture 0.
EntryListFill FillEntryList(const AutostartTable& table, int group,
                            const std::function<int(const TAutostartEntry&)>& findInDatabase = {});

// The caption of ASListBox after a fill: line 25 with the row count.
std::string EntryListCaption(const LanguageStrings& language, size_t rowCount);

// Group selector items: the name of each group in group order (lines 0..8,
// then the names appended for the later groups).
std::vector<std::string> GroupSelectorItems(const LanguageStrings& language);

}  // namespace kv::ui
