/*
 * Shows the changed autostart entries on two tabs that share one list view, and passes the user's
 * decision to the model. Create lays out the controls with German texts and then replaces these
 * from the language lines. A tab change refills the list; a button click runs Accept or Undo, and
 * the alert ends once the model allows it. CanCloseBySystem is not overridden, so Alt+F4 leaves
 * this alert open.
 */
#include "guard/ase_alert_form.h"

#include <commctrl.h>

#include "core/language.h"
#include "core/language_lines.h"
#include "guard/guard_ids.h"
#include "win32/ui/message_box.h"

namespace kv::guard {

namespace {
constexpr int kWidth = 622;
constexpr int kHeight = 310;
// Two columns take 540 of the list's 594, which leaves 54 for the border and a vertical scroll
// bar.
constexpr int kColumnWidth = 270;
}  // namespace

bool AseAlertForm::Create() {
  // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
  // and the b of the next part is one.
  if (!CreateAlert(L"TASEAlertForm", L"Kelvane 6 Guard - Autostart\xFC" L"berwachung", kWidth, kHeight)) {
    return false;
  }
  using win::ui::LogicalRect;
  HWND title = AddTitle(kIdAseTitleLbl, "Kelvane 6 Guard - Autostart\xFC" "berwachung");
  HWND text = AddControl(L"Static",
                         "Es wurden \xC4nderungen an den Autostarteintr\xE4gen von Windows festgestellt. "
                         "Pr\xFC" "fen Sie diese bitte anhand dieser Liste.",
                         SS_CENTER | SS_NOPREFIX, 0, kIdAseTextLbl, LogicalRect{10, 34, 602, 32},
                         boldFont_.Get());
  tab_ = AddControl(WC_TABCONTROLW, "", TCS_BUTTONS | TCS_FLATBUTTONS | WS_CLIPSIBLINGS | WS_TABSTOP, 0,
                    kIdAseTab, LogicalRect{10, 72, 602, 190}, boldFont_.Get());
  win::ui::TabAdd(tab_, 0, "1");
  win::ui::TabAdd(tab_, 1, "2");
  list_ = AddControl(WC_LISTVIEWW, "",
                     LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                     0, kIdAseList, LogicalRect{14, 102, 594, 156}, normalFont_.Get());
  win::ui::ListViewInit(list_, 2, LVS_EX_FULLROWSELECT);
  win::ui::ListViewSetColumnWidth(list_, 0, dpi_.Scale(kColumnWidth));
  win::ui::ListViewSetColumnWidth(list_, 1, dpi_.Scale(kColumnWidth));
  // The list lies inside the tab control's rectangle, and a new child window starts at the bottom
  // of the Z order, so it must be raised to be seen.
  SetWindowPos(list_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  HWND accept = AddControl(L"Button", "Akzeptieren", BS_PUSHBUTTON | BS_FLAT | WS_TABSTOP, 0, kIdAcceptBtn,
                           LogicalRect{10, 272, 180, 28}, boldFont_.Get());
  HWND undo = AddControl(L"Button", "R\xFC" "ckg\xE4ngig", BS_PUSHBUTTON | BS_FLAT | WS_TABSTOP, 0, kIdUndoBtn,
                         LogicalRect{432, 272, 180, 28}, boldFont_.Get());

  // FormCreate: the tab with entries, the list, then the texts.
  TabCtrl_SetCurSel(tab_, model_.InitialTab());
  // Reads the tab selected just before. TabCtrl_SetCurSel sends no TCN_SELCHANGE, so OnNotify
  // would not do this first fill.
  FillList();
  win::ui::SetText(title, language_.At(ui::kLineAseAlertTitle));
  win::ui::SetText(text, language_.At(ui::kLineAseAlertText));
  win::ui::TabSetText(tab_, 0, language_.At(ui::kLineAseAlertNewTab));
  win::ui::TabSetText(tab_, 1, language_.At(ui::kLineAseAlertRemovedTab));
  win::ui::SetText(accept, language_.At(ui::kLineAseAlertAccept));
  hints_.Set(accept, language_.At(ui::kLineAseAlertAccept + 1));
  win::ui::SetText(undo, language_.At(ui::kLineAseAlertUndo));
  hints_.Set(undo, language_.At(ui::kLineAseAlertUndo + 1));
  return true;
}

void AseAlertForm::FillList() {
  // Without a selection TabCtrl_GetCurSel gives -1, which falls to list 0 here.
  const int tab = TabCtrl_GetCurSel(tab_) == 1 ? 1 : 0;
  win::ui::ListRefill refill(list_);
  for (const ui::AseAlertModel::Row& row : model_.Rows(tab)) refill.Add(row.caption, row.detail);
}

LRESULT AseAlertForm::OnNotify(const NMHDR& header) {
  if (header.hwndFrom == tab_ && header.code == TCN_SELCHANGE) FillList();
  return 0;
}

void AseAlertForm::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  win::ui::MessageBoxPrompts prompts(Handle());
  if (id == kIdAcceptBtn) {
    std::string error;
    if (!model_.Accept(services_, platform_.files, language_, guard_.SnapshotPath(), error)) prompts.Error(error);
  } else if (id == kIdUndoBtn) {
    model_.Undo(services_, language_, prompts);
  } else {
    // Other controls must not reach the MayClose check below.
    return;
  }
  // Reached after a failed Accept too: the model alone decides whether the alert ends or stays
  // open for another try.
  if (model_.MayClose()) Finish();
}

}  // namespace kv::guard
