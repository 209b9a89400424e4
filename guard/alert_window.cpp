/*
 * Builds the bare window that the two alerts fill: frame, fonts, colours and the modal run. A
 * derived Create calls CreateAlert first, because AddControl needs the window handle, the DPI and
 * the fonts made there. While RunModal runs, OnMessage hands clicks and notifications to the
 * derived class, which calls Finish to set done_. The window is destroyed after the modal loop has
 * returned.
 */
#include "guard/alert_window.h"

namespace kv::guard {

namespace {
constexpr int kFrame = 2;
}

bool AlertWindow::CreateAlert(const wchar_t* className, const wchar_t* caption, int width, int height) {
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  // The class background is the red frame; WM_CTLCOLOR* and WM_PAINT give the white.
  if (!RegisterClassOnce(className, icon, RGB(255, 0, 0))) return false;
  dpi_ = win::ui::Dpi::ForWindow(nullptr);
  white_ = win::ui::UniqueGdiObject(CreateSolidBrush(RGB(255, 255, 255)));
  red_ = win::ui::UniqueGdiObject(CreateSolidBrush(RGB(255, 0, 0)));
  titleFont_ = win::ui::MakeFont({L"Arial", 16, true, false, false}, dpi_);
  boldFont_ = win::ui::MakeFont({L"Arial", 12, true, false, false}, dpi_);
  normalFont_ = win::ui::MakeFont({L"Arial", 12, false, false, false}, dpi_);
  // The frame is added after scaling, so it stays 2 pixels wide at every DPI. A width of 622 at 96
  // DPI gives 622 + 2 * 2 = 626.
  const int w = dpi_.Scale(width) + 2 * kFrame;
  const int h = dpi_.Scale(height) + 2 * kFrame;
  if (!CreateTopLevel(className, caption, WS_POPUP | WS_CLIPCHILDREN, w, h)) return false;
  // Topmost: an alert must not hide behind other windows.
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  hints_.Create(Handle());
  return true;
}

HWND AlertWindow::AddControl(const wchar_t* className, std::string_view text, DWORD style, DWORD exStyle,
                             int id, const win::ui::LogicalRect& rect, HGDIOBJ font) {
  win::ui::LogicalRect shifted = rect;
  // Controls are placed inside the frame.
  HWND control = win::ui::CreateControl(Handle(), className, text, style | WS_VISIBLE, exStyle, id, shifted, dpi_);
  if (control) {
    // CreateControl got the place without the frame, so the control is moved here: left 10 at 96
    // DPI becomes 12. SWP_NOSIZE makes the two zeros count for nothing.
    SetWindowPos(control, nullptr, dpi_.Scale(rect.left) + kFrame, dpi_.Scale(rect.top) + kFrame, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    win::ui::SetFont(control, font);
  }
  return control;
}

HWND AlertWindow::AddTitle(int id, std::string_view text) {
  return AddControl(L"Static", text, SS_NOPREFIX, 0, id, win::ui::LogicalRect{10, 8, 600, 20}, titleFont_.Get());
}

void AlertWindow::RunModal(const std::function<bool()>& ending) {
  win::ui::RunModal(nullptr, Handle(), done_, ending);
  if (Handle()) DestroyWindow(Handle());
}

void AlertWindow::Finish() { done_ = true; }

LRESULT AlertWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      RECT rc;
      GetClientRect(Handle(), &rc);
      FillRect(dc, &rc, static_cast<HBRUSH>(red_.Get()));
      InflateRect(&rc, -kFrame, -kFrame);
      FillRect(dc, &rc, static_cast<HBRUSH>(white_.Get()));
      EndPaint(Handle(), &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, so the red class brush does not flash over the whole
      // client before WM_PAINT.
      return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // 3201 % 100 is 1, so that label turns grey; 3202 % 100 is 2 and keeps its colour.
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) % 100 == 1) SetTextColor(dc, RGB(128, 128, 128));  // the titles
      return win::ui::ControlOnGround(dc, white_.Get());
    }
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_CLOSE:
      // Returning 0 without the base call keeps the default handling from destroying the window
      // under the modal loop.
      if (CanCloseBySystem()) Finish();
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wParam itself, so they are masked off before the
      // compare.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        if (CanCloseBySystem()) Finish();
        return 0;
      }
      break;
    default:
      break;
  }
  return Window::OnMessage(msg, wParam, lParam);
}

}  // namespace kv::guard
