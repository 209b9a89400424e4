// The information page without the window: the version text, the link targets
// and the rows of the system information list from given figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/language_lines.h"
#include "core/platform.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

// The system's memory status in bytes (the 64-bit figures, so machines with
// more than 4 GB are shown as they are).
struct MemoryFigures {
  uint32_t loadPercent = 0;
  uint64_t totalPhys = 0;
  uint64_t availPhys = 0;
  uint64_t totalVirtual = 0;
  uint64_t availVirtual = 0;
};

inline constexpr uint32_t kPlatformWin9x = 1;
inline constexpr uint32_t kPlatformNT = 2;
inline constexpr uint16_t kProductWorkstation = 1;

// The real Windows version (not the one a compatibility shim reports).
struct VersionFigures {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platformId = 0;
  uint16_t productType = kProductWorkstation;  // 1 workstation, 2 domain controller, 3 server
  std::string csdVersion;                       // the extra text, up to its first NUL
};

// The name for row 9; empty for a version that is not known.
std::string WindowsName(const VersionFigures& version);

struct InfoRow {
  std::string caption;
  std::string value;
};

// The rows of SysInfoList in order. The registry gives row 10 (the value
// "Version" of HKLM\Software\Microsoft\Windows\CurrentVersion, shown with the
// text of "VersionNumber").
std::vector<InfoRow> BuildInfoRows(const LanguageStrings& language, const MemoryFigures& memory,
                                   const VersionFigures& version, IRegistry& registry);

enum class InfoLink { Website, Email, Bugreport, Sponsor };
// What a click on a link label opens.
std::string InfoLinkTarget(InfoLink link);

}  // namespace kv::ui
