// Figures of the running system for the information page and the report.
#pragma once

#include <string>

#include "core/language.h"
#include "core/ui/info_page_model.h"

namespace kv::win {

// GlobalMemoryStatusEx: the 64-bit figures.
kv::ui::MemoryFigures ReadMemoryFigures();
// The real version from ntdll's RtlGetVersion, which no compatibility shim
// changes; GetVersionEx where it is missing.
kv::ui::VersionFigures ReadVersionFigures();
// Now, by the local clock.
kv::DateTime LocalDateTimeNow();

}  // namespace kv::win
