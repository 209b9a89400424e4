#include "win32/guard_messages.h"

#include <windows.h>

#include "win32/program_watch.h"

namespace kv::win {

bool PostToGuard(unsigned message) {
  HWND guard = FindWindowW(nullptr, L"Kelvane 6 Guard");
  return guard && PostMessageW(guard, message, 0, 0);
}

bool Win32GuardLink::IsGuardRunning() { return IsAnyProgramRunning({appPath_ + "kvguard.exe"}); }

void Win32GuardLink::StopGuard() { PostToGuard(kGuardStop); }

}  // namespace kv::win
