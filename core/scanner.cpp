#include "core/scanner.h"

#include "core/language.h"
#include "core/platform.h"

namespace kv {

void ReadSystemDirs(ISystem& system, AutostartPaths& paths) {
  auto withSlash = [](std::string s) {
    if (s.empty() || s.back() != '\\') s.push_back('\\');
    return s;
  };
  paths.WindowsDir = withSlash(system.WindowsFolder());
  paths.SystemDir = withSlash(system.SystemFolder());
}

void ScanAutostart(const Platform& platform, AutostartPaths& paths, AutostartTable& entries,
                   const LanguageStrings* /*language*/) {
  ReadSystemDirs(platform.system, paths);
  entries.clear();
}

}  // namespace kv
