// The notification-area icon of a window (the guard's TDCMinTray): the owner
// forwards its messages to HandleMessage; core/ui/tray_model.h decides.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "core/ui/tray_model.h"

namespace kv::win::ui {

class TrayIcon final : private kv::ui::ITrayHost {
 public:
  // The icon's callback message.
  static constexpr UINT kCallbackMessage = WM_USER + 1;

  TrayIcon(HWND owner, HICON icon, const std::string& title);
  ~TrayIcon() override;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  kv::ui::TrayModel& Model() { return model_; }
  // The menu shown on a right click (owned by the caller); nullptr for none.
  void SetPopupMenu(HMENU menu);

  // Sees every message of the owner before its own handling; never consumes one.
  void HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  bool AddIcon(const std::string& tip) override;
  void RemoveIcon() override;
  void SetTip(const std::string& tip) override;
  void ShowWindow(bool show) override;
  void RestoreWindow() override;
  void PopupMenu() override;

  NOTIFYICONDATAW Data(UINT flags, const std::string& tip) const;

  HWND owner_;
  HICON icon_;
  HMENU menu_ = nullptr;
  UINT taskbarCreated_;
  kv::ui::TrayModel model_;
};

}  // namespace kv::win::ui
