#include "win32/guard_messages.h"

#include "win32/program_watch.h"
#include "win32/strconv.h"

namespace kv::win {

bool PostToGuard(UINT message) {
  HWND guard = FindWindowW(nullptr, Widen(kGuardCaption).c_str());
  if (!guard) return false;
  return PostMessageW(guard, message, 0, 0) != FALSE;
}

bool Win32GuardLink::IsGuardRunning() {
  // Not knowing counts as running: asking a guard that is not there to stop harms nothing.
  bool running = true;
  IsAnyProgramRunning({appPath_ + kGuardFile}, running);
  return running;
}

void Win32GuardLink::StopGuard() { PostToGuard(kMsgStopGuard); }

}  // namespace kv::win
