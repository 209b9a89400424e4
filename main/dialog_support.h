// What kv6's dialogs share: a white ground, Arial 12 pixels (bold unless a
// control asks for the normal face), controls created and placed by ID in
// 96-DPI pixels, and the outer size for a wanted client size.
#pragma once

#include <windows.h>

#include <string_view>
#include <unordered_map>

#include "win32/ui/controls.h"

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

}  // namespace kv
