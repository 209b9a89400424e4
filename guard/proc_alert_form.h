// TProcAlertForm: watched programs that do not run; ticked ones can be dropped
// from the watch list.
#pragma once

#include "core/ui/guard_model.h"
#include "guard/alert_window.h"

namespace kv {
class LanguageStrings;
}

namespace kv::guard {

class ProcAlertForm final : public AlertWindow {
 public:
  ProcAlertForm(ui::ProcAlertModel& model, ui::GuardModel& guard, const Platform& platform,
                const LanguageStrings& language)
      : model_(model), guard_(guard), platform_(platform), language_(language) {}

  // FormCreate: the lines of ProcList, the texts of lines 159 to 164.
  bool Create();

 private:
  void OnCommand(int id, int code) override;
  // Alt+F4 closes without removing anything.
  bool CanCloseBySystem() override { return true; }

  ui::ProcAlertModel& model_;
  ui::GuardModel& guard_;
  Platform platform_;
  const LanguageStrings& language_;
  HWND list_ = nullptr;
  HWND removeChk_ = nullptr;
};

}  // namespace kv::guard
