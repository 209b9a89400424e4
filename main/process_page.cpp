#include "main/process_page.h"

#include <commctrl.h>

#include "core/ui/main_form_model.h"
#include "main/control_ids.h"
#include "main/form_styles.h"
#include "win32/ui/controls.h"
#include "win32/ui/window.h"

namespace kv {

using namespace form;
using win::ui::kPanelClass;

namespace {
constexpr int kSurvBoxHeight = 132;
constexpr int kSplitterHeight = 4;
}  // namespace

// The surveillance part is hidden until it is switched on.
void ProcessPage::CreateControls(HWND panel) {
  HWND main1 = host_.Add(panel, kIdPage1MainPnl, kPanelClass, "", kPanel);
  HWND procList = host_.Add(main1, kIdProcList, WC_LISTVIEWW, "",
                            LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL | WS_TABSTOP | kVisible,
                            WS_EX_CLIENTEDGE);
  win::ui::ListViewInit(procList, 1, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  host_.Add(main1, kIdProcBox, L"Button", "", kGroup | WS_CLIPSIBLINGS);
  host_.Add(main1, kIdSurvSplitter, kPanelClass, "", WS_CLIPSIBLINGS);
  host_.Add(main1, kIdProcSurvList, L"ListBox", "",
            LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
  host_.Add(main1, kIdProcSurvBox, L"Button", "\xDC" "berwachung", BS_GROUPBOX | WS_CLIPSIBLINGS);
  HWND menu1 = host_.Add(panel, kIdPage1MenuPnl, kPanelClass, "", kPanel);
  host_.Add(menu1, kIdProcRefreshBtn, L"Button", kRefreshCaption, kButton);
  host_.Add(menu1, kIdProcKillBtn, L"Button", "Prozesse beenden", kButton);
  host_.Add(menu1, kIdProcInfoBtn, L"Button", "Prozessinfo", kButton);
  host_.Add(menu1, kIdSwitchSurvBtn, L"Button", "\xDC" "berwachung", kToggle);
  host_.Add(menu1, kIdAddSurvBtn, L"Button", "Hinzuf\xFCgen", (kButton & ~WS_VISIBLE));
  host_.Add(menu1, kIdFinishSurvBtn, L"Button", "Entfernen", (kButton & ~WS_VISIBLE));
  host_.Add(menu1, kIdSurvSelectAllChk, L"Button", "Alle w\xE4hlen", (kCheck & ~WS_VISIBLE));
}

void ProcessPage::Layout(int width, int height) {
  const int mainWidth = width - 2 * kPageBorder - kMenuColumnWidth;
  const int mainHeight = height - 2 * kPageBorder;
  host_.PlaceIn(kIdPage1MainPnl, kPageBorder, kPageBorder, mainWidth, mainHeight);
  host_.PlaceIn(kIdPage1MenuPnl, kPageBorder + mainWidth, kPageBorder, kMenuColumnWidth, mainHeight);

  const bool survShown = IsWindowVisible(host_.Item(kIdProcSurvBox)) != FALSE;
  const int procBoxHeight = survShown ? mainHeight - kSurvBoxHeight - kSplitterHeight : mainHeight;
  host_.PlaceIn(kIdProcBox, 0, 0, mainWidth, procBoxHeight);
  host_.PlaceIn(kIdProcList, 8, 18, mainWidth - 16, procBoxHeight - 26);
  host_.PlaceIn(kIdSurvSplitter, 0, procBoxHeight, mainWidth, kSplitterHeight);
  host_.PlaceIn(kIdProcSurvBox, 0, mainHeight - kSurvBoxHeight, mainWidth, kSurvBoxHeight);
  host_.PlaceIn(kIdProcSurvList, 8, mainHeight - kSurvBoxHeight + 18, mainWidth - 16, kSurvBoxHeight - 26);
  ui::ResizeInput in;
  in.procBoxClientWidth = mainWidth;
  win::ui::ListViewSetColumnWidth(host_.Item(kIdProcList), 0,
                                  host_.Scaling().Scale(ui::ComputeResize(in).procListColumn0Width));

  host_.PlaceIn(kIdProcRefreshBtn, 16, 12, 117, 29);
  host_.PlaceIn(kIdProcKillBtn, 16, 48, 117, 29);
  host_.PlaceIn(kIdProcInfoBtn, 16, 84, 117, 29);
  host_.PlaceIn(kIdSwitchSurvBtn, 16, 132, 117, 29);
  host_.PlaceIn(kIdAddSurvBtn, 16, 168, 117, 29);
  host_.PlaceIn(kIdFinishSurvBtn, 16, 204, 117, 29);
  host_.PlaceIn(kIdSurvSelectAllChk, 16, 240, 117, 17);
}

// Filled by the process list.
void ProcessPage::Refresh(bool) {}

}  // namespace kv
