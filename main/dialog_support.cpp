/*
 * Keeps a dialog's controls in a map by ID, creating and placing them in 96-DPI units scaled to
 * the owner's DPI. The dialog base class uses it to answer the colour messages with the white
 * brush and leaves other messages to the window class.
 */
#include "main/dialog_support.h"

namespace kv {

// dpi_ is declared first because both fonts are made from it.
DialogControls::DialogControls(HWND reference)
    : dpi_(win::ui::Dpi::ForWindow(reference)),
      bold_(win::ui::MakeFont(win::ui::FontSpec{L"Arial", 12, true, false, false}, dpi_)),
      normal_(win::ui::MakeFont(win::ui::FontSpec{L"Arial", 12, false, false, false}, dpi_)),
      white_(CreateSolidBrush(RGB(255, 255, 255))) {}

HWND DialogControls::Add(HWND parent, int id, const wchar_t* className, std::string_view text, DWORD style,
                         DWORD exStyle, const win::ui::LogicalRect& rect, bool normalFont) {
  HWND control = win::ui::CreateControl(parent, className, text, style, exStyle, id, rect, dpi_);
  win::ui::SetFont(control, normalFont ? normal_.Get() : bold_.Get());
  // A second control with the same ID replaces the first in the map, and Item then finds the newer
  // one.
  items_[id] = control;
  return control;
}

HWND DialogControls::Item(int id) const {
  const auto found = items_.find(id);
  return found == items_.end() ? nullptr : found->second;
}

void DialogControls::Place(int id, const win::ui::LogicalRect& rect) { win::ui::Place(Item(id), rect, dpi_); }

LRESULT DialogControls::White(HDC dc) const { return win::ui::ControlOnGround(dc, white_.Get()); }

SIZE DialogControls::OuterSize(DWORD style, DWORD exStyle, int clientWidth, int clientHeight) const {
  // The client size is scaled before the frame is added, since AdjustWindowRectEx works in real
  // pixels.
  RECT rect{0, 0, dpi_.Scale(clientWidth), dpi_.Scale(clientHeight)};
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

LRESULT OwnedDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) return controls_.White(reinterpret_cast<HDC>(wParam));
  return Window::OnMessage(msg, wParam, lParam);
}

}  // namespace kv
