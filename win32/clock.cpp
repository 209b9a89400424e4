/*
 * Gives the current UTC time in whole Unix seconds.
 */
#include "win32/clock.h"

#include <windows.h>

namespace kv::win {

int64_t Win32Clock::UnixSeconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // 100-ns ticks since 1601-01-01; 1970 lies 11,644,473,600 seconds later.
  constexpr int64_t kEpochDifference = 11644473600LL;
  // The division drops the fraction: 116444736019999999 ticks are 11644473601 whole seconds, which
  // gives 1.
  return static_cast<int64_t>(ticks / 10000000) - kEpochDifference;
}

}  // namespace kv::win
