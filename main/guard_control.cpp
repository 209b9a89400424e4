#include "main/guard_control.h"

#include "core/surveillance.h"
#include "core/ui/guard_services.h"
#include "win32/guard_messages.h"
#include "win32/ui/controls.h"

namespace kv {

GuardControl::GuardControl(const Platform& platform, HWND button, HWND label, ui::IPrompts& prompts,
                           const LanguageStrings& language, const std::string& appPath)
    : platform_(platform), button_(button), label_(label), model_(*this, prompts, language, appPath) {}

bool GuardControl::ReadProcessNames(std::vector<std::string>& names) {
  return ui::ReadProcessNames(platform_.processes, names);
}

bool GuardControl::PostToGuard(uint32_t message) { return win::PostToGuard(message); }

void GuardControl::RunFile(const std::string& path) { platform_.shell.RunFile(path); }

void GuardControl::Wait(uint32_t milliseconds) { Sleep(milliseconds); }

void GuardControl::SetButtonDown(bool down) { win::ui::SetChecked(button_, down); }

void GuardControl::SetLabel(const std::string& text) {
  win::ui::SetText(label_, text);
  // The label is transparent: the panel behind it must repaint.
  RECT rc;
  GetWindowRect(label_, &rc);
  MapWindowPoints(nullptr, GetParent(label_), reinterpret_cast<POINT*>(&rc), 2);
  InvalidateRect(GetParent(label_), &rc, TRUE);
}

bool IsGuardRunning(const Platform& platform, const std::string& appPath) {
  std::vector<std::string> names;
  if (!ui::ReadProcessNames(platform.processes, names)) return false;
  return ProgramRuns(appPath + kGuardFile, names);
}

}  // namespace kv
