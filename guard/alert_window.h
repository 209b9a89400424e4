// Base of the guard's two alerts: a borderless window with a 2-pixel red frame
// around a white client, shown modally by the timer's round.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

#include "win32/ui/controls.h"
#include "win32/ui/window.h"

namespace kv::guard {

class AlertWindow : public win::ui::Window {
 public:
  // Runs until the window closes, or `ending` turns true (the guard ends).
  void RunModal(const std::function<bool()>& ending);

 protected:
  // Client size without the frame, in 96-DPI pixels. The hints come with it.
  bool CreateAlert(const wchar_t* className, const wchar_t* caption, int width, int height);
  HWND AddControl(const wchar_t* className, std::string_view text, DWORD style, DWORD exStyle, int id,
                  const win::ui::LogicalRect& rect, HGDIOBJ font);
  // The grey title across the top.
  HWND AddTitle(int id, std::string_view text);
  // Ends the modal run and destroys the window.
  void Finish();
  // Whether the window may close through the system (Alt+F4).
  virtual bool CanCloseBySystem() { return false; }
  virtual void OnCommand(int id, int code) = 0;
  virtual LRESULT OnNotify(const NMHDR& header) {
    (void)header;
    return 0;
  }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  win::ui::Dpi dpi_;
  win::ui::UniqueGdiObject titleFont_;
  win::ui::UniqueGdiObject boldFont_;
  win::ui::UniqueGdiObject normalFont_;
  win::ui::Hints hints_;

 private:
  win::ui::UniqueGdiObject white_;
  win::ui::UniqueGdiObject red_;  // the frame
  bool done_ = false;
};

}  // namespace kv::guard
