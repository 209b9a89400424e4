// TMainForm of kvguard: the small settings window, the tray icon and menu, the
// surveillance timer and the messages from kv6. What they do is in
// core/ui/guard_model.h.
#pragma once

#include <windows.h>

#include <memory>

#include "core/language.h"
#include "core/platform.h"
#include "core/ui/guard_model.h"
#include "core/ui/guard_services.h"
#include "win32/change_watch.h"
#include "win32/ui/message_box.h"
#include "win32/ui/controls.h"
#include "win32/ui/tray_icon.h"
#include "win32/ui/window.h"

namespace kv::guard {

class GuardForm final : public win::ui::Window, private ui::IGuardView, private ui::IGuardStartSteps {
 public:
  GuardForm(const Platform& platform, std::string programPath);
  ~GuardForm() override;

  // Builds the window and runs the start. False when the program must end.
  bool Create();

 private:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void CreateControls();
  void OnCommand(int id, int code);
  void OnControlMessage(UINT msg);
  // SurvTimerTimer: a round of both checks, on the timer or once signals settled.
  void RunRound();
  void OnChangeSignal(WPARAM watch);
  // Marks the guard as ending and closes the window once no round runs.
  void Quit();

  // IGuardView
  bool SurvAutostartOn() override;
  bool SurvProcessesOn() override;
  void SetTimer(bool on) override;
  void ShowAutostartAlert(ui::AseAlertModel& alert) override;
  void ShowProcessAlert(ui::ProcAlertModel& alert) override;
  bool Ending() override { return mayClose_; }
  // IGuardStartSteps
  void ShowSettings(const ui::GuardSettings& settings) override;
  bool LanguageFileExists() override;
  void ReportMissingLanguageFile() override;
  void LoadLanguage() override;
  void ApplyLanguage() override;
  void StartTimer() override { SetTimer(true); }
  void ShowError(const std::string& text) override;

  HWND Item(int id) const { return GetDlgItem(Handle(), id); }

  Platform platform_;
  LanguageStrings language_;
  ui::GuardServices services_;
  ui::GuardModel model_;
  std::unique_ptr<win::ui::MessageBoxPrompts> prompts_;
  bool ready_ = false;
  bool mayClose_ = false;
  bool inRound_ = false;
  win::ui::Dpi dpi_;
  win::ui::Hints hints_;
  win::ui::UniqueGdiObject white_;
  win::ui::UniqueGdiObject titleFont_;
  win::ui::UniqueGdiObject boldFont_;
  win::ui::UniqueGdiObject boldItalicFont_;
  win::ui::UniqueGdiObject linkFont_;
  HMENU menu_ = nullptr;
  std::unique_ptr<win::ui::TrayIcon> tray_;
  std::unique_ptr<win::ChangeWatch> changes_;
};

}  // namespace kv::guard
