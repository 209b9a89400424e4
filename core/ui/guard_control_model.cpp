/*
 * Starts and stops the guard and keeps a toggle button and its label in step with it. The process
 * list decides whether the guard runs; buttonDown_ only remembers what the button last showed.
 */
#include "core/ui/guard_control_model.h"

#include "core/language.h"
#include "core/process_table.h"
#include "core/ui/prompts.h"

namespace kv::ui {

bool GuardControlModel::IsGuardRunning() {
  std::vector<ProcessRecord> records;
  if (!host_.ReadProcesses(records)) return false;
  return ProgramRuns(appPath_ + kGuardFile, records);
}

void GuardControlModel::SetButton(bool down) {
  buttonDown_ = down;
  host_.SetButtonDown(down);
}

void GuardControlModel::UpdateGuardState() {
  const bool running = IsGuardRunning();
  SetButton(running);
  host_.SetLabel(language_.At(running ? kLineGuardRuns : kLineGuardStopped));
}

void GuardControlModel::ButtonClick() {
  if (IsGuardRunning()) {
    // The process exists but no window took the message, so the guard still runs and the button
    // goes back down.
    if (!host_.PostToGuard(kMsgStopGuard)) {
      SetButton(true);
      prompts_.Inform(language_.At(kLineGuardNoWindow));
      return;
    }
  } else {
    host_.RunFile(appPath_ + kGuardFile);
    host_.Wait(kGuardStartWaitMs);
    if (!IsGuardRunning()) {
      SetButton(false);
      prompts_.Inform(language_.At(kLineGuardDidNotStart));
      return;
    }
  }
  // A posted message returns before the guard has acted on it, so the state is read after a pause.
  host_.Wait(kGuardStartWaitMs);
  UpdateGuardState();
}

void GuardControlModel::TimerTick() {
  // With the button up no processes are read, so a guard started elsewhere is not noticed here.
  if (buttonDown_ && !IsGuardRunning()) UpdateGuardState();
}

void GuardControlModel::DatabaseChanged() {
  if (IsGuardRunning()) host_.PostToGuard(kMsgDatabaseChanged);
}

void GuardControlModel::EntryEdited() { host_.PostToGuard(kMsgEntriesEdited); }

}  // namespace kv::ui
