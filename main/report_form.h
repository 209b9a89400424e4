// TReportForm: writes report.html into the program folder and shows it.
#pragma once

#include <windows.h>

#include <string>

#include "core/entry.h"

namespace kv {

struct Platform;
class LanguageStrings;

// Writes the report of `entries` and shows it modally in the system's web
// browser control, or in the user's browser where that control cannot be made.
void ShowReportForm(HWND owner, const Platform& platform, const LanguageStrings& language, const std::string& appPath,
                    const AutostartTable& entries);

}  // namespace kv
