// The process page: the running processes and the list of watched programs.
// What it shows and does is in core/ui/process_page_model.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/signature_cache.h"
#include "core/signatures.h"
#include "core/ui/process_page_model.h"
#include "main/main_page.h"
#include "win32/ui/controls.h"
#include "win32/ui/message_box.h"
#include "win32/ui/window_worker.h"

namespace kv {

class ProcessPage final : public MainPage, private ui::IProcessPageView {
 public:
  explicit ProcessPage(PageHost& host) : host_(host) {}
  ~ProcessPage() override;

  void CreateControls(HWND panel) override;
  void Layout(int width, int height) override;
  void Refresh(bool force) override;  // RefreshProcessPage
  bool OnCommand(int id, int code) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;

 private:
  ui::ProcessPageModel& Model();

  void ProcKillBtnClick();
  void ProcInfoBtnClick();
  void SwitchSurvBtnClick();
  void SurvSelectAllChkClick();
  // Dragging a process onto the watched programs.
  static LRESULT CALLBACK ProcListSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR data);
  LRESULT ProcListMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ProcSurvListDragDrop();
  void PublishersReady();

  std::vector<bool> Ticks(int listId) const;

  // IProcessPageView
  void ShowProcesses(const std::vector<ui::ProcessItem>& items, std::optional<size_t> selected) override;
  int SelectedProcess() const override;
  void ShowPublishers(const std::vector<std::string>& texts) override;
  void VerifyInBackground(uint64_t table, std::vector<std::string> files) override;
  void SetProcBoxCaption(const std::string& text) override;
  void ShowSurvEntries(const std::vector<std::string>& entries, const std::vector<bool>& ticks) override;
  void SetSurvBoxCaption(const std::string& text) override;
  void Status(const std::string& text) override;
  void Pause(uint32_t milliseconds) override;
  bool ChooseFiles(std::vector<std::string>& answer) override;
  std::string LastErrorText() override;

  PageHost& host_;
  std::unique_ptr<win::ui::MessageBoxPrompts> prompts_;
  std::unique_ptr<ui::ProcessPageModel> model_;
  win::ui::UniqueImageList iconList_;  // IconList: the icons of the current list only
  SignatureCache signatures_;          // verified program files, for the life of the window
  // The publisher column's worker; declared after what it uses, so it ends first.
  win::ui::WindowWorker<std::pair<uint64_t, std::vector<ui::EntryVerdict>>> verifier_;
  bool survShown_ = false;
  bool dragging_ = false;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace kv
