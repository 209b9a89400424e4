// The shell's folders as Explorer finds them (User Shell Folders, Shell
// Folders), the startup folders among them.
#pragma once

#include <string>
#include <string_view>

#include "core/platform.h"

namespace kv {

// A folder of the shell as Explorer finds it: the value `name` of User Shell
// Folders with its variables expanded, or else, only when that value is
// missing, the same name under Shell Folders; empty when neither names one.
// A folder redirected elsewhere comes out as its real path.
std::string ShellFolder(IRegistry& registry, ISystem& system, RootKey root, std::string_view name);
// The user's ("Startup") and the common ("Common Startup") startup folder.
std::string UserStartupFolder(IRegistry& registry, ISystem& system);
std::string CommonStartupFolder(IRegistry& registry, ISystem& system);

}  // namespace kv
