/*
 * Gives the guard model its access to Windows: processes, messages to the guard, files, waiting,
 * the button and the label. The public calls go into the model, which acts by calling back into
 * these overrides.
 */
#include "main/guard_control.h"

#include "win32/guard_messages.h"
#include "win32/ui/controls.h"

namespace kv {

GuardControl::GuardControl(const Platform& platform, HWND button, HWND label, ui::IPrompts& prompts,
                           const LanguageStrings& language, const std::string& appPath)
    : platform_(platform), button_(button), label_(label), model_(*this, prompts, language, appPath) {}

bool GuardControl::ReadProcesses(std::vector<ProcessRecord>& records) {
  return platform_.processes.Snapshot(records);
}

bool GuardControl::PostToGuard(uint32_t message) { return win::PostToGuard(message); }

void GuardControl::RunFile(const std::string& path) { platform_.shell.Open(path); }

// Sleep blocks the calling thread, so the window handles no messages during the wait.
void GuardControl::Wait(uint32_t milliseconds) { Sleep(milliseconds); }

void GuardControl::SetButtonDown(bool down) { win::ui::SetChecked(button_, down); }

void GuardControl::SetLabel(const std::string& text) {
  win::ui::SetText(label_, text);
  // The label is transparent: the panel behind it must repaint.
  RECT rc;
  GetWindowRect(label_, &rc);
  // GetWindowRect gives screen coordinates, but InvalidateRect expects those of the parent's
  // client area.
  MapWindowPoints(nullptr, GetParent(label_), reinterpret_cast<POINT*>(&rc), 2);
  InvalidateRect(GetParent(label_), &rc, TRUE);
}

}  // namespace kv
