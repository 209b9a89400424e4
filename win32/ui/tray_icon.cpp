/*
 * Translates the owner's window messages and the shell's icon messages into TrayEvent values for
 * model_, which acts through the private ITrayHost overrides. Those overrides make the shell and
 * window calls, and all of the shell calls start from the structure built by Data. The owner must
 * forward its messages to HandleMessage, or the model learns nothing of clicks, minimizing or a
 * new taskbar.
 */
#include "win32/ui/tray_icon.h"

#include <shellapi.h>

#include "win32/strconv.h"

namespace kv::win::ui {

namespace {
constexpr UINT kIconId = 1;
}

// model_ is declared last, so the members the overrides use are set before it receives *this.
TrayIcon::TrayIcon(HWND owner, HICON icon, const std::string& title)
    : owner_(owner),
      icon_(icon),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")),
      model_(*this, title) {}

// Sent while model_ and the overrides are still alive; after a WM_DESTROY the model gets this
// event a second time.
TrayIcon::~TrayIcon() { model_.On(kv::ui::TrayEvent::Destroyed); }

void TrayIcon::SetPopupMenu(HMENU menu) {
  menu_ = menu;
  model_.SetHasPopupMenu(menu != nullptr);
}

NOTIFYICONDATAW TrayIcon::Data(UINT flags, const std::string& tip) const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = owner_;
  data.uID = kIconId;
  data.uFlags = flags;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_;
  const std::wstring wide = Widen(tip);
  // Cuts a long tip to the 127 characters that fit beside the terminator.
  lstrcpynW(data.szTip, wide.c_str(), ARRAYSIZE(data.szTip));
  return data;
}

bool TrayIcon::AddIcon(const std::string& tip) {
  NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP, tip);
  if (!Shell_NotifyIconW(NIM_ADD, &data)) {
    // Already there (a second add after a restore that bypassed us) counts as shown.
    NOTIFYICONDATAW modify = Data(NIF_TIP, tip);
    if (!Shell_NotifyIconW(NIM_MODIFY, &modify)) return false;
  }
  // Version 4: clicks arrive in LOWORD(lParam), a right click as WM_CONTEXTMENU.
  data.uVersion = NOTIFYICON_VERSION_4;
  // The version belongs to the icon, not to the program, so it is set again after each add.
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

void TrayIcon::RemoveIcon() {
  NOTIFYICONDATAW data = Data(0, {});
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void TrayIcon::SetTip(const std::string& tip) {
  NOTIFYICONDATAW data = Data(NIF_TIP, tip);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::ShowWindow(bool show) { ::ShowWindow(owner_, show ? SW_SHOW : SW_HIDE); }

void TrayIcon::RestoreWindow() {
  ::ShowWindow(owner_, SW_RESTORE);
  SetForegroundWindow(owner_);
}

void TrayIcon::PopupMenu() {
  if (!menu_) return;
  POINT at{};
  GetCursorPos(&at);
  // Without the window in front the menu would not close on a click elsewhere.
  SetForegroundWindow(owner_);
  // The chosen item arrives at the owner as WM_COMMAND. The empty message posted afterwards makes
  // the menu close properly when it is opened again.
  TrackPopupMenu(menu_, TPM_RIGHTBUTTON, at.x, at.y, 0, owner_, nullptr);
  PostMessageW(owner_, WM_NULL, 0, 0);
}

void TrayIcon::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  using kv::ui::TrayEvent;
  // The number is known only at run time, so it cannot be a case label. Zero means the
  // registration failed and would otherwise match WM_NULL, which PopupMenu posts.
  if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
    model_.On(TrayEvent::TaskbarCreated);
    return;
  }
  switch (msg) {
    case WM_DESTROY:
      model_.On(TrayEvent::Destroyed);
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) model_.On(TrayEvent::Minimized);
      break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits itself: 0xF122 masked gives 0xF120, SC_RESTORE.
      if ((wParam & 0xFFF0) == SC_RESTORE) model_.On(TrayEvent::SysRestore);
      break;
    case kCallbackMessage:
      switch (LOWORD(lParam)) {
        case WM_LBUTTONUP:
          model_.On(TrayEvent::IconClick);
          break;
        case WM_LBUTTONDBLCLK:
          model_.On(TrayEvent::IconDblClick);
          break;
        case WM_CONTEXTMENU:
          model_.On(TrayEvent::IconContextMenu);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

}  // namespace kv::win::ui
