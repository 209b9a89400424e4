/*
 * Ties C++ objects to window handles and supplies the message loops they run under. CreateTopLevel
 * and CreateOwned pass `this` to Procedure, which stores it at WM_NCCREATE, sends later messages
 * to OnMessage and lets go at WM_NCDESTROY. The loops share Deliver for dialog keys, and the
 * nested ones post a WM_QUIT again so that the outermost loop sees it. Panels have a procedure of
 * their own that hands control messages to the root window.
 */
#include "win32/ui/window.h"

#include <exception>

#include "win32/ui/message_box.h"

namespace kv::win::ui {

Window::~Window() {
  if (hwnd_) {
    // The derived part is already gone here, so the link is cut first: the messages DestroyWindow
    // sends go to DefWindowProcW, and OnMessage does not see them.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool Window::RegisterClassOnce(const wchar_t* className, HICON icon, COLORREF background) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  // The first registration of a name wins; a later call with another icon or colour changes
  // nothing.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), className, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &Window::Procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = icon;
  wc.hIconSm = icon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Lives as long as the class, which is the program's run.
  wc.hbrBackground = CreateSolidBrush(background);
  wc.lpszClassName = className;
  return RegisterClassExW(&wc) != 0;
}

bool Window::CreateTopLevel(const wchar_t* className, const wchar_t* caption, DWORD style, int width,
                            int height) {
  // Centred on the primary screen: 1920 wide with a window of 800 gives x = 560.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  return CreateWindowExW(WS_EX_CONTROLPARENT, className, caption, style, x, y, width, height, nullptr,
                         nullptr, GetModuleHandleW(nullptr), this) != nullptr;
}

bool Window::CreateOwned(HWND owner, const wchar_t* className, const wchar_t* caption, DWORD style, DWORD exStyle,
                         int width, int height) {
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  return CreateWindowExW(exStyle | WS_EX_CONTROLPARENT, className, caption, style, x, y, width, height, owner,
                         nullptr, GetModuleHandleW(nullptr), this) != nullptr;
}

namespace {

// The keys of `dialog` (Tab, Enter, Escape) go to it; everything else as usual.
void Deliver(HWND dialog, MSG& msg) {
  // A true result means the message was already processed, so dispatching it again would handle it
  // twice.
  if (dialog && IsDialogMessageW(dialog, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

void RunModal(HWND owner, HWND dialog, const bool& done, const std::function<bool()>& ends) {
  // An owner that was disabled before, perhaps by an outer modal dialog, must stay disabled
  // afterwards.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  MSG msg;
  // `done` is a reference because handlers run by Deliver change it. Both conditions are looked at
  // only between messages, so a change made elsewhere takes effect once another message arrives.
  while (!done && !(ends && ends())) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    Deliver(dialog, msg);
  }
  // The owner is enabled before the dialog goes, so the activation returns to it.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  // A handler may have destroyed the dialog meanwhile.
  if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
  if (owner) SetForegroundWindow(owner);
}

void HandlePendingMessages(HWND dialog) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Deliver(dialog, msg);
  }
}

int RunMessageLoop(HWND mainWindow, const std::function<void()>& onHelp) {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Tested before Deliver, so the focused control never sees the key. F1 in another top-level
    // window is delivered as usual.
    if (onHelp && IsHelpKey(msg) && mainWindow && (msg.hwnd == mainWindow || IsChild(mainWindow, msg.hwnd))) {
      onHelp();
      continue;
    }
    Deliver(mainWindow, msg);
  }
  return static_cast<int>(msg.wParam);
}

LRESULT Window::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // hwnd_ is set here, before CreateWindowExW returns, so that OnMessage can use it during
  // creation. Messages that come even earlier find no object and get the default handling.
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  try {
    const LRESULT result = self->OnMessage(msg, wParam, lParam);
    // The window's last message. Clearing hwnd_ keeps the destructor from destroying the window
    // again, and it waits until OnMessage has used the handle. The object must therefore still
    // exist when OnMessage returns.
    if (msg == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      self->hwnd_ = nullptr;
    }
    return result;
  } catch (const std::exception& error) {
    ShowErrorBox(hwnd, error.what());
  } catch (...) {
    ShowErrorBox(hwnd, "Unknown error");
  }
  // A message whose handler threw is answered with 0 and gets no default handling.
  return 0;
}

namespace {

bool IsForwarded(UINT msg) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_SETCURSOR:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK PanelProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsForwarded(msg)) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    // A panel that is its own root would send the message to itself without end. Nested panels are
    // skipped, as the message goes straight to the top.
    if (root && root != hwnd) {
      const LRESULT result = SendMessageW(root, msg, wParam, lParam);
      // The root leaves cursors it does not care about to the control.
      if (msg != WM_SETCURSOR || result) return result;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterPanelClass() {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  // Repeated calls end here and create no second brush.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kPanelClass, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &PanelProcedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = CreateSolidBrush(RGB(245, 245, 245));
  wc.lpszClassName = kPanelClass;
  return RegisterClassExW(&wc) != 0;
}

}  // namespace kv::win::ui
