// What kv6's main window frame does, without the window: the language table,
// page switching and the resize rules. The start sequence is in
// main_start_model.h, the entry list in autostart_page_model.h. main/ turns
// these into calls on real controls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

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
  int procListPublisherWidth = 0;  // the process list's publisher column: a third of the list
  int kvGuardBtnLeft = 0;
  int kvGuardLblLeft = 0;
  int helpBtnLeft = 0;
};

ResizeLayout ComputeResize(const ResizeInput& in);

}  // namespace kv::ui
