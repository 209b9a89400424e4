// The system's case-insensitive comparison of ANSI texts, as sorted list boxes
// and the system's "compare text without case" use it.
#pragma once

#include <string_view>

namespace kv::win {

// < 0, 0 or > 0. Letters compare without case, accented ones included.
int CompareTextNoCase(std::string_view a, std::string_view b);

}  // namespace kv::win
