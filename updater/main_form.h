// update.exe's window: two progress bars, two labels and a status bar; the
// work itself is UpdaterModel's.
#pragma once

#include <windows.h>

#include "core/ui/updater_model.h"
#include "win32/ui/controls.h"
#include "win32/ui/window.h"

namespace kv::updater {

class MainForm final : public win::ui::Window, private ui::IUpdaterView {
 public:
  explicit MainForm(ui::UpdaterModel& model) : model_(model) {}

  // FormCreate: false when the program is to end (no language file, Cancel).
  bool Create();
  // Shows the window and runs until it closes.
  int ShowModal();

 private:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // TimerTimer: the whole update, once the window shows.
  void RunUpdate();

  // IUpdaterView
  void SetFileLabel(const std::string& text) override;
  void SetFullLabel(const std::string& text) override;
  void SetStatus(int panel, const std::string& text) override;
  void SetSingleProgress(int percent) override;
  void SetFullRange(int maximum) override;
  void StepFull() override;
  void PumpMessages() override;

  ui::UpdaterModel& model_;
  win::ui::Dpi dpi_;
  win::ui::UniqueGdiObject boldFont_;
  win::ui::UniqueGdiObject normalFont_;
  HWND waitLbl_ = nullptr;
  HWND fileLbl_ = nullptr;
  HWND singleProgBar_ = nullptr;
  HWND label3_ = nullptr;
  HWND fullProgBar_ = nullptr;
  HWND sBar_ = nullptr;
  bool running_ = false;
  bool done_ = false;
};

}  // namespace kv::updater
