// The tray icon component without the system: which events show or hide the
// window, add or remove the notification-area icon and open the menu.
// win32/ui/tray_icon.* performs the calls.
#pragma once

#include <string>
#include <string_view>

namespace kv::ui {

enum class TrayMode { OnMinimize, Always };
enum class RestoreMode { Click, DblClick };

enum class TrayEvent {
  Minimized,        // the window was minimized
  SysRestore,       // the system's restore command
  IconClick,        // left button released on the icon
  IconDblClick,     // left double click on the icon
  IconContextMenu,  // right click (or the menu key) on the icon
  Destroyed,        // the window is being destroyed
  TaskbarCreated,   // the taskbar was (re)created: icons must be added again
};

// What the component does to the system.
class ITrayHost {
 public:
  virtual ~ITrayHost() = default;
  // NIM_ADD then NIM_SETVERSION; false when the notification area refused it.
  virtual bool AddIcon(const std::string& tip) = 0;
  virtual void RemoveIcon() = 0;
  virtual void SetTip(const std::string& tip) = 0;
  virtual void ShowWindow(bool show) = 0;  // SW_SHOW / SW_HIDE
  virtual void RestoreWindow() = 0;        // out of the minimized state
  virtual void PopupMenu() = 0;            // at the cursor, the window made active first
};

// The tip: the hint, or the title when the hint is empty, cut to 63 characters.
std::string TrayTip(std::string_view hint, std::string_view title);

class TrayModel {
 public:
  TrayModel(ITrayHost& host, std::string title) : host_(host), title_(std::move(title)) {}

  void SetHint(std::string hint);
  void SetTrayMode(TrayMode mode);
  void SetRestoreMode(RestoreMode mode) { restoreMode_ = mode; }
  void SetHasPopupMenu(bool has) { hasPopupMenu_ = has; }

  void On(TrayEvent event);

  bool IconShown() const { return iconShown_; }
  bool Minimized() const { return minimized_; }
  TrayMode Mode() const { return trayMode_; }

 private:
  void AddIcon();
  void RemoveIcon();
  void RestoreFromTray();

  ITrayHost& host_;
  std::string title_;
  std::string hint_;
  TrayMode trayMode_ = TrayMode::OnMinimize;
  RestoreMode restoreMode_ = RestoreMode::DblClick;
  bool hideWhenMinimized_ = true;
  bool hasPopupMenu_ = false;
  bool iconShown_ = false;
  bool minimized_ = false;
  bool destroyed_ = false;
};

}  // namespace kv::ui
