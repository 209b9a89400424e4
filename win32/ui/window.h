// Base of every top-level window: the window procedure keeps `this` in
// GWLP_USERDATA from WM_NCCREATE on and forwards each message to OnMessage.
// No exception leaves the window procedure: one catch shows it in the error box.
#pragma once

#include <windows.h>

#include <functional>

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
  // A window owned by `owner` (a dialog), centred on the screen; sizes are the outer ones.
  bool CreateOwned(HWND owner, const wchar_t* className, const wchar_t* caption, DWORD style, DWORD exStyle,
                   int width, int height);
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

// Shows `dialog` modally over `owner` (none: nothing to disable) and handles
// messages until `done` turns true (set by the dialog's own events) or `ends`,
// asked before each message, answers true (the program is told to end while
// the dialog is open). A WM_QUIT met meanwhile ends the loop and is posted
// again, so the outer loop ends too. The dialog is hidden, not destroyed.
void RunModal(HWND owner, HWND dialog, const bool& done, const std::function<bool()>& ends = {});

// Handles the messages waiting now, for `dialog`'s keys as in RunModal, and
// returns: a long step on the window's thread keeps it drawn and answering. A
// WM_QUIT stops it and is posted again for the loop around.
void HandlePendingMessages(HWND dialog);

// The manual's key: F1, also with Alt held, which the system sends as
// WM_SYSKEYDOWN.
inline bool IsHelpKey(const MSG& msg) {
  return (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_F1;
}

// Runs the program's message loop until WM_QUIT and returns its code. With
// `onHelp`, F1 (or Alt+F1) pressed in `mainWindow` or any of its descendants
// goes there instead of the focused control.
int RunMessageLoop(HWND mainWindow, const std::function<void()>& onHelp = {});

}  // namespace kv::win::ui
