// The information page: version, the maker's links and the system figures.
#pragma once

#include <windows.h>

#include "main/main_page.h"

namespace kv {

class InfoPage final : public MainPage {
 public:
  // banner: the frame's banner bitmap, shown again at the top of the page.
  InfoPage(PageHost& host, HBITMAP banner) : host_(host), banner_(banner) {}

  void CreateControls(HWND panel) override;
  void Layout(int width, int height) override;
  void Refresh(bool force) override;
  bool OnCommand(int id, int code) override;

 private:
  PageHost& host_;
  HBITMAP banner_;
};

}  // namespace kv
