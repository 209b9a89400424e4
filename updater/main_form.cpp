/*
 * Shows the progress of an update and runs that update from the window's own message handling.
 * Create builds the controls and starts a timer, ShowModal runs the message loop, and the first
 * tick calls RunUpdate, which hands this window to the model as its view. The model then reports
 * back through the setters and keeps the window alive with PumpMessages, since the run holds the
 * thread. running_ blocks closing during a run, and done_ ends the loop once the window is
 * destroyed.
 */
#include "updater/main_form.h"

#include <commctrl.h>

#include "win32/strconv.h"

namespace kv::updater {

namespace {

constexpr wchar_t kClassName[] = L"TUpdateMainForm";
constexpr UINT_PTR kTimerId = 1;
constexpr int kClientWidth = 345;
constexpr int kClientHeight = 176;
constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU | WS_POPUP | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW;

// Control IDs, stable for the end-to-end tests.
constexpr int kIdWaitLbl = 100;
constexpr int kIdFileLbl = 101;
constexpr int kIdSingleProgBar = 102;
constexpr int kIdLabel3 = 103;
constexpr int kIdFullProgBar = 104;
constexpr int kIdSBar = 105;

}  // namespace

bool MainForm::Create() {
  // The model goes first because the captions below come from its language.
  if (!model_.Create()) return false;
  if (!RegisterClassOnce(kClassName, LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)), RGB(255, 255, 255)))
    return false;
  const LanguageStrings& language = model_.Language();
  if (!CreateTopLevel(kClassName, L"", kFormStyle, kClientWidth, kClientHeight)) return false;
  SetWindowLongPtrW(Handle(), GWL_EXSTYLE, GetWindowLongPtrW(Handle(), GWL_EXSTYLE) | kFormExStyle);
  // The scale is known only once the window exists, so its size is worked out again here and set
  // below.
  dpi_ = win::ui::Dpi::ForWindow(Handle());
  RECT frame{0, 0, dpi_.Scale(kClientWidth), dpi_.Scale(kClientHeight)};
  // Turns the wanted client area into the outer size. The left and top edges can become negative,
  // so width and height are taken as differences.
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle | WS_EX_CONTROLPARENT);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // SWP_FRAMECHANGED makes Windows apply the extended style added above, which a running window
  // otherwise keeps cached.
  SetWindowPos(Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER | SWP_FRAMECHANGED);
  win::ui::SetText(Handle(), language.At(ui::updater_lines::kCaption));

  boldFont_ = win::ui::MakeFont({L"Arial", 12, true, false, false}, dpi_);
  normalFont_ = win::ui::MakeFont({L"Arial", 12, false, false, false}, dpi_);
  using win::ui::CreateControl;
  // SS_NOPREFIX shows an ampersand in a text as it is instead of underlining the next letter.
  const DWORD label = WS_CHILD | WS_VISIBLE | SS_NOPREFIX;
  waitLbl_ = CreateControl(Handle(), L"Static", language.At(ui::updater_lines::kWait), label | SS_CENTER, 0,
                           kIdWaitLbl, {8, 10, 329, 18}, dpi_);
  fileLbl_ = CreateControl(Handle(), L"Static", language.At(ui::updater_lines::kFileLabel),
                           label | SS_ENDELLIPSIS, 0, kIdFileLbl, {8, 40, 329, 16}, dpi_);
  singleProgBar_ = CreateControl(Handle(), PROGRESS_CLASSW, "", WS_CHILD | WS_VISIBLE, 0, kIdSingleProgBar,
                                 {8, 58, 329, 17}, dpi_);
  label3_ = CreateControl(Handle(), L"Static", language.At(ui::updater_lines::kFullStatus), label, 0, kIdLabel3,
                          {8, 88, 329, 16}, dpi_);
  fullProgBar_ = CreateControl(Handle(), PROGRESS_CLASSW, "", WS_CHILD | WS_VISIBLE, 0, kIdFullProgBar,
                               {8, 106, 329, 17}, dpi_);
  // Created with no size: a status bar places itself along the bottom of its parent.
  sBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Handle(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdSBar)), GetModuleHandleW(nullptr), nullptr);
  // These are right edges, not widths: before scaling, the first panel runs from 0 to 200 and the
  // second from there to 350, just past the client width of 345.
  int parts[] = {dpi_.Scale(200), dpi_.Scale(350)};
  SendMessageW(sBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  win::ui::SetFont(waitLbl_, boldFont_.Get());
  win::ui::SetFont(label3_, normalFont_.Get());
  win::ui::SetFont(fileLbl_, normalFont_.Get());
  win::ui::SetFont(sBar_, normalFont_.Get());
  SendMessageW(singleProgBar_, PBM_SETRANGE32, 0, 100);
  SendMessageW(fullProgBar_, PBM_SETRANGE32, 0, 100);
  SendMessageW(fullProgBar_, PBM_SETSTEP, 1, 0);
  // One second, delivered through the message loop, so the window can show before the update
  // starts.
  SetTimer(Handle(), kTimerId, 1000, nullptr);
  return true;
}

// Blocks until WM_DESTROY sets done_. The result is 0 whatever the outcome of the update.
int MainForm::ShowModal() {
  // FormShow: both panels empty.
  SetStatus(0, "");
  SetStatus(1, "");
  ShowWindow(Handle(), SW_SHOWNORMAL);
  UpdateWindow(Handle());
  win::ui::RunModal(nullptr, Handle(), done_);
  return 0;
}

LRESULT MainForm::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      if (wParam == kTimerId) RunUpdate();
      return 0;
    case WM_CTLCOLORSTATIC:
      // The returned brush paints the label's background, white like the window's own.
      return win::ui::ControlOnGround(reinterpret_cast<HDC>(wParam), GetStockObject(WHITE_BRUSH));
    case WM_CLOSE:
      // The close box does not stop a run: the window closes when it has ended.
      if (!running_) DestroyWindow(Handle());
      return 0;
    case WM_DESTROY:
      done_ = true;
      return 0;
    default:
      return Window::OnMessage(msg, wParam, lParam);
  }
}

void MainForm::RunUpdate() {
  // Stopped first, because messages are handled during the run and another tick would start a
  // second update inside this one.
  KillTimer(Handle(), kTimerId);
  PumpMessages();
  running_ = true;
  ui::UpdaterModel::Outcome outcome = ui::UpdaterModel::Outcome::Failed;
  try {
    outcome = model_.Run(*this);
  } catch (...) {
    // Cleared on this path too, or WM_CLOSE would go on being ignored after an exception.
    running_ = false;
    throw;
  }
  running_ = false;
  // After a failure the window stays open, and with running_ false again the user can close it.
  if (outcome != ui::UpdaterModel::Outcome::Failed) DestroyWindow(Handle());
}

void MainForm::SetFileLabel(const std::string& text) { win::ui::SetText(fileLbl_, text); }

void MainForm::SetFullLabel(const std::string& text) { win::ui::SetText(label3_, text); }

// SendMessageW returns only after the bar has handled the text, so the local string lives long
// enough.
void MainForm::SetStatus(int panel, const std::string& text) {
  const std::wstring wide = win::Widen(text);
  SendMessageW(sBar_, SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(wide.c_str()));
}

void MainForm::SetSingleProgress(int percent) { SendMessageW(singleProgBar_, PBM_SETPOS, percent, 0); }

// Starts the bar again from empty. With the step of 1 set in Create, a maximum of 8 is full after
// eight StepFull calls; a step past the maximum makes the bar start over.
void MainForm::SetFullRange(int maximum) {
  SendMessageW(fullProgBar_, PBM_SETRANGE32, 0, maximum);
  SendMessageW(fullProgBar_, PBM_SETPOS, 0, 0);
}

void MainForm::StepFull() { SendMessageW(fullProgBar_, PBM_STEPIT, 0, 0); }

void MainForm::PumpMessages() { win::ui::HandlePendingMessages(Handle()); }

}  // namespace kv::updater
