#include "win32/guard_messages.h"

#include <windows.h>

namespace kv::win {

bool PostToGuard(uint32_t message) {
  HWND guard = FindWindowW(nullptr, L"Kelvane 6 Guard");
  if (!guard) return false;
  PostMessageW(guard, message, 0, 0);
  return true;
}

}  // namespace kv::win
