/*
 * Lists watched programs that do not run and lets the user drop ticked ones from the watch list.
 * Create fills the check list from the model. Ticks and the remove box have no effect until the
 * close button is clicked, when OnCommand reads both and hands them to the model. Closing through
 * the system goes straight to Finish and skips that step.
 */
#include "guard/proc_alert_form.h"

#include <commctrl.h>

#include "core/language.h"
#include "guard/guard_ids.h"
#include "win32/collation.h"
#include "win32/ui/message_box.h"

namespace kv::guard {

namespace {
constexpr int kWidth = 626;
constexpr int kHeight = 352;
}  // namespace

bool ProcAlertForm::Create() {
  if (!CreateAlert(L"TProcAlertForm", L"Kelvane 6 Guard - Prozess\xFC" L"berwachung", kWidth, kHeight)) {
    return false;
  }
  using win::ui::LogicalRect;
  HWND title = AddTitle(kIdProcTitleLbl, "Kelvane 6 Guard - Prozess\xFC" "berwachung");
  HWND text = AddControl(L"Static", "Diese Prozesse laufen nicht bzw. nicht mehr.", SS_NOPREFIX, 0,
                         kIdProcTextLbl, LogicalRect{14, 36, 597, 16}, boldFont_.Get());
  // A check list: one column, check boxes, no header.
  list_ = AddControl(WC_LISTVIEWW, "",
                     LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                     0, kIdProcList, LogicalRect{14, 56, 597, 213}, normalFont_.Get());
  win::ui::ListViewInit(list_, 1, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  // 575 of the list's 597 leaves 22 for the border and a vertical scroll bar.
  win::ui::ListViewSetColumnWidth(list_, 0, dpi_.Scale(575));
  // Keep the order of Lines(): OnCommand passes the ticks back without names, so the model can
  // match them only by position.
  for (const std::string& line : model_.Lines()) win::ui::ListViewAddRow(list_, line, -1);
  removeChk_ = AddControl(L"Button", "Die markierten Prozesse nicht mehr \xFC" "berwachen",
                          BS_AUTOCHECKBOX | WS_TABSTOP, 0, kIdRemoveFromSurvChk, LogicalRect{14, 276, 500, 20},
                          boldFont_.Get());
  HWND close = AddControl(L"Button", "Schlie\xDF" "en", BS_PUSHBUTTON | BS_FLAT | WS_TABSTOP, 0, kIdCloseBtn,
                          LogicalRect{436, 314, 175, 28}, boldFont_.Get());
  const ui::ProcAlertTexts texts = ui::ProcAlertTextsOf(language_);
  win::ui::SetText(title, texts.title);
  win::ui::SetText(text, texts.explanation);
  win::ui::SetText(removeChk_, texts.removeBox);
  hints_.Set(removeChk_, texts.removeHint);
  win::ui::SetText(close, texts.close);
  hints_.Set(close, texts.closeHint);
  return true;
}

void ProcAlertForm::OnCommand(int id, int code) {
  if (id != kIdCloseBtn || code != BN_CLICKED) return;
  const std::vector<bool> ticked = win::ui::ListViewCheckedRows(list_);
  win::ui::MessageBoxPrompts prompts(Handle());
  SurvListFile watched = guard_.WatchedFile(&win::CompareTextNoCase);
  // The alert ends only when the model returns true; otherwise it stays open with its ticks for
  // another try.
  if (model_.Close(win::ui::IsChecked(removeChk_), ticked, watched, language_, prompts)) {
    Finish();
  }
}

}  // namespace kv::guard
