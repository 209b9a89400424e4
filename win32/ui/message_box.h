// Message boxes of the three programs. Texts are ANSI byte strings from the core.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/ui/prompts.h"

namespace kv::win::ui {

// The standard error box: error icon, OK, caption "Kelvane 6".
void ShowErrorBox(HWND owner, std::string_view text);
// OK and Cancel; true only for OK.
bool Confirm(HWND owner, std::string_view text);
void Inform(HWND owner, std::string_view text);
void Warn(HWND owner, std::string_view text);
// Warning icon, OK and Cancel; true only for OK.
bool WarnOkCancel(HWND owner, std::string_view text);

// The models' questions and messages as message boxes owned by one window.
class MessageBoxPrompts final : public kv::ui::IPrompts {
 public:
  explicit MessageBoxPrompts(HWND owner) : owner_(owner) {}
  bool Confirm(const std::string& text) override { return ui::Confirm(owner_, text); }
  bool WarnOkCancel(const std::string& text) override { return ui::WarnOkCancel(owner_, text); }
  void Inform(const std::string& text) override { ui::Inform(owner_, text); }
  void Warn(const std::string& text) override { ui::Warn(owner_, text); }
  void Error(const std::string& text) override { ShowErrorBox(owner_, text); }

 private:
  HWND owner_;
};

}  // namespace kv::win::ui
