// What the place files share beyond the scan's state (scan.h). The scan
// function of each group is declared with the table of groups, core/groups.h.
#pragma once

#include <string_view>

#include "core/groups.h"

namespace kv::places {

// The programs the logon screen starts for its accessibility button and keys
// (sethc.exe, utilman.exe, ...), by bare file name without regard to case. A
// debugger on one of them runs at that screen, before anyone logs on: group 27
// lists it with kAccessibilityMark before the program's name, group 11 leaves
// it out (subscription_places.cpp).
bool IsAccessibilityProgram(std::string_view imageName);
constexpr std::string_view kAccessibilityMark = "(!) ";

}  // namespace kv::places
