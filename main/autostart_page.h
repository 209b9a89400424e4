// The autostart page: the location group selector, the entry list and the
// buttons beside it. Owns AutostartEntries for the whole run of kv6.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/entry.h"
#include "core/scanner.h"
#include "main/main_page.h"
#include "win32/ui/controls.h"

namespace kv {

class AutostartPage final : public MainPage {
 public:
  explicit AutostartPage(PageHost& host) : host_(host) {}
  ~AutostartPage() override;

  void CreateControls(HWND panel) override;
  void Layout(int width, int height) override;
  void Refresh(bool force) override;
  bool OnCommand(int id, int code) override;

  // Start steps of the frame that belong to this page.
  void FillGroupSelector();
  void ScanAutostart();
  void BackupStartupFiles();
  void LoadDatabase();
  void LoadInactiveList();
  void SelectFirstGroup();

  // A language text for one of the two database pop-up menus.
  void SetMenuText(int id, const std::string& text);

  const AutostartTable& Entries() const { return entries_; }
  const AutostartPaths& Paths() const { return paths_; }

 private:
  void SelectASGroupComboChange();

  PageHost& host_;
  AutostartPaths paths_;
  AutostartTable entries_;
  std::vector<size_t> listRowMap_;
  HMENU addMenu_ = nullptr;  // ASPM1
  HMENU delMenu_ = nullptr;  // ASPM2
  win::ui::UniqueImageList entryImages_;
};

}  // namespace kv
