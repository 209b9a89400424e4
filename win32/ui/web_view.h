// The system's web browser control in a child window, hosted through COM with
// the smallest in-place site it needs. Only navigation is used.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <ole2.h>

#include <string>

#include "win32/handles.h"

namespace kv::win::ui {

// OLE for this thread (in-place activation needs more than plain COM).
class OleScope {
 public:
  OleScope() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~OleScope() {
    if (initialised_) OleUninitialize();
  }
  OleScope(const OleScope&) = delete;
  OleScope& operator=(const OleScope&) = delete;

 private:
  bool initialised_;
};

class WebView {
 public:
  WebView();
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Creates the control filling `host` (a child window the caller owns and
  // keeps until this object goes). False when the system has no such control.
  bool Create(HWND host);
  // A local file given by its full path, or any address.
  bool Navigate(const std::wstring& location);
  // After the host window changed its size.
  void FitHost();

 private:
  class Site;
  HWND host_ = nullptr;
  ComPtr<Site> site_;
  ComPtr<IOleObject> object_;
  ComPtr<IWebBrowser2> browser_;
};

}  // namespace kv::win::ui
