/*
 * Forms the main window: a sponsor strip at the top, a tab control with three pages in the middle
 * and a strip with banner, status and guard button at the bottom. Create builds the controls,
 * fonts and layout and then runs the start sequence, which calls back into the start steps here.
 * The frame registers its own and the pages' controls in one map by ID, and fonts, layout and
 * texts work through that map. Window messages are answered here or offered to the pages in turn,
 * while tab changes and refresh buttons meet in TabChange. Sizes are kept in 96-DPI units and
 * scaled when a control is placed.
 */
#include "main/main_form.h"

#include <commctrl.h>

#include <algorithm>

#include "core/paths.h"
#include "core/guard_protocol.h"
#include "core/ui/maker.h"
#include "main/control_ids.h"
#include "main/form_styles.h"
#include "main/resource.h"
#include "win32/strconv.h"
#include "win32/ui/language_file.h"
#include "win32/ui/message_box.h"
#include "win32/ui/picture.h"

namespace kv {

using namespace form;
using win::ui::kPanelClass;

namespace {

constexpr int kBorderWidth = 5;
constexpr int kAdTopHeight = 81;
constexpr int kBottomHeight = 53;
constexpr int kAdImgWidth = 468;
constexpr int kAdImgHeight = 60;
constexpr int kGuardBtnWidth = 149;
constexpr int kGuardBtnHeight = 33;
constexpr int kHelpBtnWidth = 161;
constexpr int kHelpBtnHeight = 22;

// Default texts of the window (Windows-1252), before the language file is applied.
constexpr char kGuardButtonCaption[] = "Kelvane W\xE4" "chter";
constexpr char kHelpCaption[] = "Handbuch anzeigen (F1)";

struct LanguageControl {
  ui::FrameControl control;
  int id;
};

// Links the language model's controls to window IDs. A control without a row here gets no caption
// or hint from the language file. The four menu rows carry command IDs, for which no window
// exists.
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

// Gives 0 for a control without a row. No control is registered under 0, so Item then returns
// null.
int ControlIdOf(ui::FrameControl control) {
  for (const LanguageControl& row : kLanguageControls) {
    if (row.control == control) return row.id;
  }
  return 0;
}

// One test decides the underlined font, the blue text and the hand cursor, so a new link label
// needs to be added here alone for the three.
bool IsLinkLabel(int id) {
  return id == kIdKVWebsiteLbl || id == kIdKVEmailLbl || id == kIdKVBugreportMailLbl || id == kIdSponsorLbl;
}

}  // namespace

// autostart_ is a second, non-owning pointer to the first page, kept because the frame calls
// functions of it that the page interface lacks. The third page needs the banner bitmap and stays
// null until Create.
MainForm::MainForm(const Platform& platform) : platform_(platform) {
  auto autostart = std::make_unique<AutostartPage>(*this);
  autostart_ = autostart.get();
  pages_[0] = std::move(autostart);
  pages_[1] = std::make_unique<ProcessPage>(*this);
}

MainForm::~MainForm() = default;

// The order matters: the DPI must be known before fonts and controls are made, the banner loaded
// before the page and the control that show it, and the controls created before fonts and layout
// are applied to them.
bool MainForm::Create() {
  win::ui::RegisterPanelClass();
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_KV6));
  if (!RegisterClassOnce(kClassName, icon, kBackground)) return false;
  if (!CreateTopLevel(kClassName, L"Kelvane 6", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 653, 558)) return false;
  dpi_ = win::ui::Dpi::ForWindow(Handle());
  // The window was created 653 by 558 real pixels large. At 192 DPI it is enlarged to 1306 by 1116
  // and centred anew, so on a screen 1920 wide its left edge is (1920 - 1306) / 2 = 307.
  if (dpi_.Value() != 96) {
    RECT rc{};
    GetWindowRect(Handle(), &rc);
    const int width = dpi_.Scale(653);
    const int height = dpi_.Scale(558);
    SetWindowPos(Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  background_.Reset(CreateSolidBrush(kBackground));
  bannerBitmap_.Reset(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_BANNER), IMAGE_BITMAP, 0, 0, 0));
  pages_[2] = std::make_unique<InfoPage>(*this, static_cast<HBITMAP>(bannerBitmap_.Get()));
  CreateFonts();
  CreateControls();
  ApplyFonts();
  Layout();
  // Runs the start steps below through the callback interface. Only a missing language file makes
  // Create fail; after other outcomes the window is still shown.
  return ui::RunMainWindowStart(*this) != ui::StartOutcome::LanguageFileMissing;
}

void MainForm::Show(int showCommand) {
  ShowWindow(Handle(), showCommand);
  UpdateWindow(Handle());
}

// Controls are created with an empty rectangle and get their place from Layout. Entering them in
// the map is what lets ApplyFonts, PlaceIn and SetText reach them, those of the pages included.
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
  // The static control merely displays the bitmap; the member keeps it alive for as long as the
  // window shows it.
  sponsorBitmap_.Reset(win::ui::LoadResourcePicture(IDR_SPONSOR_GIF, kBackground));
  SendMessageW(adImg, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(sponsorBitmap_.Get()));

  HWND bottom = Add(form, kIdBottomPnl, kPanelClass, "", kPanel);
  HWND banner = Add(bottom, kIdKVBanner, L"Static", "", SS_BITMAP | kVisible);
  SendMessageW(banner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bannerBitmap_.Get()));
  Add(bottom, kIdStatusLbl, L"Static", "", kLabel);
  Add(bottom, kIdKVGuardBtn, L"Button", kGuardButtonCaption, kToggle);
  Add(bottom, kIdKVGuardLbl, L"Static", "", SS_RIGHT | SS_NOPREFIX | kVisible);

  // The tab control draws only the buttons; the pages and the help button are
  // its siblings above it, so their events reach this window through the panels.
  HWND tab = Add(form, kIdTab, WC_TABCONTROLW, "", TCS_BUTTONS | WS_TABSTOP | WS_CLIPSIBLINGS | kVisible);
  // The digits hold the places until the language file supplies the tab texts. The indexes must
  // match the order of pages_.
  win::ui::TabAdd(tab, 0, "1");
  win::ui::TabAdd(tab, 1, "2");
  win::ui::TabAdd(tab, 2, "3");
  Add(form, kIdHelpBtn, L"Button", kHelpCaption, kButton | WS_CLIPSIBLINGS);

  // Panel, page and tab share one index, so the three orders must be changed together.
  const int panels[] = {kIdPagePnl0, kIdPagePnl1, kIdPagePnl2};
  for (size_t index = 0; index < pages_.size(); ++index) {
    // Only the first page is shown until the tab changes.
    HWND panel = Add(form, panels[index], kPanelClass, "", index == 0 ? kPanel : kPanel & ~WS_VISIBLE);
    pages_[index]->CreateControls(panel);
  }

  // Group frames lie under what they frame; the tab control under the pages.
  for (int id : {kIdSelectASBox, kIdASListBox, kIdProcBox, kIdProcSurvBox, kIdGroupBox1, kIdBevel1, kIdTab}) {
    // HWND_BOTTOM orders a window among its siblings only, so a group frame goes below the
    // controls of its own parent, and the tab control below the panels and the help button.
    SetWindowPos(Item(id), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  hints_.Create(form);
}

// Runs again after a DPI change. The controls hold the earlier font handles until ApplyFonts gives
// them the new ones, so a call of it must follow.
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
    // Bold is the default, and the tests below replace it for single IDs. A control added without
    // a rule here is therefore bold.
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
  // Small windows make the computed sizes negative. For a minimised window the client width is 0
  // and Layout arrives at 0 - 2 * 5 = -10, which becomes 0 here.
  win::ui::Place(Item(id), {left, top, std::max(width, 0), std::max(height, 0)}, dpi_);
}

// Places the frame's own controls first and then passes the remaining area to the pages, the
// hidden ones too, so a tab change needs no new layout.
void MainForm::Layout() {
  RECT client{};
  GetClientRect(Handle(), &client);
  // The client size comes in real pixels and is taken back to 96-DPI units. A client area of 640
  // by 520 gives width 630, height 510, tabTop 86 and tabHeight 510 - 81 - 53 = 376; the bottom
  // strip then starts at 5 + 510 - 53 = 462, exactly where the tab control ends.
  const int width = dpi_.Unscale(client.right) - 2 * kBorderWidth;
  const int height = dpi_.Unscale(client.bottom) - 2 * kBorderWidth;
  const int tabTop = kBorderWidth + kAdTopHeight;
  const int tabHeight = height - kAdTopHeight - kBottomHeight;

  PlaceIn(kIdAdTopPnl, kBorderWidth, kBorderWidth, width, kAdTopHeight);
  PlaceIn(kIdBottomPnl, kBorderWidth, kBorderWidth + height - kBottomHeight, width, kBottomHeight);
  PlaceIn(kIdTab, kBorderWidth, tabTop, width, tabHeight);

  // The model computes only the left edges that depend on the width; tops and sizes are fixed
  // here.
  ui::ResizeInput in;
  in.adTopPnlClientWidth = width;
  in.adImgWidth = kAdImgWidth;
  in.bottomPnlClientWidth = width;
  in.kvGuardBtnWidth = kGuardBtnWidth;
  in.kvGuardLblWidth = kGuardBtnWidth;
  in.tabClientWidth = width;
  in.helpBtnWidth = kHelpBtnWidth;
  const ui::ResizeLayout frame = ui::ComputeResize(in);
  // The image is centred in its strip: (81 - 60) / 2 gives a top of 10 in whole numbers.
  PlaceIn(kIdAdImg, frame.adImgLeft, (kAdTopHeight - kAdImgHeight) / 2, kAdImgWidth, kAdImgHeight);
  PlaceIn(kIdKVBanner, 0, 0, 370, 39);
  PlaceIn(kIdStatusLbl, 2, 39, 370, 14);
  PlaceIn(kIdKVGuardBtn, frame.kvGuardBtnLeft, 2, kGuardBtnWidth, kGuardBtnHeight);
  PlaceIn(kIdKVGuardLbl, frame.kvGuardLblLeft, 37, kGuardBtnWidth, 14);
  // The model counts the left edge from the tab control, while the button is a child of the frame,
  // so the border is added.
  PlaceIn(kIdHelpBtn, kBorderWidth + frame.helpBtnLeft, tabTop, kHelpBtnWidth, kHelpBtnHeight);

  // The pages fill the tab control's display area.
  RECT display{0, 0, dpi_.Scale(width), dpi_.Scale(tabHeight)};
  // With FALSE the message turns the control's outer rectangle into its display area. As the
  // rectangle starts at 0, display.top is then the height of the row of tab buttons.
  SendMessageW(Item(kIdTab), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  // The page starts at least 22 + 2 = 24 below the tab's top, so that it does not cover the help
  // button. With tabHeight 376 and a top of 24 the page is 352 high.
  const int pageTop = std::max(dpi_.Unscale(display.top), kHelpBtnHeight + 2);
  const int pageWidth = width;
  const int pageHeight = tabHeight - pageTop;
  for (int id : {kIdPagePnl0, kIdPagePnl1, kIdPagePnl2}) PlaceIn(id, kBorderWidth, tabTop + pageTop, pageWidth, pageHeight);
  for (const auto& page : pages_) page->Layout(pageWidth, pageHeight);
}

LRESULT MainForm::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      // WM_SIZE already arrives while the window is being created, before there are controls to
      // place. Create calls Layout itself afterwards.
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
      // TRUE stops further handling, which would otherwise set the normal cursor again.
      if (OnSetCursor(reinterpret_cast<HWND>(wParam))) return TRUE;
      break;
    case WM_DPICHANGED:
      OnDpiChanged(*reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_TIMER:
      // guard_ is null until the start sequence reaches UpdateGuardState, which also starts this
      // timer.
      if (wParam == kIdKVGuardTimer && guard_) guard_->TimerTick();
      return 0;
    case kWmPublisherVerdicts:
      autostart_->VerdictsArrived();
      return 0;
    case WM_DESTROY:
      // The window's children still exist during WM_DESTROY, so the page can stop its verification
      // before they go and the message loop ends.
      autostart_->StopVerifying();
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return Window::OnMessage(msg, wParam, lParam);
}

// Handles the frame's own IDs first and offers others to the pages in order until one returns
// true. Events of page controls get here through the panels.
void MainForm::OnCommand(int id, int code) {
  switch (id) {
    case kIdHelpBtn:
      if (code == BN_CLICKED) OpenManual();
      break;
    case kIdAdImg:
      if (code == STN_CLICKED) platform_.shell.Open(maker::kSponsorRelocator);
      break;
    case kIdKVGuardBtn:
      if (code == BN_CLICKED && guard_) guard_->ButtonClick();
      break;
    case kIdASRefreshBtn:
    case kIdProcRefreshBtn:
      // The refresh buttons of both pages take the same path as a tab change; only the arguments
      // tell the model that a button asked.
      if (code == BN_CLICKED) TabChange(ui::SenderForcesRefresh(true, ui::kForceRefreshTag));
      break;
    default:
      for (const auto& page : pages_) {
        if (page->OnCommand(id, code)) break;
      }
      break;
  }
}

LRESULT MainForm::OnNotify(const NMHDR& header) {
  if (header.idFrom == static_cast<UINT_PTR>(kIdTab) && header.code == TCN_SELCHANGE) {
    TabChange(ui::SenderForcesRefresh(false, 0));
    return 0;
  }
  LRESULT result = 0;
  for (const auto& page : pages_) {
    // The page that accepts the notification also sets the result Windows gets back; with no taker
    // the answer is 0.
    if (page->OnNotify(header, result)) return result;
  }
  return 0;
}

LRESULT MainForm::OnControlColor(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  // The text colour must be set on this device context before the brush is returned, because the
  // control draws with it right afterwards.
  if (id == kIdStatusLbl) SetTextColor(dc, RGB(128, 128, 128));
  if (id == kIdKVGuardLbl) SetTextColor(dc, RGB(81, 81, 81));
  if (IsLinkLabel(id)) SetTextColor(dc, RGB(0, 0, 255));
  return win::ui::ControlOnGround(dc, background_.Get());
}

bool MainForm::OnSetCursor(HWND control) {
  // A child control passes WM_SETCURSOR to its parent first, so the frame can choose the cursor
  // for labels on the pages as well.
  const int id = GetDlgCtrlID(control);
  if (id != kIdAdImg && !IsLinkLabel(id)) return false;
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return true;
}

void MainForm::OnDpiChanged(const RECT& suggested) {
  // Fonts and layout both read dpi_, so it is renewed first. The suggested rectangle is already in
  // real pixels and must not be scaled.
  dpi_ = win::ui::Dpi::ForWindow(Handle());
  CreateFonts();
  ApplyFonts();
  SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Called explicitly because SetWindowPos sends WM_SIZE only when the size really changes, while
  // the new DPI needs a new layout in either case.
  Layout();
}

void MainForm::Status(std::string_view text) {
  win::ui::SetText(Item(kIdStatusLbl), text);
  // Paints the label at once, so the text is visible even if the caller goes on working without
  // returning to the message loop.
  UpdateWindow(Item(kIdStatusLbl));
}

// The parts are joined without a separator, so this relies on appPath_ ending in one.
void MainForm::OpenManual() { platform_.shell.Open(appPath_ + "Hilfe/handbuch.html"); }

void MainForm::TabChange(bool force) {
  const int selected = static_cast<int>(SendMessageW(Item(kIdTab), TCM_GETCURSEL, 0, 0));
  const auto plan = ui::PlanTabChange(selected, force);
  // Without a plan the page shown now stays as it is. TCM_GETCURSEL gives -1 when no tab is
  // selected.
  if (!plan) return;
  const int pages[] = {kIdPagePnl0, kIdPagePnl1, kIdPagePnl2};
  HWND shown = Item(pages[static_cast<int>(plan->page)]);
  // The new panel is raised and shown before the others are hidden, so the bare ground does not
  // appear between them. Refresh follows once the page is in view.
  SetWindowPos(shown, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  for (int id : pages) {
    if (Item(id) != shown) ShowWindow(Item(id), SW_HIDE);
  }
  pages_[static_cast<size_t>(plan->page)]->Refresh(plan->force);
}

// Start steps.

void MainForm::SetAppPath() { appPath_ = FolderOf(platform_.system.ModuleFileName()); }

// Needs appPath_, so SetAppPath has to run before this step and before the language file is
// loaded.
bool MainForm::LanguageFileExists() { return platform_.files.FileExists(appPath_ + kLanguageFile); }

void MainForm::ReportMissingLanguageFile() {
  // Hides the frame so that the message does not stand over a window without its texts.
  ShowWindow(Handle(), SW_HIDE);
  win::ui::ShowLanguageFileMissing();
}

void MainForm::LoadLanguage() {
  win::ui::LoadLanguageFile(platform_.files, appPath_, kLanguageFile, language_);
}

// The model calls back into SetText below with the texts; the controls must exist by then.
void MainForm::ApplyLanguage() { ui::ApplyLanguage(language_, *this); }

// The steps concerning the autostart list are carried out by its page; the frame just passes them
// on.
void MainForm::FillGroupSelector() { autostart_->FillGroupSelector(); }
void MainForm::ScanAutostart() { autostart_->ScanAutostart(); }
void MainForm::BackupStartupFiles() { autostart_->BackupStartupFiles(); }
bool MainForm::LoadDatabase(std::string& error) { return autostart_->LoadDatabase(error); }
bool MainForm::LoadInactiveList(std::string& error) { return autostart_->LoadInactiveList(error); }

void MainForm::SelectFirstTab() {
  SendMessageW(Item(kIdTab), TCM_SETCURSEL, 0, 0);
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page change must be started by hand.
  TabChange(ui::SenderForcesRefresh(false, 0));
}

void MainForm::SelectFirstGroup() { autostart_->SelectFirstGroup(); }

void MainForm::UpdateGuardState() {
  // The first call creates the guard control and starts its timer; later calls only update the
  // state. Creation waits until here because the button, the label, the language and the program
  // folder must be ready. The prompts come first, since the guard control is given a reference to
  // them.
  if (!guard_) {
    prompts_ = std::make_unique<win::ui::MessageBoxPrompts>(Handle());
    guard_ = std::make_unique<GuardControl>(platform_, Item(kIdKVGuardBtn), Item(kIdKVGuardLbl), *prompts_,
                                            language_, appPath_);
    SetTimer(Handle(), kIdKVGuardTimer, ui::kGuardTimerMs, nullptr);
  }
  guard_->UpdateGuardState();
}

void MainForm::ShowError(const std::string& text) { win::ui::ShowErrorBox(Handle(), text); }

// PageHost

HWND MainForm::Frame() const { return Handle(); }

const win::ui::Dpi& MainForm::Scaling() const { return dpi_; }

const Platform& MainForm::PlatformBundle() const { return platform_; }

const LanguageStrings& MainForm::Language() const { return language_; }

const std::string& MainForm::AppPath() const { return appPath_; }

void MainForm::SetText(ui::FrameControl control, ui::TextProperty property, int tabIndex, const std::string& text) {
  // The ID serves captions, hints and menu items. A tab text goes by tabIndex instead, as the tabs
  // are not windows of their own.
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
    case ui::TextProperty::MenuItem:
      // Menu items have no window handle, so the page that has the menus sets their text by
      // command ID.
      autostart_->SetMenuText(id, text);
      break;
  }
}

}  // namespace kv
