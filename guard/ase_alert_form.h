// TASEAlertForm: the autostart alert with its two lists, Accept and Undo.
#pragma once

#include "core/ui/guard_model.h"
#include "guard/alert_window.h"

namespace kv {
class LanguageStrings;
namespace ui {
class IPrompts;
}
}  // namespace kv

namespace kv::guard {

class AseAlertForm final : public AlertWindow {
 public:
  AseAlertForm(ui::AseAlertModel& model, ui::GuardModel& guard, ui::IGuardServices& services,
               const Platform& platform, const LanguageStrings& language)
      : model_(model), guard_(guard), services_(services), platform_(platform), language_(language) {}

  // FormCreate: the texts of lines 151 to 158, the first tab with entries.
  bool Create();

 private:
  void OnCommand(int id, int code) override;
  LRESULT OnNotify(const NMHDR& header) override;
  void FillList();

  ui::AseAlertModel& model_;
  ui::GuardModel& guard_;
  ui::IGuardServices& services_;
  Platform platform_;
  const LanguageStrings& language_;
  HWND tab_ = nullptr;
  HWND list_ = nullptr;
};

}  // namespace kv::guard
