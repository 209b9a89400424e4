// Rules of the user-side places that live in files: browser extensions and the
// shortcuts the user clicks (scanned in user_file_places.cpp).
#pragma once

#include <string_view>

namespace kv::places {

// Whether a program file is a script host or shell (cmd, powershell, pwsh,
// wscript, cscript, mshta, rundll32, regsvr32), by its file name.
bool IsScriptHost(std::string_view program);

// Whether a link starts something other than its own program: its target is a
// script host or shell, or its arguments (with variables expanded) name a file
// outside the target's folder.
bool IsSuspiciousShortcut(std::string_view target, std::string_view arguments);

}  // namespace kv::places
