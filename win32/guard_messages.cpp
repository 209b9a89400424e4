#include "win32/guard_messages.h"

namespace kv::win {

bool PostToGuard(UINT message) {
  HWND guard = FindWindowW(nullptr, kGuardWindowCaption);
  if (!guard) return false;
  return PostMessageW(guard, message, 0, 0) != FALSE;
}

}  // namespace kv::win
