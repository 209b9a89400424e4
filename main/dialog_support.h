// What kv6's dialogs share: a white ground, Arial 12 pixels (bold unless a
// control asks for the normal face), controls created and placed by ID in
// 96-DPI pixels, the outer size for a wanted client size, and the modal run.
#pragma once

#include <windows.h>

#include <string_view>
#include <unordered_map>

#include "win32/ui/controls.h"
#include "win32/ui/window.h"

namespace kv {

class DialogControls {
 public:
  // The fonts follow the DPI of the window `reference` is on (the owner).
  explicit DialogControls(HWND reference);

  HWND Add(HWND parent, int id, const wchar_t* className, std::string_view text, DWORD style, DWORD exStyle,
           const win::ui::LogicalRect& rect, bool normalFont = false);
  HWND Item(int id) const;
  void Place(int id, const win::ui::LogicalRect& rect);
  const win::ui::Dpi& Scaling() const { return dpi_; }
  // For WM_CTLCOLORSTATIC / WM_CTLCOLORBTN: controls on the white ground.
  LRESULT White(HDC dc) const;
  // Outer width and height of a window of this style whose client area has the logical size.
  SIZE OuterSize(DWORD style, DWORD exStyle, int clientWidth, int clientHeight) const;

 private:
  win::ui::Dpi dpi_;
  win::ui::UniqueGdiObject bold_;
  win::ui::UniqueGdiObject normal_;
  win::ui::UniqueGdiObject white_;
  std::unordered_map<int, HWND> items_;
};

// Base of kv6's owned dialogs: the owner, the controls on the white ground,
// and the modal run until the dialog's own events set done_.
class OwnedDialog : public win::ui::Window {
 protected:
  explicit OwnedDialog(HWND owner) : owner_(owner), controls_(owner) {}

  // Shows the dialog over its owner, which is disabled meanwhile.
  void RunModal() { win::ui::RunModal(owner_, Handle(), done_); }
  // The controls' colours; everything else as the base window does.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  HWND owner_;
  DialogControls controls_;
  bool done_ = false;
};

}  // namespace kv
