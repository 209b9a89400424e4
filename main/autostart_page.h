// The autostart page: the location group selector, the entry list and the
// buttons beside it. Owns AutostartEntries for the whole run of kv6.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/entry.h"
#include "core/scanner.h"
#include "core/signature_cache.h"
#include "core/signatures.h"
#include "core/ui/autostart_page_model.h"
#include "core/ui/publisher_column.h"
#include "main/main_page.h"
#include "win32/ui/controls.h"
#include "win32/ui/message_box.h"
#include "win32/ui/window_worker.h"

namespace kv {

// Posted to the frame by the verifying worker: its verdicts wait in the page.
constexpr UINT kWmPublisherVerdicts = WM_APP + 23;

class AutostartPage final : public MainPage, private ui::IGuardNotifier {
 public:
  explicit AutostartPage(PageHost& host) : host_(host) {}
  ~AutostartPage() override;

  void CreateControls(HWND panel) override;
  void Layout(int width, int height) override;
  void Refresh(bool force) override;
  bool OnCommand(int id, int code) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;

  // Start steps of the frame that belong to this page.
  void FillGroupSelector();
  void ScanAutostart();
  void BackupStartupFiles();
  bool LoadDatabase(std::string& error);
  bool LoadInactiveList(std::string& error);
  void SelectFirstGroup();

  // A language text for one of the two database pop-up menus.
  void SetMenuText(int id, const std::string& text);

  const AutostartTable& Entries() const { return model_->Entries(); }
  const AutostartPaths& Paths() const { return model_->Paths(); }
  ui::AutostartPageModel& Model() { return *model_; }

  // The worker's verdicts arrived (kWmPublisherVerdicts).
  void VerdictsArrived();
  // Stops the worker and waits for it; before the window or the table goes away.
  void StopVerifying();

 private:
  void SelectASGroupComboChange();
  void ASListClick();
  void ASListCheckChanged(int row, bool checked);
  void ASDelBtnClick();
  void PopUpDatabaseMenu(HMENU menu);
  void RunDatabaseMenuCommand(DatabaseCommand command);
  std::optional<size_t> SelectedRow() const;
  void NotifyGuardDatabaseChanged() override;
  void ASEditBtnClick();
  void ASEditorBtnClick();
  void StartVerifying();
  void HideWindowsOwnClick();
  void RefillKeepingSelection();
  void ShowRowMenu(int row);
  std::optional<size_t> TableIndex(INT_PTR row) const;
  LRESULT DrawRow(NMLVCUSTOMDRAW& draw);

  PageHost& host_;
  std::unique_ptr<win::ui::MessageBoxPrompts> prompts_;  // owned by the frame window
  std::unique_ptr<ui::AutostartPageModel> model_;
  bool filling_ = false;  // check marks set by the page itself, not by the user
  HMENU addMenu_ = nullptr;  // ASPM1
  HMENU delMenu_ = nullptr;  // ASPM2
  win::ui::UniqueImageList entryImages_;

  // The publisher column, filled by one worker run per table.
  ui::PublisherColumn publisher_;
  HideWindowsOwn hideScope_ = HideWindowsOwn::DefaultScope;
  SignatureCache signatureCache_;  // for the life of the process
  // The table's number with its verdicts; declared after what it uses, so it ends first.
  win::ui::WindowWorker<std::pair<uint64_t, std::vector<ui::EntryVerdict>>> verifier_;
};

}  // namespace kv
