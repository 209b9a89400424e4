#include "main/autostart_page.h"

#include <commctrl.h>

#include "core/platform.h"
#include "core/ui/main_form_model.h"
#include "main/control_ids.h"
#include "main/form_styles.h"
#include "win32/ui/window.h"
#include "main/resource.h"

namespace kv {

using namespace form;
using win::ui::kPanelClass;

AutostartPage::~AutostartPage() {
  if (addMenu_) DestroyMenu(addMenu_);
  if (delMenu_) DestroyMenu(delMenu_);
}

void AutostartPage::CreateControls(HWND panel) {
  HWND main0 = host_.Add(panel, kIdPage0MainPnl, kPanelClass, "", kPanel);
  HWND asList = host_.Add(main0, kIdASList, WC_LISTVIEWW, "",
                          LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | kVisible,
                          WS_EX_CLIENTEDGE);
  win::ui::ListViewInit(asList, 2, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  entryImages_ = win::ui::LoadBitmapImageList({IDB_ENTRY_UNKNOWN, IDB_ENTRY_KNOWN});
  SendMessageW(asList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(entryImages_.Get()));
  host_.Add(main0, kIdSelectASGroupCombo, WC_COMBOBOXW, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kVisible);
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
  win::ui::SetChecked(host_.Item(kIdASWriteProtectChk), true);
  addMenu_ = CreatePopupMenu();
  delMenu_ = CreatePopupMenu();
  AppendMenuW(addMenu_, MF_STRING, kIdAddAllMenu, L"&Alle");
  AppendMenuW(addMenu_, MF_STRING, kIdAddSingleMenu, L"Ausge&w\u00E4hlt");
  AppendMenuW(delMenu_, MF_STRING, kIdDelAllMenu, L"&Alle");
  AppendMenuW(delMenu_, MF_STRING, kIdDelSingleMenu, L"Ausge&w\u00E4hlt");
  SetMenuDefaultItem(addMenu_, 0, TRUE);
  SetMenuDefaultItem(delMenu_, 0, TRUE);
}

void AutostartPage::Layout(int width, int height) {
  const int mainWidth = width - 2 * kPageBorder - kMenuColumnWidth;
  const int mainHeight = height - 2 * kPageBorder;
  host_.PlaceIn(kIdPage0MainPnl, kPageBorder, kPageBorder, mainWidth, mainHeight);
  host_.PlaceIn(kIdPage0MenuPnl, kPageBorder + mainWidth, kPageBorder, kMenuColumnWidth, mainHeight);

  host_.PlaceIn(kIdSelectASBox, 0, 0, mainWidth, 53);
  host_.PlaceIn(kIdASListBox, 0, 53, mainWidth, mainHeight - 53);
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
  host_.PlaceIn(kIdSelectASGroupCombo, 4, 20, rules.selectASGroupComboWidth, 200);
  for (int column = 0; column < in.asListColumnCount; ++column) {
    win::ui::ListViewSetColumnWidth(list, column, host_.Scaling().Scale(rules.asListColumnWidth));
  }

  host_.PlaceIn(kIdASRefreshBtn, 16, 12, 117, 29);
  host_.PlaceIn(kIdBevel1, 16, 60, 117, 129);
  host_.PlaceIn(kIdASWriteProtectChk, 24, 68, 105, 17);
  host_.PlaceIn(kIdASEditBtn, 29, 92, 90, 25);
  host_.PlaceIn(kIdASEditorBtn, 29, 124, 90, 25);
  host_.PlaceIn(kIdASDelBtn, 29, 156, 90, 25);
  host_.PlaceIn(kIdAddEntryToDBBtn, 16, 200, 117, 29);
  host_.PlaceIn(kIdDelEntryFromDBBtn, 16, 236, 117, 29);
  host_.PlaceIn(kIdReportBtn, 16, 272, 117, 29);
}

bool AutostartPage::OnCommand(int id, int code) {
  switch (id) {
    case kIdSelectASGroupCombo:
      if (code == CBN_SELCHANGE) SelectASGroupComboChange();
      return true;
    default:
      return false;
  }
}

void AutostartPage::Refresh(bool force) {
  if (!force && !entries_.empty()) return;
  ScanAutostart();
  LoadInactiveList();
  SelectASGroupComboChange();
}

void AutostartPage::SelectASGroupComboChange() {
  HWND list = host_.Item(kIdASList);
  const ui::EntryListFill fill =
      ui::FillEntryList(entries_, win::ui::ComboSelected(host_.Item(kIdSelectASGroupCombo)));
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  listRowMap_.clear();
  for (const ui::EntryRow& row : fill.rows) {
    const int index = win::ui::ListViewAddRow(list, row.caption, row.picture);
    win::ui::ListViewSetSubItem(list, index, 1, row.detail);
    win::ui::ListViewSetChecked(list, index, row.checked);
  }
  listRowMap_ = fill.rowMap;
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  win::ui::SetText(host_.Item(kIdASListBox), ui::EntryListCaption(host_.Language(), fill.rows.size()));
  for (int id : {kIdASEditBtn, kIdASEditorBtn, kIdASDelBtn}) EnableWindow(host_.Item(id), FALSE);
}

void AutostartPage::FillGroupSelector() {
  win::ui::ComboSetItems(host_.Item(kIdSelectASGroupCombo), ui::GroupSelectorItems(host_.Language()));
}

void AutostartPage::ScanAutostart() {
  paths_.AppPath = host_.AppPath();
  ReadSystemDirs(host_.PlatformBundle().system, paths_);
  kv::ScanAutostart(host_.PlatformBundle(), paths_, entries_, &host_.Language());
}

// Filled in with the entry operations and the entry database.
void AutostartPage::BackupStartupFiles() {}
void AutostartPage::LoadDatabase() {}
void AutostartPage::LoadInactiveList() {}

void AutostartPage::SelectFirstGroup() {
  win::ui::ComboSelect(host_.Item(kIdSelectASGroupCombo), 0);
  SelectASGroupComboChange();
}

void AutostartPage::SetMenuText(int id, const std::string& text) {
  HMENU menu = (id == kIdAddAllMenu || id == kIdAddSingleMenu) ? addMenu_ : delMenu_;
  win::ui::MenuSetItemText(menu, static_cast<UINT>(id), text);
}

}  // namespace kv
