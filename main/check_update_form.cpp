/*
 * Runs the modal dialog of the update check, a wait text above a progress bar, at the pace of a
 * one-second timer. Create builds the window, lets the model choose the text and starts the timer;
 * ShowModal then loops until closed_ is set. Each tick hands one step to the model, which calls
 * back through the view interface to move the bar and to handle waiting messages. When the model
 * wants the dialog gone, closed_ ends the loop, and ShowModal passes on whether the whole program
 * is to end.
 */
#include "main/check_update_form.h"

#include <commctrl.h>

#include "core/trusted_keys.h"
#include "core/ui/check_update_model.h"
#include "main/main_page.h"
#include "win32/clock.h"
#include "win32/guard_messages.h"
#include "win32/http.h"
#include "win32/ui/controls.h"
#include "win32/ui/message_box.h"
#include "win32/ui/window.h"

namespace kv {

namespace {

constexpr wchar_t kClassName[] = L"TCheckUpdateForm";
// "Update verfügbar?", fixed, not from the language file.
constexpr wchar_t kCaption[] = L"Update verf\u00FCgbar?";
constexpr UINT_PTR kWaitTimerId = 1;
constexpr int kBorder = 10;
// The content is 314 wide with a border of 10 on both sides, giving 334; the height is 73 + 20 =
// 93 in the same way.
constexpr int kClientWidth = 314 + 2 * kBorder;
constexpr int kClientHeight = 73 + 2 * kBorder;
constexpr COLORREF kColour = RGB(0xF5, 0xF5, 0xF5);
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;

// Control IDs, stable for the end-to-end tests.
constexpr int kIdWaitLbl = 2300;
constexpr int kIdPBar = 2301;

class CheckUpdateForm final : public win::ui::Window, private ui::ICheckUpdateView {
 public:
  // model_ is built from clock_ and prompts_, so both must stay declared above it: members are
  // initialised in declaration order. prompts_ begins without an owner because the window does not
  // exist until Create.
  CheckUpdateForm(PageHost& host, win::WinHttpClient& http, win::Win32GuardLink& guard)
      : host_(host),
        prompts_(nullptr),
        model_({host.PlatformBundle(), http, guard, prompts_, host.Language(), host.AppPath(),
                host.PlatformBundle().system.ModuleFileName(), clock_, BuiltInTrustedKeys()},
               *this) {}

  bool Create() {
    if (!RegisterClassOnce(kClassName, nullptr, kColour)) return false;
    const win::ui::Dpi& dpi = host_.Scaling();
    RECT frame{0, 0, dpi.Scale(kClientWidth), dpi.Scale(kClientHeight)};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    if (!CreateTopLevel(kClassName, kCaption, kStyle, frame.right - frame.left, frame.bottom - frame.top))
      return false;
    // CreateTopLevel takes no extended style, so it is added afterwards. The SetWindowPos call
    // with SWP_FRAMECHANGED below makes Windows recompute the frame for it.
    SetWindowLongPtrW(Handle(), GWL_EXSTYLE, GetWindowLongPtrW(Handle(), GWL_EXSTYLE) | kExStyle);
    // Owned by the frame, so it stays above it.
    SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(host_.Frame()));
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // From here on message boxes belong to this dialog, so the assignment has to wait for the
    // handle.
    prompts_ = win::ui::MessageBoxPrompts(Handle());
    font_ = win::ui::MakeFont({L"Arial", 12, true, false, false}, dpi);
    // FormCreate.
    const std::string waitText = model_.Create();
    waitLbl_ = win::ui::CreateControl(Handle(), L"Static", waitText, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX,
                                      0, kIdWaitLbl, {kBorder, kBorder + 20, 314, 18}, dpi);
    // The bar's top is 10 + 73 - 17 = 66 and its end 83, which leaves the border of 10 in a client
    // area 93 high.
    pBar_ = win::ui::CreateControl(Handle(), PROGRESS_CLASSW, "", WS_CHILD | WS_VISIBLE, 0, kIdPBar,
                                   {kBorder, kBorder + 73 - 17, 314, 17}, dpi);
    win::ui::SetFont(waitLbl_, font_.Get());
    SendMessageW(pBar_, PBM_SETRANGE32, 0, ui::CheckUpdateModel::kBarMax);
    SendMessageW(pBar_, PBM_SETSTEP, 1, 0);
    SendMessageW(pBar_, PBM_SETPOS, 0, 0);
    SetTimer(Handle(), kWaitTimerId, 1000, nullptr);
    return true;
  }

  // Runs until the dialog closes, with the frame disabled.
  bool ShowModal() {
    win::ui::RunModal(host_.Frame(), Handle(), closed_);
    // WM_CLOSE sets a flag and destroys nothing, so the window is still there after the loop and
    // is removed here.
    if (Handle()) DestroyWindow(Handle());
    return model_.EndRequested();
  }

 private:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_TIMER:
        if (wParam == kWaitTimerId) AdvanceCheck();
        return 0;
      case WM_CTLCOLORSTATIC:
        return win::ui::ControlOnGround(reinterpret_cast<HDC>(wParam),
                                        reinterpret_cast<HGDIOBJ>(GetClassLongPtrW(Handle(), GCLP_HBRBACKGROUND)));
      case WM_CLOSE:
        // Not while the request runs: the check ends first.
        if (!checking_) closed_ = true;
        return 0;
      default:
        return Window::OnMessage(msg, wParam, lParam);
    }
  }

  // WaitTimerTimer: the check's next step.
  void AdvanceCheck() {
    // A step may handle messages through PumpMessages while it runs. The flag makes a WM_CLOSE
    // arriving then have no effect.
    checking_ = true;
    // The destructor clears the flag on every way out of the step, an exception included;
    // otherwise the dialog could no longer be closed by the user.
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{checking_};
    model_.Tick();
    if (!model_.TimerEnabled()) KillTimer(Handle(), kWaitTimerId);
    if (model_.CloseRequested()) closed_ = true;
  }

  void SetProgress(int position) override { SendMessageW(pBar_, PBM_SETPOS, position, 0); }

  void PumpMessages() override { win::ui::HandlePendingMessages(Handle()); }

  PageHost& host_;
  win::Win32Clock clock_;
  win::ui::MessageBoxPrompts prompts_;
  ui::CheckUpdateModel model_;
  win::ui::UniqueGdiObject font_;
  HWND waitLbl_ = nullptr;
  HWND pBar_ = nullptr;
  bool closed_ = false;
  bool checking_ = false;
};

}  // namespace

bool ShowCheckUpdateForm(PageHost& host) {
  // The form is given references to both objects, so they are declared before it and outlive it.
  win::WinHttpClient http;
  win::Win32GuardLink guard(host.AppPath());
  CheckUpdateForm form(host, http, guard);
  // A dialog that cannot be created counts as "do not end", and the caller carries on.
  if (!form.Create()) return false;
  return form.ShowModal();
}

}  // namespace kv
