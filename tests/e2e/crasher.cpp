// Ends in an unhandled access violation: shows that a crash in the test
// prefix ends the program at once instead of waiting in a debugger.
#include <windows.h>

int wmain() {
  RaiseException(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), 0, 0, nullptr);
  return 0;
}
