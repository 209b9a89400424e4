// The pages of kv6's main window. The frame (main_form.cpp) owns the window,
// the tab control and the start sequence; each page creates its own controls
// inside its panel, places them and handles their events, forwarding to its
// model in core/ui/.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kv {

struct Platform;
class LanguageStrings;
class GuardControl;
namespace win::ui {
class Dpi;
}

// What the frame offers its pages.
class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual HWND Frame() const = 0;
  // Creates a control registered under its ID, so Item() and the fonts find it.
  virtual HWND Add(HWND parent, int id, const wchar_t* className, std::string_view text, DWORD style,
                   DWORD exStyle = 0) = 0;
  virtual HWND Item(int id) const = 0;
  // Places a control in 96-DPI logical pixels of its parent.
  virtual void PlaceIn(int id, int left, int top, int width, int height) = 0;
  virtual const win::ui::Dpi& Scaling() const = 0;
  virtual const kv::Platform& PlatformBundle() const = 0;
  virtual const LanguageStrings& Language() const = 0;
  virtual const std::string& AppPath() const = 0;
  // The status line under the pages.
  virtual void Status(std::string_view text) = 0;
  // The application's error box.
  virtual void ShowError(const std::string& text) = 0;
  // kv6's control of the guard; nullptr until the window's creation has ended.
  virtual GuardControl* Guard() = 0;
};

class MainPage {
 public:
  virtual ~MainPage() = default;
  // Creates the page's controls inside `panel` (already registered with the host).
  virtual void CreateControls(HWND panel) = 0;
  // The page's panel has this client size in 96-DPI logical pixels.
  virtual void Layout(int width, int height) = 0;
  // The tab switched to this page, or its refresh button was pressed (force).
  virtual void Refresh(bool force) = 0;
  // True when the page handled the command or notification.
  virtual bool OnCommand(int id, int code) {
    (void)id;
    (void)code;
    return false;
  }
  virtual bool OnNotify(const NMHDR& header, LRESULT& result) {
    (void)header;
    (void)result;
    return false;
  }
};

}  // namespace kv
