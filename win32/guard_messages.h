// Messages from kv6 to the guard: posted to its top-level window, found by its caption.
#pragma once

#include <windows.h>

namespace kv::win {

inline constexpr wchar_t kGuardWindowCaption[] = L"Kelvane 6 Guard";

// What kv6 tells the guard (both parameters 0).
inline constexpr UINT kGuardMsgEnd = 3024;
inline constexpr UINT kGuardMsgDatabaseChanged = 3025;
inline constexpr UINT kGuardMsgEntriesEdited = 3027;

// Posts message to the guard's window without waiting; false when there is no such window.
bool PostToGuard(UINT message);

}  // namespace kv::win
