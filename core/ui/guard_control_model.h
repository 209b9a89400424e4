// kv6's control of the guard: the toggle button with its label, the timer that
// notices a guard that ended, and the messages kv6 posts to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/guard_protocol.h"
#include "core/language_lines.h"
#include "core/platform.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

class IPrompts;

inline constexpr uint32_t kGuardTimerMs = 10000;
inline constexpr uint32_t kGuardStartWaitMs = 500;

class IGuardControlHost {
 public:
  virtual ~IGuardControlHost() = default;
  // The running processes (IProcesses::Snapshot); false when there is no snapshot.
  virtual bool ReadProcesses(std::vector<ProcessRecord>& records) = 0;
  // Posts to the window captioned "Kelvane 6 Guard"; false when there is none.
  virtual bool PostToGuard(uint32_t message) = 0;
  virtual void RunFile(const std::string& path) = 0;
  // Blocks the user-interface thread.
  virtual void Wait(uint32_t milliseconds) = 0;
  virtual void SetButtonDown(bool down) = 0;
  virtual void SetLabel(const std::string& text) = 0;
};

class GuardControlModel {
 public:
  GuardControlModel(IGuardControlHost& host, IPrompts& prompts, const LanguageStrings& language,
                    std::string appPath)
      : host_(host), prompts_(prompts), language_(language), appPath_(std::move(appPath)) {}

  // A process runs AppPath + "kvguard.exe" (ProgramRuns). A failing
  // enumeration counts as not running.
  bool IsGuardRunning();
  // Button down and line 72 while the guard runs, else up and line 73.
  void UpdateGuardState();
  // The toggle was pressed: stop a running guard, start one that does not run.
  void ButtonClick();
  // Every 10 seconds: a guard believed running that has ended shows as stopped.
  void TimerTick();
  // After a change of the entry database: 3025, only while the guard runs.
  void DatabaseChanged();
  // After an entry was edited: 3027, so the guard takes the edit as known.
  void EntryEdited();

  bool ButtonDown() const { return buttonDown_; }

 private:
  void SetButton(bool down);

  IGuardControlHost& host_;
  IPrompts& prompts_;
  const LanguageStrings& language_;
  std::string appPath_;
  bool buttonDown_ = false;
};

}  // namespace kv::ui
