// The baseline dialog: save the current list as a baseline file, and later
// show only what differs from it (core/ui/baseline_model.h).
#pragma once

#include <windows.h>

#include <string>

#include "core/entry.h"

namespace kv {

struct Platform;
class LanguageStrings;

// The autostart page's button text: line 250, or its German text for a language file without it.
std::string BaselineCaption(const LanguageStrings& language);

// Modal over `owner`; `entries` is the list as scanned.
void ShowBaselineForm(HWND owner, const Platform& platform, const LanguageStrings& language,
                      const AutostartTable& entries);

}  // namespace kv
