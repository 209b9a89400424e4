/*
 * Compares two ANSI texts without case by widening both first.
 */
#include "win32/collation.h"

#include <windows.h>

#include "win32/strconv.h"

namespace kv::win {

int CompareTextNoCase(std::string_view a, std::string_view b) {
  const std::wstring wa = Widen(a);
  const std::wstring wb = Widen(b);
  // The user's locale decides the order, so two texts may sort differently for another user.
  const int result = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.data(), static_cast<int>(wa.size()),
                                    wb.data(), static_cast<int>(wb.size()));
  // CSTR_LESS_THAN 1, CSTR_EQUAL 2, CSTR_GREATER_THAN 3; 0 only for bad arguments.
  return result == 0 ? 0 : result - CSTR_EQUAL;
}

}  // namespace kv::win
