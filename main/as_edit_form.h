// TASEditForm: changes the value (and the name) of one registry or ini entry in place.
#pragma once

#include <windows.h>

#include "core/entry.h"

namespace kv {

struct Platform;
class LanguageStrings;

// Shows the dialog modally for a copy of `entry`. True for the OK result: the
// change is written (the caller tells the guard and rescans).
bool ShowASEditForm(HWND owner, const Platform& platform, const LanguageStrings& language,
                    const TAutostartEntry& entry);

}  // namespace kv
