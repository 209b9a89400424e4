// The process page: the running processes and the list of watched programs.
#pragma once

#include <windows.h>

#include "main/main_page.h"

namespace kv {

class ProcessPage final : public MainPage {
 public:
  explicit ProcessPage(PageHost& host) : host_(host) {}

  void CreateControls(HWND panel) override;
  void Layout(int width, int height) override;
  void Refresh(bool force) override;

 private:
  PageHost& host_;
};

}  // namespace kv
