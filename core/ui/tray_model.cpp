/*
 * Turns window and icon events into host calls, with iconShown_, minimized_ and the mode settings
 * as the shared state that decides each reaction. On dispatches an event, while AddIcon,
 * RemoveIcon and RestoreFromTray do the steps and update the flags. After Destroyed, On ignores
 * further events.
 */
#include "core/ui/tray_model.h"

#include <algorithm>

namespace kv::ui {

namespace {
constexpr size_t kTipChars = 63;
}

std::string TrayTip(std::string_view hint, std::string_view title) {
  const std::string_view text = hint.empty() ? title : hint;
  // A text of 70 chars gives its first 63; one of 10 passes whole.
  return std::string(text.substr(0, std::min(text.size(), kTipChars)));
}

void TrayModel::SetHint(std::string hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  if (iconShown_) host_.SetTip(TrayTip(hint_, title_));
}

void TrayModel::SetTrayMode(TrayMode mode) {
  if (mode == trayMode_) return;
  trayMode_ = mode;
  if (mode == TrayMode::Always) {
    AddIcon();
  } else if (!minimized_) {
    RemoveIcon();
  }
}

// The host may refuse the icon: iconShown_ then becomes false, and On does not hide the window on
// Minimized.
void TrayModel::AddIcon() { iconShown_ = host_.AddIcon(TrayTip(hint_, title_)); }

void TrayModel::RemoveIcon() {
  if (!iconShown_) return;
  host_.RemoveIcon();
  iconShown_ = false;
}

void TrayModel::RestoreFromTray() {
  // Undoes the hiding done on Minimized; the call is made even when a refused icon meant that the
  // window was never hidden.
  if (hideWhenMinimized_) host_.ShowWindow(true);
  host_.RestoreWindow();
  minimized_ = false;
  if (trayMode_ == TrayMode::OnMinimize) RemoveIcon();
}

void TrayModel::On(TrayEvent event) {
  if (destroyed_) return;
  switch (event) {
    case TrayEvent::Minimized:
      minimized_ = true;
      if (trayMode_ == TrayMode::OnMinimize && !iconShown_) AddIcon();
      // Without an icon a hidden window could never be brought back: it stays
      // minimized on the taskbar instead.
      if (hideWhenMinimized_ && iconShown_) host_.ShowWindow(false);
      break;
    case TrayEvent::SysRestore:
      RestoreFromTray();
      break;
    case TrayEvent::IconClick:
      if (restoreMode_ == RestoreMode::Click) RestoreFromTray();
      break;
    case TrayEvent::IconDblClick:
      if (restoreMode_ == RestoreMode::DblClick) RestoreFromTray();
      break;
    case TrayEvent::IconContextMenu:
      if (hasPopupMenu_) host_.PopupMenu();
      break;
    case TrayEvent::Destroyed:
      RemoveIcon();
      destroyed_ = true;
      break;
    case TrayEvent::TaskbarCreated:
      // The new taskbar knows no icons: add ours again where it was shown.
      if (iconShown_) AddIcon();
      break;
  }
}

}  // namespace kv::ui
