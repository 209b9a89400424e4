// Base of every top-level window: the window procedure keeps `this` in
// GWLP_USERDATA from WM_NCCREATE on and forwards each message to OnMessage.
// No exception leaves the window procedure: one catch shows it in the error box.
#pragma once

#include <windows.h>

namespace kv::win::ui {

class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const { return hwnd_; }

 protected:
  // Registers the class once per name (background brush owned by the class).
  static bool RegisterClassOnce(const wchar_t* className, HICON icon, COLORREF background);
  bool CreateTopLevel(const wchar_t* className, const wchar_t* caption, DWORD style, int width,
                      int height);
  virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};

// A child panel: a plain window of its own class that paints its colour and
// hands command, notify, draw and colour messages up to the top-level window,
// so every control's events reach the form whichever panel holds it.
bool RegisterPanelClass();
inline constexpr wchar_t kPanelClass[] = L"KvPanel";

// The manual's key: F1, also with Alt held, which the system sends as
// WM_SYSKEYDOWN.
inline bool IsHelpKey(const MSG& msg) {
  return (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_F1;
}

// Runs the message loop until WM_QUIT; F1 (or Alt+F1) pressed in `mainWindow`
// or any of its descendants goes to `onHelp` instead of the focused control.
template <typename HelpFn>
int RunMessageLoop(HWND mainWindow, HelpFn onHelp) {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsHelpKey(msg) && mainWindow &&
        (msg.hwnd == mainWindow || IsChild(mainWindow, msg.hwnd))) {
      onHelp();
      continue;
    }
    if (mainWindow && IsDialogMessageW(mainWindow, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace kv::win::ui
