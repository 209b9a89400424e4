// Message boxes of the three programs. Texts are ANSI byte strings from the core.
#pragma once

#include <windows.h>

#include <string_view>

namespace kv::win::ui {

// The standard error box: error icon, OK, caption "Kelvane 6".
void ShowErrorBox(HWND owner, std::string_view text);
// OK and Cancel; true only for OK.
bool Confirm(HWND owner, std::string_view text);
void Inform(HWND owner, std::string_view text);
void Warn(HWND owner, std::string_view text);

}  // namespace kv::win::ui
