#include "main/main_form.h"

#include <commctrl.h>

#include <algorithm>

#include "core/scanner.h"
#include "core/ui/maker.h"
#include "main/control_ids.h"
#include "main/resource.h"
#include "win32/strconv.h"
#include "win32/ui/language_file.h"
#include "win32/ui/message_box.h"
#include "win32/ui/picture.h"

namespace kv {

using win::ui::IsChecked;
using win::ui::kPanelClass;

namespace {

constexpr wchar_t kClassName[] = L"TMainForm";
constexpr COLORREF kBackground = RGB(245, 245, 245);
constexpr int kBorderWidth = 5;
constexpr int kAdTopHeight = 81;
constexpr int kBottomHeight = 53;
constexpr int kAdImgWidth = 468;
constexpr int kAdImgHeight = 60;
constexpr int kGuardBtnWidth = 149;
constexpr int kGuardBtnHeight = 33;
constexpr int kHelpBtnWidth = 161;
constexpr int kHelpBtnHeight = 22;
constexpr int kPageBorder = 3;
constexpr int kMenuColumnWidth = 148;
constexpr int kInfoColumnWidth = 382;
constexpr int kSurvBoxHeight = 132;
constexpr int kSplitterHeight = 4;

// Default texts of the window (Windows-1252), before the language file is applied.
constexpr char kGuardCaption[] = "Kelvane W\xE4" "chter";
constexpr char kHelpCaption[] = "Handbuch anzeigen (F1)";
constexpr char kRefreshCaption[] = "Aktualisieren";

constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON | kVisible;
constexpr DWORD kToggle = WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE | kVisible;
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX | kVisible;
constexpr DWORD kGroup = BS_GROUPBOX | kVisible;
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX | kVisible;
// No WS_CLIPCHILDREN: a panel paints the ground under its group frames, which draw no interior.
constexpr DWORD kPanel = WS_CLIPSIBLINGS | kVisible;

struct LanguageControl {
  ui::FrameControl control;
  int id;
};

constexpr LanguageControl kLanguageControls[] = {
    {ui::FrameControl::KVGuardBtn, kIdKVGuardBtn},
    {ui::FrameControl::HelpBtn, kIdHelpBtn},
    {ui::FrameControl::ASRefreshBtn, kIdASRefreshBtn},
    {ui::FrameControl::Tab, kIdTab},
    {ui::FrameControl::SelectASBox, kIdSelectASBox},
    {ui::FrameControl::ASListBox, kIdASListBox},
    {ui::FrameControl::ASWriteProtectChk, kIdASWriteProtectChk},
    {ui::FrameControl::ASEditBtn, kIdASEditBtn},
    {ui::FrameControl::ASEditorBtn, kIdASEditorBtn},
    {ui::FrameControl::ASDelBtn, kIdASDelBtn},
    {ui::FrameControl::AddEntryToDBBtn, kIdAddEntryToDBBtn},
    {ui::FrameControl::DelEntryFromDBBtn, kIdDelEntryFromDBBtn},
    {ui::FrameControl::AddAllMenu, kIdAddAllMenu},
    {ui::FrameControl::AddSingleMenu, kIdAddSingleMenu},
    {ui::FrameControl::DelAllMenu, kIdDelAllMenu},
    {ui::FrameControl::DelSingleMenu, kIdDelSingleMenu},
    {ui::FrameControl::ReportBtn, kIdReportBtn},
    {ui::FrameControl::ProcSurvBox, kIdProcSurvBox},
    {ui::FrameControl::ProcRefreshBtn, kIdProcRefreshBtn},
    {ui::FrameControl::ProcKillBtn, kIdProcKillBtn},
    {ui::FrameControl::ProcInfoBtn, kIdProcInfoBtn},
    {ui::FrameControl::SwitchSurvBtn, kIdSwitchSurvBtn},
    {ui::FrameControl::AddSurvBtn, kIdAddSurvBtn},
    {ui::FrameControl::FinishSurvBtn, kIdFinishSurvBtn},
    {ui::FrameControl::SurvSelectAllChk, kIdSurvSelectAllChk},
    {ui::FrameControl::CPLbl, kIdCPLbl},
    {ui::FrameControl::KVUpdateBtn, kIdKVUpdateBtn},
};

int ControlIdOf(ui::FrameControl control) {
  for (const LanguageControl& row : kLanguageControls) {
    if (row.control == control) return row.id;
  }
  return 0;
}

bool IsLinkLabel(int id) {
  return id == kIdKVWebsiteLbl || id == kIdKVEmailLbl || id == kIdKVBugreportMailLbl || id == kIdSponsorLbl;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

MainForm::MainForm(const Platform& platform) : platform_(platform) {}

MainForm::~MainForm() {
  if (addMenu_) DestroyMenu(addMenu_);
  if (delMenu_) DestroyMenu(delMenu_);
}

bool MainForm::Create() {
  win::ui::RegisterPanelClass();
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_KV6));
  if (!RegisterClassOnce(kClassName, icon, kBackground)) return false;
  if (!CreateTopLevel(kClassName, L"Kelvane 6", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 653, 558)) return false;
  dpi_ = win::ui::Dpi::ForWindow(Handle());
  if (dpi_.Value() != 96) {
    RECT rc{};
    GetWindowRect(Handle(), &rc);
    const int width = dpi_.Scale(653);
    const int height = dpi_.Scale(558);
    SetWindowPos(Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  background_.Reset(CreateSolidBrush(kBackground));
  CreateFonts();
  CreateControls();
  ApplyFonts();
  Layout();
  return ui::RunFormCreate(*this) != ui::StartOutcome::LanguageFileMissing;
}

void MainForm::Show(int showCommand) {
  ShowWindow(Handle(), showCommand);
  UpdateWindow(Handle());
}

HWND MainForm::Add(HWND parent, int id, const wchar_t* className, std::string_view text, DWORD style,
                   DWORD exStyle) {
  HWND control = win::ui::CreateControl(parent, className, text, style, exStyle, id, {}, dpi_);
  controls_[id] = control;
  return control;
}

HWND MainForm::Item(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void MainForm::CreateControls() {
  HWND form = Handle();
  HWND adTop = Add(form, kIdAdTopPnl, kPanelClass, "", kPanel);
  HWND adImg = Add(adTop, kIdAdImg, L"Static", "", SS_BITMAP | SS_NOTIFY | kVisible);
  sponsorBitmap_.Reset(win::ui::LoadResourcePicture(IDR_SPONSOR_GIF, kBackground));
  SendMessageW(adImg, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(sponsorBitmap_.Get()));

  HWND bottom = Add(form, kIdBottomPnl, kPanelClass, "", kPanel);
  HWND banner = Add(bottom, kIdKVBanner, L"Static", "", SS_BITMAP | kVisible);
  bannerBitmap_.Reset(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_BANNER), IMAGE_BITMAP, 0, 0, 0));
  SendMessageW(banner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bannerBitmap_.Get()));
  Add(bottom, kIdStatusLbl, L"Static", "", kLabel);
  Add(bottom, kIdKVGuardBtn, L"Button", kGuardCaption, kToggle);
  Add(bottom, kIdKVGuardLbl, L"Static", "", SS_RIGHT | SS_NOPREFIX | kVisible);

  // The tab control draws only the buttons; the pages and the help button are
  // its siblings above it, so their events reach this window through the panels.
  HWND tab = Add(form, kIdTab, WC_TABCONTROLW, "", TCS_BUTTONS | WS_TABSTOP | WS_CLIPSIBLINGS | kVisible);
  win::ui::TabAdd(tab, 0, "1");
  win::ui::TabAdd(tab, 1, "2");
  win::ui::TabAdd(tab, 2, "3");
  Add(form, kIdHelpBtn, L"Button", kHelpCaption, kButton | WS_CLIPSIBLINGS);

  // Autostart page.
  HWND page0 = Add(form, kIdPagePnl0, kPanelClass, "", kPanel);
  HWND main0 = Add(page0, kIdPage0MainPnl, kPanelClass, "", kPanel);
  HWND asList = Add(main0, kIdASList, WC_LISTVIEWW, "",
                    LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | kVisible,
                    WS_EX_CLIENTEDGE);
  win::ui::ListViewInit(asList, 2, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  entryImages_ = win::ui::LoadBitmapImageList({IDB_ENTRY_UNKNOWN, IDB_ENTRY_KNOWN});
  SendMessageW(asList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(entryImages_.Get()));
  Add(main0, kIdSelectASGroupCombo, WC_COMBOBOXW, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kVisible);
  Add(main0, kIdSelectASBox, L"Button", "Startpunkte", kGroup | WS_CLIPSIBLINGS);
  Add(main0, kIdASListBox, L"Button", "Inhalt", kGroup | WS_CLIPSIBLINGS);
  HWND menu0 = Add(page0, kIdPage0MenuPnl, kPanelClass, "", kPanel);
  Add(menu0, kIdASRefreshBtn, L"Button", kRefreshCaption, kButton);
  Add(menu0, kIdASWriteProtectChk, L"Button", "Schreibschutz", kCheck);
  Add(menu0, kIdASEditBtn, L"Button", "\xC4" "ndern", kButton | WS_DISABLED);
  Add(menu0, kIdASEditorBtn, L"Button", "Editor", kButton | WS_DISABLED);
  Add(menu0, kIdASDelBtn, L"Button", "L\xF6" "schen", kButton | WS_DISABLED);
  Add(menu0, kIdBevel1, L"Static", "", SS_ETCHEDFRAME | kVisible);
  Add(menu0, kIdAddEntryToDBBtn, L"Button", "In Datenbank", kButton);
  Add(menu0, kIdDelEntryFromDBBtn, L"Button", "Aus Datenbank", kButton);
  Add(menu0, kIdReportBtn, L"Button", "Report", kButton);
  win::ui::SetChecked(Item(kIdASWriteProtectChk), true);
  addMenu_ = CreatePopupMenu();
  delMenu_ = CreatePopupMenu();
  AppendMenuW(addMenu_, MF_STRING, kIdAddAllMenu, L"&Alle");
  AppendMenuW(addMenu_, MF_STRING, kIdAddSingleMenu, L"Ausge&w\u00E4hlt");
  AppendMenuW(delMenu_, MF_STRING, kIdDelAllMenu, L"&Alle");
  AppendMenuW(delMenu_, MF_STRING, kIdDelSingleMenu, L"Ausge&w\u00E4hlt");
  SetMenuDefaultItem(addMenu_, 0, TRUE);
  SetMenuDefaultItem(delMenu_, 0, TRUE);

  // Process page; the surveillance part is hidden until it is switched on.
  HWND page1 = Add(form, kIdPagePnl1, kPanelClass, "", kPanel & ~WS_VISIBLE);
  HWND main1 = Add(page1, kIdPage1MainPnl, kPanelClass, "", kPanel);
  HWND procList = Add(main1, kIdProcList, WC_LISTVIEWW, "",
                      LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL | WS_TABSTOP | kVisible,
                      WS_EX_CLIENTEDGE);
  win::ui::ListViewInit(procList, 1, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  Add(main1, kIdProcBox, L"Button", "", kGroup | WS_CLIPSIBLINGS);
  Add(main1, kIdSurvSplitter, kPanelClass, "", WS_CLIPSIBLINGS);
  Add(main1, kIdProcSurvList, L"ListBox", "",
      LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
  Add(main1, kIdProcSurvBox, L"Button", "\xDC" "berwachung", BS_GROUPBOX | WS_CLIPSIBLINGS);
  HWND menu1 = Add(page1, kIdPage1MenuPnl, kPanelClass, "", kPanel);
  Add(menu1, kIdProcRefreshBtn, L"Button", kRefreshCaption, kButton);
  Add(menu1, kIdProcKillBtn, L"Button", "Prozesse beenden", kButton);
  Add(menu1, kIdProcInfoBtn, L"Button", "Prozessinfo", kButton);
  Add(menu1, kIdSwitchSurvBtn, L"Button", "\xDC" "berwachung", kToggle);
  Add(menu1, kIdAddSurvBtn, L"Button", "Hinzuf\xFCgen", (kButton & ~WS_VISIBLE));
  Add(menu1, kIdFinishSurvBtn, L"Button", "Entfernen", (kButton & ~WS_VISIBLE));
  Add(menu1, kIdSurvSelectAllChk, L"Button", "Alle w\xE4hlen", (kCheck & ~WS_VISIBLE));

  // Information page.
  HWND page2 = Add(form, kIdPagePnl2, kPanelClass, "", kPanel & ~WS_VISIBLE);
  HWND main2 = Add(page2, kIdPage2MainPnl, kPanelClass, "", kPanel);
  HWND image1 = Add(main2, kIdImage1, L"Static", "", SS_BITMAP | kVisible);
  SendMessageW(image1, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bannerBitmap_.Get()));
  Add(main2, kIdLabel4, L"Static", "Version:", kLabel);
  Add(main2, kIdKVVersionLbl, L"Static", "6.02", kLabel);
  Add(main2, kIdLabel1, L"Static", "Copyright:", kLabel);
  Add(main2, kIdLabel5, L"Static", "Kelvane, 2004", kLabel);
  Add(main2, kIdLabel2, L"Static", "Kelvane Website:", kLabel);
  Add(main2, kIdKVWebsiteLbl, L"Static", maker::kWebsiteShown, kLabel | SS_NOTIFY);
  Add(main2, kIdLabel3, L"Static", "EMail:", kLabel);
  Add(main2, kIdKVEmailLbl, L"Static", maker::kMail, kLabel | SS_NOTIFY);
  Add(main2, kIdLabel6, L"Static", "Bugreport:", kLabel);
  Add(main2, kIdKVBugreportMailLbl, L"Static", maker::kBugreportMail, kLabel | SS_NOTIFY);
  Add(main2, kIdLabel8, L"Static", "Sponsor:", kLabel);
  Add(main2, kIdSponsorLbl, L"Static", maker::kSponsorShown, kLabel | SS_NOTIFY);
  Add(main2, kIdCPLbl, L"Static", "", kLabel);
  Add(main2, kIdKVUpdateBtn, L"Button", "Update verf\xFCgbar ?", kButton);
  HWND sysInfo = Add(page2, kIdSysInfoList, WC_LISTVIEWW, "",
                     LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER | WS_TABSTOP | kVisible);
  win::ui::ListViewInit(sysInfo, 2, LVS_EX_FULLROWSELECT);
  Add(page2, kIdGroupBox1, L"Button", "Systeminformationen", kGroup | WS_CLIPSIBLINGS);

  // Group frames lie under what they frame; the tab control under the pages.
  for (int id : {kIdSelectASBox, kIdASListBox, kIdProcBox, kIdProcSurvBox, kIdGroupBox1, kIdBevel1, kIdTab}) {
    SetWindowPos(Item(id), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  hints_.Create(form);
}

void MainForm::CreateFonts() {
  using win::ui::FontSpec;
  using win::ui::MakeFont;
  boldFont_ = MakeFont(FontSpec{L"Arial", 12, true, false, false}, dpi_);
  normalFont_ = MakeFont(FontSpec{L"Arial", 12, false, false, false}, dpi_);
  selectorFont_ = MakeFont(FontSpec{L"Arial", 12, true, true, false}, dpi_);
  statusFont_ = MakeFont(FontSpec{L"Arial", 11, false, false, false}, dpi_);
  guardLabelFont_ = MakeFont(FontSpec{L"Arial", 9, false, false, false}, dpi_);
  linkFont_ = MakeFont(FontSpec{L"Arial", 12, false, false, true}, dpi_);
}

void MainForm::ApplyFonts() {
  for (const auto& [id, control] : controls_) {
    HGDIOBJ font = boldFont_.Get();
    if (id == kIdASList || id == kIdProcList || id == kIdProcSurvList || id == kIdSysInfoList) font = normalFont_.Get();
    if (id == kIdSelectASGroupCombo) font = selectorFont_.Get();
    if (id == kIdStatusLbl) font = statusFont_.Get();
    if (id == kIdKVGuardLbl) font = guardLabelFont_.Get();
    if (IsLinkLabel(id)) font = linkFont_.Get();
    win::ui::SetFont(control, font);
  }
}

void MainForm::PlaceIn(int id, int left, int top, int width, int height) {
  win::ui::Place(Item(id), {left, top, std::max(width, 0), std::max(height, 0)}, dpi_);
}

void MainForm::Layout() {
  RECT client{};
  GetClientRect(Handle(), &client);
  const int width = dpi_.Unscale(client.right) - 2 * kBorderWidth;
  const int height = dpi_.Unscale(client.bottom) - 2 * kBorderWidth;
  const int tabTop = kBorderWidth + kAdTopHeight;
  const int tabHeight = height - kAdTopHeight - kBottomHeight;

  PlaceIn(kIdAdTopPnl, kBorderWidth, kBorderWidth, width, kAdTopHeight);
  PlaceIn(kIdBottomPnl, kBorderWidth, kBorderWidth + height - kBottomHeight, width, kBottomHeight);
  PlaceIn(kIdTab, kBorderWidth, tabTop, width, tabHeight);

  ui::ResizeInput in;
  in.adTopPnlClientWidth = width;
  in.adImgWidth = kAdImgWidth;
  in.bottomPnlClientWidth = width;
  in.kvGuardBtnWidth = kGuardBtnWidth;
  in.kvGuardLblWidth = kGuardBtnWidth;
  in.tabClientWidth = width;
  in.helpBtnWidth = kHelpBtnWidth;
  const ui::ResizeLayout frame = ui::ComputeResize(in);
  PlaceIn(kIdAdImg, frame.adImgLeft, (kAdTopHeight - kAdImgHeight) / 2, kAdImgWidth, kAdImgHeight);
  PlaceIn(kIdKVBanner, 0, 0, 370, 39);
  PlaceIn(kIdStatusLbl, 2, 39, 370, 14);
  PlaceIn(kIdKVGuardBtn, frame.kvGuardBtnLeft, 2, kGuardBtnWidth, kGuardBtnHeight);
  PlaceIn(kIdKVGuardLbl, frame.kvGuardLblLeft, 37, kGuardBtnWidth, 14);
  PlaceIn(kIdHelpBtn, kBorderWidth + frame.helpBtnLeft, tabTop, kHelpBtnWidth, kHelpBtnHeight);

  // The pages fill the tab control's display area.
  RECT display{0, 0, dpi_.Scale(width), dpi_.Scale(tabHeight)};
  SendMessageW(Item(kIdTab), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  const int pageTop = std::max(dpi_.Unscale(display.top), kHelpBtnHeight + 2);
  const int pageWidth = width;
  const int pageHeight = tabHeight - pageTop;
  for (int id : {kIdPagePnl0, kIdPagePnl1, kIdPagePnl2}) PlaceIn(id, kBorderWidth, tabTop + pageTop, pageWidth, pageHeight);
  LayoutAutostartPage(pageWidth, pageHeight);
  LayoutProcessPage(pageWidth, pageHeight);
  LayoutInformationPage(pageWidth, pageHeight);
}

void MainForm::LayoutAutostartPage(int width, int height) {
  const int mainWidth = width - 2 * kPageBorder - kMenuColumnWidth;
  const int mainHeight = height - 2 * kPageBorder;
  PlaceIn(kIdPage0MainPnl, kPageBorder, kPageBorder, mainWidth, mainHeight);
  PlaceIn(kIdPage0MenuPnl, kPageBorder + mainWidth, kPageBorder, kMenuColumnWidth, mainHeight);

  PlaceIn(kIdSelectASBox, 0, 0, mainWidth, 53);
  PlaceIn(kIdASListBox, 0, 53, mainWidth, mainHeight - 53);
  PlaceIn(kIdASList, 8, 53 + 18, mainWidth - 16, mainHeight - 53 - 26);
  // The rules work on client widths, so they run once the list has its size.
  RECT listClient{};
  GetClientRect(Item(kIdASList), &listClient);
  ui::ResizeInput in;
  in.selectASBoxClientWidth = mainWidth;
  in.asListClientWidth = dpi_.Unscale(listClient.right);
  in.asListColumnCount = win::ui::ListViewColumnCount(Item(kIdASList));
  const ui::ResizeLayout rules = ui::ComputeResize(in);
  PlaceIn(kIdSelectASGroupCombo, 4, 20, rules.selectASGroupComboWidth, 200);
  for (int column = 0; column < in.asListColumnCount; ++column) {
    win::ui::ListViewSetColumnWidth(Item(kIdASList), column, dpi_.Scale(rules.asListColumnWidth));
  }

  PlaceIn(kIdASRefreshBtn, 16, 12, 117, 29);
  PlaceIn(kIdBevel1, 16, 60, 117, 129);
  PlaceIn(kIdASWriteProtectChk, 24, 68, 105, 17);
  PlaceIn(kIdASEditBtn, 29, 92, 90, 25);
  PlaceIn(kIdASEditorBtn, 29, 124, 90, 25);
  PlaceIn(kIdASDelBtn, 29, 156, 90, 25);
  PlaceIn(kIdAddEntryToDBBtn, 16, 200, 117, 29);
  PlaceIn(kIdDelEntryFromDBBtn, 16, 236, 117, 29);
  PlaceIn(kIdReportBtn, 16, 272, 117, 29);
}

void MainForm::LayoutProcessPage(int width, int height) {
  const int mainWidth = width - 2 * kPageBorder - kMenuColumnWidth;
  const int mainHeight = height - 2 * kPageBorder;
  PlaceIn(kIdPage1MainPnl, kPageBorder, kPageBorder, mainWidth, mainHeight);
  PlaceIn(kIdPage1MenuPnl, kPageBorder + mainWidth, kPageBorder, kMenuColumnWidth, mainHeight);

  const bool survShown = IsWindowVisible(Item(kIdProcSurvBox)) != FALSE;
  const int procBoxHeight = survShown ? mainHeight - kSurvBoxHeight - kSplitterHeight : mainHeight;
  PlaceIn(kIdProcBox, 0, 0, mainWidth, procBoxHeight);
  PlaceIn(kIdProcList, 8, 18, mainWidth - 16, procBoxHeight - 26);
  PlaceIn(kIdSurvSplitter, 0, procBoxHeight, mainWidth, kSplitterHeight);
  PlaceIn(kIdProcSurvBox, 0, mainHeight - kSurvBoxHeight, mainWidth, kSurvBoxHeight);
  PlaceIn(kIdProcSurvList, 8, mainHeight - kSurvBoxHeight + 18, mainWidth - 16, kSurvBoxHeight - 26);
  ui::ResizeInput in;
  in.procBoxClientWidth = mainWidth;
  win::ui::ListViewSetColumnWidth(Item(kIdProcList), 0, dpi_.Scale(ui::ComputeResize(in).procListColumn0Width));

  PlaceIn(kIdProcRefreshBtn, 16, 12, 117, 29);
  PlaceIn(kIdProcKillBtn, 16, 48, 117, 29);
  PlaceIn(kIdProcInfoBtn, 16, 84, 117, 29);
  PlaceIn(kIdSwitchSurvBtn, 16, 132, 117, 29);
  PlaceIn(kIdAddSurvBtn, 16, 168, 117, 29);
  PlaceIn(kIdFinishSurvBtn, 16, 204, 117, 29);
  PlaceIn(kIdSurvSelectAllChk, 16, 240, 117, 17);
}

void MainForm::LayoutInformationPage(int width, int height) {
  const int mainHeight = height - 2 * kPageBorder;
  PlaceIn(kIdPage2MainPnl, kPageBorder, kPageBorder, kInfoColumnWidth, mainHeight);
  PlaceIn(kIdImage1, 6, 6, 370, 39);
  struct Row { int caption; int value; };
  const Row rows[] = {{kIdLabel4, kIdKVVersionLbl}, {kIdLabel1, kIdLabel5},          {kIdLabel2, kIdKVWebsiteLbl},
                      {kIdLabel3, kIdKVEmailLbl},   {kIdLabel6, kIdKVBugreportMailLbl}, {kIdLabel8, kIdSponsorLbl}};
  int top = 58;
  for (const Row& row : rows) {
    PlaceIn(row.caption, 8, top, 120, 16);
    PlaceIn(row.value, 130, top, 240, 16);
    top += 20;
  }
  PlaceIn(kIdCPLbl, 8, top + 8, 341, 44);
  PlaceIn(kIdKVUpdateBtn, 8, top + 60, 192, 37);
  const int boxLeft = kPageBorder + kInfoColumnWidth;
  const int boxWidth = width - boxLeft - kPageBorder;
  PlaceIn(kIdGroupBox1, boxLeft, kPageBorder, boxWidth, mainHeight);
  PlaceIn(kIdSysInfoList, boxLeft + 8, kPageBorder + 18, boxWidth - 16, mainHeight - 26);
  win::ui::ListViewSetColumnWidth(Item(kIdSysInfoList), 0, dpi_.Scale(120));
  win::ui::ListViewSetColumnWidth(Item(kIdSysInfoList), 1, dpi_.Scale(std::max(boxWidth - 16 - 120 - 4, 0)));
}

LRESULT MainForm::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      if (!controls_.empty()) Layout();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return OnControlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR:
      if (OnSetCursor(reinterpret_cast<HWND>(wParam))) return TRUE;
      break;
    case WM_DPICHANGED:
      OnDpiChanged(*reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return Window::OnMessage(msg, wParam, lParam);
}

void MainForm::OnCommand(int id, int code) {
  switch (id) {
    case kIdHelpBtn:
      if (code == BN_CLICKED) OpenManual();
      break;
    case kIdAdImg:
      if (code == STN_CLICKED) platform_.shell.RunFile(maker::kSponsorRelocator);
      break;
    case kIdASRefreshBtn:
    case kIdProcRefreshBtn:
      if (code == BN_CLICKED) TabChange(ui::SenderForcesRefresh(true, ui::kForceRefreshTag));
      break;
    case kIdSelectASGroupCombo:
      if (code == CBN_SELCHANGE) SelectASGroupComboChange();
      break;
    default:
      break;
  }
}

LRESULT MainForm::OnNotify(const NMHDR& header) {
  if (header.idFrom == static_cast<UINT_PTR>(kIdTab) && header.code == TCN_SELCHANGE) {
    TabChange(ui::SenderForcesRefresh(false, 0));
  }
  return 0;
}

LRESULT MainForm::OnControlColor(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  SetBkMode(dc, TRANSPARENT);
  if (id == kIdStatusLbl) SetTextColor(dc, RGB(128, 128, 128));
  if (id == kIdKVGuardLbl) SetTextColor(dc, RGB(81, 81, 81));
  if (IsLinkLabel(id)) SetTextColor(dc, RGB(0, 0, 255));
  return reinterpret_cast<LRESULT>(background_.Get());
}

bool MainForm::OnSetCursor(HWND control) {
  const int id = GetDlgCtrlID(control);
  if (id != kIdAdImg && !IsLinkLabel(id)) return false;
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return true;
}

void MainForm::OnDpiChanged(const RECT& suggested) {
  dpi_ = win::ui::Dpi::ForWindow(Handle());
  CreateFonts();
  ApplyFonts();
  SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

void MainForm::Status(std::string_view text) {
  win::ui::SetText(Item(kIdStatusLbl), text);
  UpdateWindow(Item(kIdStatusLbl));
}

void MainForm::OpenManual() { platform_.shell.RunFile(appPath_ + "Hilfe/handbuch.html"); }

void MainForm::TabChange(bool force) {
  const int selected = static_cast<int>(SendMessageW(Item(kIdTab), TCM_GETCURSEL, 0, 0));
  const auto plan = ui::PlanTabChange(selected, force);
  if (!plan) return;
  const int pages[] = {kIdPagePnl0, kIdPagePnl1, kIdPagePnl2};
  HWND shown = Item(pages[static_cast<int>(plan->page)]);
  SetWindowPos(shown, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  for (int id : pages) {
    if (Item(id) != shown) ShowWindow(Item(id), SW_HIDE);
  }
  switch (plan->page) {
    case ui::Page::Autostart:
      RefreshAutostart(plan->force);
      break;
    case ui::Page::Processes:    // filled by the process page
    case ui::Page::Information:  // filled by the information page
      break;
  }
}

void MainForm::RefreshAutostart(bool force) {
  if (!force && !entries_.empty()) return;
  ScanAutostart();
  LoadInactiveList();
  SelectASGroupComboChange();
}

void MainForm::SelectASGroupComboChange() {
  HWND list = Item(kIdASList);
  const ui::EntryListFill fill = ui::FillEntryList(entries_, win::ui::ComboSelected(Item(kIdSelectASGroupCombo)));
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
  win::ui::SetText(Item(kIdASListBox), ui::EntryListCaption(language_, fill.rows.size()));
  for (int id : {kIdASEditBtn, kIdASEditorBtn, kIdASDelBtn}) EnableWindow(Item(id), FALSE);
}

// Start steps.

void MainForm::SetAppPath() { appPath_ = FolderOf(platform_.system.ModuleFileName()); }

bool MainForm::LanguageFileExists() { return platform_.files.FileExists(appPath_ + "kv6.lng"); }

void MainForm::ReportMissingLanguageFile() {
  ShowWindow(Handle(), SW_HIDE);
  win::ui::ShowLanguageFileMissing();
}

void MainForm::LoadLanguage() {
  win::ui::LoadLanguageFile(platform_.files, appPath_, "kv6.lng", language_);
}

void MainForm::ApplyLanguage() { ui::ApplyLanguage(language_, *this); }

void MainForm::FillGroupSelector() {
  win::ui::ComboSetItems(Item(kIdSelectASGroupCombo), ui::GroupSelectorItems(language_));
}

void MainForm::ScanAutostart() {
  AutostartPaths paths;
  paths.AppPath = appPath_;
  ReadSystemDirs(platform_.system, paths);
  kv::ScanAutostart(platform_, paths, entries_, &language_);
}

// Filled in with the entry operations and the entry database.
void MainForm::BackupStartupFiles() {}
void MainForm::LoadDatabase() {}
void MainForm::LoadInactiveList() {}

void MainForm::SelectFirstTab() {
  SendMessageW(Item(kIdTab), TCM_SETCURSEL, 0, 0);
  TabChange(ui::SenderForcesRefresh(false, 0));
}

void MainForm::SelectFirstGroup() {
  win::ui::ComboSelect(Item(kIdSelectASGroupCombo), 0);
  SelectASGroupComboChange();
}

// Filled in with the guard control.
void MainForm::UpdateGuardState() {}

void MainForm::ShowError(const std::string& text) { win::ui::ShowErrorBox(Handle(), text); }

void MainForm::SetText(ui::FrameControl control, ui::TextProperty property, int tabIndex, const std::string& text) {
  const int id = ControlIdOf(control);
  switch (property) {
    case ui::TextProperty::Caption:
      win::ui::SetText(Item(id), text);
      break;
    case ui::TextProperty::Hint:
      hints_.Set(Item(id), text);
      break;
    case ui::TextProperty::TabText:
      win::ui::TabSetText(Item(kIdTab), tabIndex, text);
      break;
    case ui::TextProperty::MenuItem: {
      HMENU menu = (id == kIdAddAllMenu || id == kIdAddSingleMenu) ? addMenu_ : delMenu_;
      const std::wstring wide = win::Widen(text);
      ModifyMenuW(menu, static_cast<UINT>(id), MF_BYCOMMAND | MF_STRING, static_cast<UINT_PTR>(id), wide.c_str());
      break;
    }
  }
}

}  // namespace kv
