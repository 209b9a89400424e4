// Text to the clipboard.
#pragma once

#include <windows.h>

#include <string_view>

namespace kv::win::ui {

// Replaces the clipboard's content by this text (ANSI, stored as Unicode text).
// False when the clipboard cannot be opened or the memory not given.
bool CopyTextToClipboard(HWND owner, std::string_view text);

}  // namespace kv::win::ui
