/*
 * Shows the autostart entries of one location group and runs the commands that edit, delete, tick
 * and record them. The model scans and holds the table; SelectASGroupComboChange turns it into
 * list rows, and other methods map a row back through the model. A new table gets a worker run
 * over a copy, whose verdicts return through VerdictsArrived and cause another refill. filling_ is
 * raised around the page's own ticks and selections so that OnNotify doesn't take them for a
 * user's tick. CreateControls has to come first, since it makes the model the rest relies on.
 */
#include "main/autostart_page.h"

#include <commctrl.h>

#include "core/language.h"
#include "core/platform.h"
#include "core/ui/signature_view.h"
#include "core/ui/main_form_model.h"
#include "main/as_edit_form.h"
#include "main/control_ids.h"
#include "main/form_styles.h"
#include "main/guard_control.h"
#include "win32/ui/window.h"
#include "main/baseline_form.h"
#include "main/report_form.h"
#include "main/resource.h"
#include "main/textfile_edit_form.h"
#include "win32/strconv.h"
#include "win32/ui/clipboard.h"

namespace kv {

using namespace form;
using win::ui::kPanelClass;

// The worker goes first, because it uses signatureCache_ by reference. The menus belong to no
// window, so Windows would not free them with the frame; they are null if CreateControls never
// ran.
AutostartPage::~AutostartPage() {
  StopVerifying();
  if (addMenu_) DestroyMenu(addMenu_);
  if (delMenu_) DestroyMenu(delMenu_);
}

void AutostartPage::CreateControls(HWND panel) {
  prompts_ = std::make_unique<win::ui::MessageBoxPrompts>(host_.Frame());
  // IGuardNotifier is a private base, so the conversion has to happen inside the class;
  // make_unique could not do it.
  ui::IGuardNotifier& guard = *this;
  model_ = std::make_unique<ui::AutostartPageModel>(host_.PlatformBundle(), host_.Language(), *prompts_, guard);
  HWND main0 = host_.Add(panel, kIdPage0MainPnl, kPanelClass, "", kPanel);
  HWND asList = host_.Add(main0, kIdASList, WC_LISTVIEWW, "",
                          LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | kVisible,
                          WS_EX_CLIENTEDGE);
  win::ui::ListViewInit(asList, 3, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  entryImages_ = win::ui::LoadBitmapImageList({IDB_ENTRY_UNKNOWN, IDB_ENTRY_KNOWN});
  SendMessageW(asList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(entryImages_.Get()));
  host_.Add(main0, kIdSelectASGroupCombo, WC_COMBOBOXW, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kVisible);
  // BS_3STATE does not advance on a click by itself: OnCommand picks the next state and
  // HideWindowsOwnClick shows it.
  host_.Add(main0, kIdHideWindowsOwnChk, L"Button", "", WS_TABSTOP | BS_3STATE | kVisible);
  // WS_CLIPSIBLINGS keeps a group box from painting over the controls it surrounds.
  host_.Add(main0, kIdSelectASBox, L"Button", "Startpunkte", kGroup | WS_CLIPSIBLINGS);
  host_.Add(main0, kIdASListBox, L"Button", "Inhalt", kGroup | WS_CLIPSIBLINGS);
  HWND menu0 = host_.Add(panel, kIdPage0MenuPnl, kPanelClass, "", kPanel);
  host_.Add(menu0, kIdASRefreshBtn, L"Button", kRefreshCaption, kButton);
  host_.Add(menu0, kIdASWriteProtectChk, L"Button", "Schreibschutz", kCheck);
  host_.Add(menu0, kIdASEditBtn, L"Button", "\xC4" "ndern", kButton | WS_DISABLED);
  host_.Add(menu0, kIdASEditorBtn, L"Button", "Editor", kButton | WS_DISABLED);
  host_.Add(menu0, kIdASDelBtn, L"Button", "L\xF6" "schen", kButton | WS_DISABLED);
  host_.Add(menu0, kIdBevel1, L"Static", "", SS_ETCHEDFRAME | kVisible);
  host_.Add(menu0, kIdAddEntryToDBBtn, L"Button", "In Datenbank", kButton);
  host_.Add(menu0, kIdDelEntryFromDBBtn, L"Button", "Aus Datenbank", kButton);
  host_.Add(menu0, kIdReportBtn, L"Button", "Report", kButton);
  host_.Add(menu0, kIdBaselineBtn, L"Button", BaselineCaption(host_.Language()), kButton);
  win::ui::SetChecked(host_.Item(kIdASWriteProtectChk), true);
  hideScope_ = ui::ReadHideWindowsOwn(host_.PlatformBundle().registry);
  HideWindowsOwnClick();
  addMenu_ = CreatePopupMenu();
  delMenu_ = CreatePopupMenu();
  // The order counts: position 0 becomes the default item, and PopUpDatabaseMenu greys position 1
  // by its number.
  AppendMenuW(addMenu_, MF_STRING, kIdAddAllMenu, L"&Alle");
  AppendMenuW(addMenu_, MF_STRING, kIdAddSingleMenu, L"Ausge&w\u00E4hlt");
  AppendMenuW(delMenu_, MF_STRING, kIdDelAllMenu, L"&Alle");
  AppendMenuW(delMenu_, MF_STRING, kIdDelSingleMenu, L"Ausge&w\u00E4hlt");
  SetMenuDefaultItem(addMenu_, 0, TRUE);
  SetMenuDefaultItem(delMenu_, 0, TRUE);
}

// Works in unscaled units; only what is read from or set on the list directly passes through
// Scaling().
void AutostartPage::Layout(int width, int height) {
  const int mainWidth = width - 2 * kPageBorder - kMenuColumnWidth;
  const int mainHeight = height - 2 * kPageBorder;
  host_.PlaceIn(kIdPage0MainPnl, kPageBorder, kPageBorder, mainWidth, mainHeight);
  host_.PlaceIn(kIdPage0MenuPnl, kPageBorder + mainWidth, kPageBorder, kMenuColumnWidth, mainHeight);

  host_.PlaceIn(kIdSelectASBox, 0, 0, mainWidth, 53);
  host_.PlaceIn(kIdASListBox, 0, 53, mainWidth, mainHeight - 53);
  // Example for a main height of 500: the frame runs from 53 to 500 and the list from 71, with a
  // height of 421, to 492, so 8 units stay free below it.
  host_.PlaceIn(kIdASList, 8, 53 + 18, mainWidth - 16, mainHeight - 53 - 26);
  // The rules work on client widths, so they run once the list has its size.
  HWND list = host_.Item(kIdASList);
  RECT listClient{};
  GetClientRect(list, &listClient);
  ui::ResizeInput in;
  in.selectASBoxClientWidth = mainWidth;
  in.asListClientWidth = host_.Scaling().Unscale(listClient.right);
  in.asListColumnCount = win::ui::ListViewColumnCount(list);
  const ui::ResizeLayout rules = ui::ComputeResize(in);
  // The view option shares the selector's row.
  constexpr int kOptionWidth = 240;
  // For a rule width of 600 the selector gets 600 - 240 - 8 = 352; the option then starts at 364
  // and ends at 604, where the selector alone would have ended.
  const int comboWidth = rules.selectASGroupComboWidth - kOptionWidth - 8;
  // For a drop-down, the height of 200 includes the opened list.
  host_.PlaceIn(kIdSelectASGroupCombo, 4, 20, comboWidth, 200);
  host_.PlaceIn(kIdHideWindowsOwnChk, 4 + comboWidth + 8, 20, kOptionWidth, 22);
  for (int column = 0; column < in.asListColumnCount; ++column) {
    win::ui::ListViewSetColumnWidth(list, column, host_.Scaling().Scale(rules.asListColumnWidth));
  }

  host_.PlaceIn(kIdASRefreshBtn, 16, 12, 117, 29);
  // This frame spans 16 to 133 across and 60 to 189 down, round the check box and the three entry
  // buttons; the check box ends at 132, just inside.
  host_.PlaceIn(kIdBevel1, 16, 60, 117, 129);
  // As wide as the frame allows: the English "Write protection" needs it.
  host_.PlaceIn(kIdASWriteProtectChk, 20, 68, 112, 17);
  host_.PlaceIn(kIdASEditBtn, 29, 92, 90, 25);
  host_.PlaceIn(kIdASEditorBtn, 29, 124, 90, 25);
  host_.PlaceIn(kIdASDelBtn, 29, 156, 90, 25);
  host_.PlaceIn(kIdAddEntryToDBBtn, 16, 200, 117, 29);
  host_.PlaceIn(kIdDelEntryFromDBBtn, 16, 236, 117, 29);
  host_.PlaceIn(kIdReportBtn, 16, 272, 117, 29);
  host_.PlaceIn(kIdBaselineBtn, 16, 308, 117, 29);
}

// True means the id belongs to this page, even when the notification code calls for no action.
// Menu ids are taken without a look at the code, because a menu choice carries no button or combo
// notification.
bool AutostartPage::OnCommand(int id, int code) {
  switch (id) {
    case kIdSelectASGroupCombo:
      if (code == CBN_SELCHANGE) SelectASGroupComboChange();
      return true;
    case kIdHideWindowsOwnChk:
      if (code == BN_CLICKED) {
        hideScope_ = ui::NextHideWindowsOwn(hideScope_);
        ui::WriteHideWindowsOwn(host_.PlatformBundle().registry, hideScope_);
        HideWindowsOwnClick();
      }
      return true;
    case kIdASWriteProtectChk:
      // Write protection feeds into which buttons are live, so they are worked out again for the
      // selected row.
      if (code == BN_CLICKED) ASListClick();
      return true;
    case kIdASDelBtn:
      if (code == BN_CLICKED) ASDelBtnClick();
      return true;
    case kIdASEditBtn:
      if (code == BN_CLICKED) ASEditBtnClick();
      return true;
    case kIdASEditorBtn:
      if (code == BN_CLICKED) ASEditorBtnClick();
      return true;
    case kIdReportBtn:
      if (code == BN_CLICKED) {
        ShowReportForm(host_.Frame(), host_.PlatformBundle(), host_.Language(), host_.AppPath(), Entries());
      }
      return true;
    case kIdBaselineBtn:
      if (code == BN_CLICKED) ShowBaselineForm(host_.Frame(), host_.PlatformBundle(), host_.Language(), Entries());
      return true;
    case kIdAddEntryToDBBtn:
      if (code == BN_CLICKED) PopUpDatabaseMenu(addMenu_);
      return true;
    case kIdDelEntryFromDBBtn:
      if (code == BN_CLICKED) PopUpDatabaseMenu(delMenu_);
      return true;
    case kIdAddAllMenu:
      RunDatabaseMenuCommand(DatabaseCommand::RecordAll);
      return true;
    case kIdAddSingleMenu:
      RunDatabaseMenuCommand(DatabaseCommand::RecordSelected);
      return true;
    case kIdDelAllMenu:
      RunDatabaseMenuCommand(DatabaseCommand::RemoveAll);
      return true;
    case kIdDelSingleMenu:
      RunDatabaseMenuCommand(DatabaseCommand::RemoveSelected);
      return true;
    default:
      return false;
  }
}

// Claims every notification of the list; result stays 0 except for custom drawing.
bool AutostartPage::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.idFrom != static_cast<UINT_PTR>(kIdASList)) return false;
  result = 0;
  if (header.code == NM_CUSTOMDRAW) {
    // The list hands its draw record to be written (the colour of a row).
    result = DrawRow(reinterpret_cast<NMLVCUSTOMDRAW&>(const_cast<NMHDR&>(header)));
    return true;
  }
  if (header.code == NM_RCLICK) ShowRowMenu(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
  if (header.code != LVN_ITEMCHANGED) return true;
  const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
  // An item of -1 stands for a change to all rows at once, so there is no single row to act on.
  if ((change.uChanged & LVIF_STATE) == 0 || change.iItem < 0) return true;
  using win::ui::CheckBox;
  const CheckBox before = win::ui::CheckBoxOf(change.uOldState);
  const CheckBox after = win::ui::CheckBoxOf(change.uNewState);
  // A row being added gets its box: that is no change of a tick.
  if (!filling_ && before != CheckBox::None && after != CheckBox::None && before != after) {
    ASListCheckChanged(change.iItem, after == CheckBox::Ticked);
  } else if ((change.uOldState ^ change.uNewState) & LVIS_SELECTED) {
    // Moving the selection reports both the row left and the row entered, so ASListClick asks the
    // list for the current one instead of relying on iItem.
    ASListClick();
  }
  return true;
}

// Without a rebuilt table the list is left alone. After a rebuild, and also after an exception,
// StartVerifying precedes the refill: the fill asks publisher_ by table index, so publisher_ must
// first be reset to the new table's size.
void AutostartPage::Refresh(bool force) {
  // The group survives the rescan: the selector keeps its item.
  bool rebuilt = false;
  std::string error;
  try {
    rebuilt = model_->RefreshAutostart(force, error);
  } catch (...) {
    // A language line the scan needed and the file lacks: the list shows what
    // the table holds now, then the window's dispatcher shows the error.
    StartVerifying();
    SelectASGroupComboChange();
    throw;
  }
  if (rebuilt) {
    StartVerifying();  // stops the worker of the old table first
    SelectASGroupComboChange();
  }
  // The list shows what the table holds before the error box does.
  if (!error.empty()) prompts_->Error(error);
}

// Rebuilds the list for the chosen group without a scan. rowMap leads from a list row to the table
// index: if rows 0 to 2 map to 4, 7 and 9, row 1 gets the publisher text of entry 7.
void AutostartPage::SelectASGroupComboChange() {
  HWND list = host_.Item(kIdASList);
  const int group = win::ui::ComboSelected(host_.Item(kIdSelectASGroupCombo));
  const AutostartTable& table = Entries();
  const ui::EntryListFill& fill =
      model_->Fill(group, [&](size_t index) { return publisher_.Hidden(table[index], index, hideScope_); });
  // Ticking the new rows raises LVN_ITEMCHANGED, which could otherwise reach ASListCheckChanged as
  // the user's change. The inner block ends the refill before the flag drops.
  filling_ = true;
  {
    win::ui::ListRefill refill(list);
    for (size_t r = 0; r < fill.rows.size(); ++r) {
      const ui::EntryRow& row = fill.rows[r];
      const int added = refill.Add(row.caption, row.detail, row.picture);
      win::ui::ListViewSetSubItem(list, added, 2, publisher_.Text(host_.Language(), fill.rowMap[r]));
      win::ui::ListViewSetChecked(list, added, row.checked);
    }
  }
  filling_ = false;
  // A count taken from partial verdicts could still change, so the status line waits for the full
  // set.
  if (publisher_.Complete()) {
    host_.Status(ui::HiddenCountText(host_.Language(), publisher_.HiddenCount(table, group, hideScope_)));
  }
  win::ui::SetText(host_.Item(kIdASListBox), model_->ListCaption());
  // Off until ASListClick decides again for a selected row.
  for (int id : {kIdASEditBtn, kIdASEditorBtn, kIdASDelBtn}) EnableWindow(host_.Item(id), FALSE);
}

std::optional<size_t> AutostartPage::SelectedRow() const {
  // Starting at -1 searches from the first row; the list allows one selection, and -1 comes back
  // if there is none.
  const LRESULT row = SendMessageW(host_.Item(kIdASList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
  if (row < 0) return std::nullopt;
  return static_cast<size_t>(row);
}

void AutostartPage::ASListClick() {
  const std::optional<size_t> row = SelectedRow();
  if (!row) return;
  const ui::EntryButtons buttons = model_->Buttons(row, win::ui::IsChecked(host_.Item(kIdASWriteProtectChk)));
  EnableWindow(host_.Item(kIdASEditBtn), buttons.edit);
  EnableWindow(host_.Item(kIdASEditorBtn), buttons.editor);
  EnableWindow(host_.Item(kIdASDelBtn), buttons.del);
}

// Selects the row, lets the model act on the tick and then follows its outcome. If the user ticks
// row 3 and the model answers Revert, row 3 is unticked again under filling_, so the correction
// does not come back here as a new change.
void AutostartPage::ASListCheckChanged(int row, bool checked) {
  HWND list = host_.Item(kIdASList);
  filling_ = true;  // selecting the row is no check change
  win::ui::ListViewSelect(list, row);
  filling_ = false;
  const ui::CheckOutcome outcome = model_->CheckChanged(static_cast<size_t>(row), checked);
  if (outcome == ui::CheckOutcome::Revert) {
    filling_ = true;
    win::ui::ListViewSetChecked(list, row, !checked);
    filling_ = false;
  } else if (outcome == ui::CheckOutcome::UpdateMarks) {
    filling_ = true;
    // UpdateMarks sets the ticks of all listed rows from Active, not just the one clicked.
    for (size_t other = 0; other < model_->RowCount(); ++other) {
      if (const TAutostartEntry* e = model_->RowEntry(other)) {
        win::ui::ListViewSetChecked(list, static_cast<int>(other), e->Active != 0);
      }
    }
    filling_ = false;
  }
  ASListClick();
}

void AutostartPage::ASDelBtnClick() {
  const std::optional<size_t> row = SelectedRow();
  if (!row) return;
  if (!model_->DeleteRow(*row)) return;
  // The selector keeps its item through the rescan.
  Refresh(true);
}

void AutostartPage::PopUpDatabaseMenu(HMENU menu) {
  // ASPM1Popup: the second item only while a row is selected.
  EnableMenuItem(menu, 1, MF_BYPOSITION | (ui::AutostartPageModel::SingleItemEnabled(SelectedRow()) ? MF_ENABLED
                                                                                                   : MF_GRAYED));
  POINT cursor{};
  GetCursorPos(&cursor);
  // Without TPM_RETURNCMD the choice goes to the frame as WM_COMMAND and is handled in OnCommand.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, 0, host_.Frame(), nullptr);
}

void AutostartPage::RunDatabaseMenuCommand(DatabaseCommand command) {
  if (model_->RunDatabaseCommand(command, SelectedRow())) SelectASGroupComboChange();
}

// The model holds this page as its notifier; with no guard present the call does nothing.
void AutostartPage::NotifyGuardDatabaseChanged() {
  if (GuardControl* guard = host_.Guard()) guard->DatabaseChanged();
}

void AutostartPage::ASEditBtnClick() {
  const std::optional<size_t> row = SelectedRow();
  // RowEntry gives null when no row is selected, so *row is read only when a row exists.
  const TAutostartEntry* selected = model_->RowEntry(row);
  if (!selected || !model_->ConfirmEdit(*row)) return;
  const TAutostartEntry entry = *selected;  // the rescan below replaces the table
  if (!ShowASEditForm(host_.Frame(), host_.PlatformBundle(), host_.Language(), entry)) return;
  if (GuardControl* guard = host_.Guard()) guard->EntryEdited();
  Refresh(true);  // a new scan, listed for the same group
}

void AutostartPage::ASEditorBtnClick() {
  const std::optional<size_t> row = SelectedRow();
  const TAutostartEntry* selected = model_->RowEntry(row);
  if (!selected) return;
  const std::string fileName = selected->FileName.Str();
  model_->WarnIfNeeded(*row);
  ShowTextfileEditForm(host_.Frame(), host_.PlatformBundle(), host_.Language(), fileName);
}

void AutostartPage::FillGroupSelector() {
  win::ui::ComboSetItems(host_.Item(kIdSelectASGroupCombo), ui::GroupSelectorItems(host_.Language()));
  win::ui::SetText(host_.Item(kIdHideWindowsOwnChk), host_.Language().At(ui::signature_lines::kHideWindowsOwn));
  // Made before the language file is read, the button got the fixed text then.
  win::ui::SetText(host_.Item(kIdBaselineBtn), BaselineCaption(host_.Language()));
}

// Fills the table but not the list; SelectFirstGroup or another refill shows it. The model gets
// the path before it scans.
void AutostartPage::ScanAutostart() {
  StopVerifying();
  model_->SetAppPath(host_.AppPath());
  model_->ScanAutostart();
  StartVerifying();
}

void AutostartPage::StopVerifying() { verifier_.Stop(); }

void AutostartPage::StartVerifying() {
  // The number ties verdicts to their table: a run started for table 4 that ends after the page
  // has moved on to 5 is turned away by Accept.
  const uint64_t table = publisher_.Reset(Entries().size());
  const Platform& platform = host_.PlatformBundle();
  // Only what core/platform.h allows a worker: signatures, files, system.
  ISignatures& signatures = platform.signatures;
  // These locals are references, so the lambda's captures refer to the objects themselves and stay
  // valid after this method returns.
  IFileSystem& files = platform.files;
  ISystem& system = platform.system;
  SignatureCache& cache = signatureCache_;
  // The worker verifies a copy: the page's table may change under it. Without
  // a thread (or when the work fails) the column keeps showing "checking".
  verifier_.Start(host_.Frame(), kWmPublisherVerdicts,
                  [table, entries = Entries(), &signatures, &files, &system, &cache](const std::atomic<bool>& stop) {
                    return std::make_pair(table, ui::VerifyEntries(entries, signatures, files, system, cache, stop));
                  });
}

void AutostartPage::VerdictsArrived() {
  auto verdicts = verifier_.Take();
  if (verdicts && publisher_.Accept(verdicts->first, std::move(verdicts->second))) RefillKeepingSelection();
}

// Row numbers shift when the hidden set changes, so the selection is kept by table index. Entry 7
// on row 5 is found on row 3 once two rows above it are hidden. If the entry itself is hidden,
// nothing is selected and the buttons stay off.
void AutostartPage::RefillKeepingSelection() {
  const std::optional<size_t> row = SelectedRow();
  const std::optional<size_t> selected = row ? TableIndex(static_cast<INT_PTR>(*row)) : std::nullopt;
  SelectASGroupComboChange();
  if (!selected) return;
  for (size_t other = 0; other < model_->RowCount(); ++other) {
    if (model_->RowEntry(other) != &Entries()[*selected]) continue;
    filling_ = true;
    win::ui::ListViewSelect(host_.Item(kIdASList), static_cast<int>(other));
    filling_ = false;
    ASListClick();
    return;
  }
}

void AutostartPage::HideWindowsOwnClick() {
  const WPARAM state = hideScope_ == HideWindowsOwn::Off           ? BST_UNCHECKED
                       : hideScope_ == HideWindowsOwn::DefaultScope ? BST_INDETERMINATE
                                                                   : BST_CHECKED;
  SendMessageW(host_.Item(kIdHideWindowsOwnChk), BM_SETCHECK, state, 0);
  // Before the verdicts are complete only the box changes; the refill in VerdictsArrived then uses
  // the new scope.
  if (publisher_.Complete()) RefillKeepingSelection();
}

// RowEntry points into the table's contiguous storage, so subtracting its start gives the index:
// the tenth entry yields 9. A negative row, or one without an entry, gives none.
std::optional<size_t> AutostartPage::TableIndex(INT_PTR row) const {
  const TAutostartEntry* entry = row >= 0 ? model_->RowEntry(static_cast<size_t>(row)) : nullptr;
  if (!entry) return std::nullopt;
  return static_cast<size_t>(entry - Entries().data());
}

LRESULT AutostartPage::DrawRow(NMLVCUSTOMDRAW& draw) {
  // The list reports single rows only if this first stage asks for them.
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  // Signed, but changed after signing: the row is drawn in red.
  const std::optional<size_t> index = TableIndex(static_cast<INT_PTR>(draw.nmcd.dwItemSpec));
  if (index && publisher_.StandsOut(*index)) draw.clrText = RGB(200, 0, 0);
  return CDRF_DODEFAULT;
}

// A right click beside the rows passes -1 and shows no menu.
void AutostartPage::ShowRowMenu(int row) {
  const std::optional<size_t> found = TableIndex(row);
  if (!found) return;
  const size_t index = *found;
  const TAutostartEntry* entry = &Entries()[index];
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (const auto& [id, line] : {std::pair{kIdCopySha256Menu, ui::signature_lines::kCopySha256},
                                 std::pair{kIdLookUpOnlineMenu, ui::signature_lines::kLookUpOnline}}) {
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(id), win::Widen(host_.Language().At(line)).c_str());
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  // TPM_RETURNCMD hands the id back here instead of sending WM_COMMAND, and gives 0 when the menu
  // is dismissed.
  const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, cursor.x,
                                                     cursor.y, 0, host_.Frame(), nullptr));
  DestroyMenu(menu);
  if (chosen != kIdCopySha256Menu && chosen != kIdLookUpOnlineMenu) return;
  const Platform& platform = host_.PlatformBundle();
  std::string hex;
  if (!publisher_.ProgramSha256(*entry, index, platform.files, platform.system, hex)) {
    MessageBeep(MB_ICONWARNING);
    return;
  }
  // Only the hash leaves the machine, and only because the user chose it.
  if (chosen == kIdCopySha256Menu) {
    win::ui::CopyTextToClipboard(host_.Frame(), hex);
  } else {
    const std::string address = ui::LookUpAddress(hex);
    if (!address.empty()) platform.shell.Open(address);
  }
}

void AutostartPage::BackupStartupFiles() { model_->BackupStartupFiles(); }
bool AutostartPage::LoadDatabase(std::string& error) { return model_->LoadDatabase(error); }
bool AutostartPage::LoadInactiveList(std::string& error) { return model_->LoadInactiveList(error); }

void AutostartPage::SelectFirstGroup() {
  // Setting the selection in code sends no CBN_SELCHANGE, so the list has to be filled by a direct
  // call.
  win::ui::ComboSelect(host_.Item(kIdSelectASGroupCombo), 0);
  SelectASGroupComboChange();
}

void AutostartPage::SetMenuText(int id, const std::string& text) {
  // An id other than the two add commands is looked up in the delete menu.
  HMENU menu = (id == kIdAddAllMenu || id == kIdAddSingleMenu) ? addMenu_ : delMenu_;
  win::ui::MenuSetItemText(menu, static_cast<UINT>(id), text);
}

}  // namespace kv
