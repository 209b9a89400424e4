/*
 * Holds the frame's decisions as one table and functions without state. ApplyLanguage walks the
 * table and pushes each language line to the target, PlanTabChange turns a tab index into a page
 * and passes the force flag on unchanged, and ComputeResize derives positions and widths from
 * measured sizes.
 */
#include "core/ui/main_form_model.h"

#include <algorithm>

#include "core/language.h"

namespace kv::ui {

namespace {

using C = FrameControl;
using P = TextProperty;

// One line may feed several controls, as 100 and 101 do for the add and delete menus. The last
// number is the tab for TabText rows and 0 otherwise.
constexpr LanguageBinding kFrameLanguage[] = {
    {77, C::KVGuardBtn, P::Caption, 0},
    {78, C::KVGuardBtn, P::Hint, 0},
    {79, C::HelpBtn, P::Caption, 0},
    {80, C::HelpBtn, P::Hint, 0},
    {81, C::ASRefreshBtn, P::Caption, 0},
    {82, C::ASRefreshBtn, P::Hint, 0},
    {83, C::Tab, P::TabText, 0},
    {84, C::Tab, P::TabText, 1},
    {85, C::Tab, P::TabText, 2},
    {86, C::SelectASBox, P::Caption, 0},
    {87, C::ASListBox, P::Caption, 0},
    {88, C::ASWriteProtectChk, P::Caption, 0},
    {89, C::ASWriteProtectChk, P::Hint, 0},
    {90, C::ASEditBtn, P::Caption, 0},
    {91, C::ASEditBtn, P::Hint, 0},
    {92, C::ASEditorBtn, P::Caption, 0},
    {93, C::ASEditorBtn, P::Hint, 0},
    {94, C::ASDelBtn, P::Caption, 0},
    {95, C::ASDelBtn, P::Hint, 0},
    {96, C::AddEntryToDBBtn, P::Caption, 0},
    {97, C::AddEntryToDBBtn, P::Hint, 0},
    {98, C::DelEntryFromDBBtn, P::Caption, 0},
    {99, C::DelEntryFromDBBtn, P::Hint, 0},
    {100, C::AddAllMenu, P::MenuItem, 0},
    {100, C::DelAllMenu, P::MenuItem, 0},
    {101, C::AddSingleMenu, P::MenuItem, 0},
    {101, C::DelSingleMenu, P::MenuItem, 0},
    {102, C::ReportBtn, P::Caption, 0},
    {103, C::ReportBtn, P::Hint, 0},
    {104, C::ProcSurvBox, P::Caption, 0},
    {105, C::ProcRefreshBtn, P::Caption, 0},
    {106, C::ProcRefreshBtn, P::Hint, 0},
    {107, C::ProcKillBtn, P::Caption, 0},
    {108, C::ProcKillBtn, P::Hint, 0},
    {109, C::ProcInfoBtn, P::Caption, 0},
    {110, C::ProcInfoBtn, P::Hint, 0},
    {111, C::SwitchSurvBtn, P::Caption, 0},
    {112, C::SwitchSurvBtn, P::Hint, 0},
    {113, C::AddSurvBtn, P::Caption, 0},
    {114, C::AddSurvBtn, P::Hint, 0},
    {115, C::FinishSurvBtn, P::Caption, 0},
    {116, C::FinishSurvBtn, P::Hint, 0},
    {117, C::SurvSelectAllChk, P::Caption, 0},
    {118, C::SurvSelectAllChk, P::Hint, 0},
    // The information page's notice is a frame text too.
    {119, C::CPLbl, P::Caption, 0},
    {120, C::KVUpdateBtn, P::Caption, 0},
    {121, C::KVUpdateBtn, P::Hint, 0},
};

}  // namespace

std::span<const LanguageBinding> FrameLanguageTable() { return kFrameLanguage; }

void ApplyLanguage(const LanguageStrings& language, ILanguageTarget& target) {
  for (const LanguageBinding& row : kFrameLanguage) {
    target.SetText(row.control, row.property, row.tabIndex, language.At(row.line));
  }
}

bool SenderForcesRefresh(bool senderIsSpeedButton, int senderTag) {
  return senderIsSpeedButton && senderTag == kForceRefreshTag;
}

std::optional<TabChangePlan> PlanTabChange(int selectedTab, bool force) {
  // The check must come before the cast, since the tab index is the Page value itself: 1 gives
  // Page::Processes, -1 gives no plan.
  if (selectedTab < 0 || selectedTab > 2) return std::nullopt;
  return TabChangePlan{static_cast<Page>(selectedTab), force};
}

ResizeLayout ComputeResize(const ResizeInput& in) {
  ResizeLayout out;
  // Centres the image, truncating each half on its own: 401 and 100 give 200 - 50 = 150. An image
  // wider than the panel gets a negative left edge.
  out.adImgLeft = in.adTopPnlClientWidth / 2 - in.adImgWidth / 2;
  out.selectASGroupComboWidth = in.selectASBoxClientWidth - 8;
  // A list without columns gets width 0 instead of a division by zero.
  out.asListColumnWidth = in.asListColumnCount > 0 ? in.asListClientWidth / in.asListColumnCount : 0;
  // The publisher gets a third of what 20 pixels leave over, and column 0 takes the rest with the
  // remainder: 321 gives 301 / 3 = 100, then 201.
  out.procListPublisherWidth = (in.procBoxClientWidth - 20) / 3;
  out.procListColumn0Width = in.procBoxClientWidth - 20 - out.procListPublisherWidth;
  out.kvGuardBtnLeft = in.bottomPnlClientWidth - in.kvGuardBtnWidth;
  out.kvGuardLblLeft = in.bottomPnlClientWidth - in.kvGuardLblWidth;
  out.helpBtnLeft = in.tabClientWidth - in.helpBtnWidth;
  return out;
}

}  // namespace kv::ui
