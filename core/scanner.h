// The autostart scanner: reads every autostart location into the table.
#pragma once

#include <string>

#include "core/entry.h"

namespace kv {

struct Platform;
class ISystem;
class LanguageStrings;

// Program folder, Windows folder and system folder, each ending in a backslash.
struct AutostartPaths {
  std::string AppPath;
  std::string WindowsDir;
  std::string SystemDir;
};

// Sets WindowsDir and SystemDir from the system, with a trailing backslash.
void ReadSystemDirs(ISystem& system, AutostartPaths& paths);

// Empties `entries` and refills it with groups 0 to 8 in their fixed order,
// every entry active. `language` gives the caption of the group 8 entry (line
// 9); without it the caption stays empty. A registry value that is not text is
// listed with its data rendered as text, and the scan goes on.
// Throws LanguageIndexError when the language has no line 9 and group 8 exists;
// the entries of groups 0 to 7 then stay in `entries`.
void ScanAutostart(const Platform& platform, AutostartPaths& paths, AutostartTable& entries,
                   const LanguageStrings* language);

}  // namespace kv
