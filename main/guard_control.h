// kv6's guard button, its label and KVGuardTimer, forwarding to
// core/ui/guard_control_model.h; and the messages other parts of kv6 post.
#pragma once

#include <windows.h>

#include <string>

#include "core/platform.h"
#include "core/ui/guard_control_model.h"

namespace kv {

class LanguageStrings;
namespace ui {
class IPrompts;
}

class GuardControl final : private ui::IGuardControlHost {
 public:
  GuardControl(const Platform& platform, HWND button, HWND label, ui::IPrompts& prompts,
               const LanguageStrings& language, const std::string& appPath);

  // KVGuardBtnClick, KVGuardTimerTimer, UpdateGuardState.
  void ButtonClick() { model_.ButtonClick(); }
  void TimerTick() { model_.TimerTick(); }
  void UpdateGuardState() { model_.UpdateGuardState(); }
  bool IsGuardRunning() { return model_.IsGuardRunning(); }
  // After a database command (3025 to a running guard) and after an edit (3027).
  void DatabaseChanged() { model_.DatabaseChanged(); }
  void EntryEdited() { model_.EntryEdited(); }

 private:
  bool ReadProcesses(std::vector<ProcessRecord>& records) override;
  bool PostToGuard(uint32_t message) override;
  void RunFile(const std::string& path) override;
  void Wait(uint32_t milliseconds) override;
  void SetButtonDown(bool down) override;
  void SetLabel(const std::string& text) override;

  Platform platform_;
  HWND button_;
  HWND label_;
  ui::GuardControlModel model_;
};

}  // namespace kv
