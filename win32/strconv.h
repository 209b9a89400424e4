// Conversions between the core's ANSI byte strings and UTF-16, at the Win32 edge only.
#pragma once

#include <string>
#include <string_view>

namespace kv::win {

// ANSI code page (CP_ACP) to UTF-16 and back. Characters the code page cannot
// hold become the system's default character ('?'), never a look-alike
// ("Łukasz" gives "?ukasz"); win32/real_names.h finds the object behind such a name.
std::wstring Widen(std::string_view ansi);
std::string Narrow(std::wstring_view wide);

// UTF-8 (for console output and JSON) from ANSI.
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace kv::win
