// The system's message for an error code, for the error boxes and the
// reasons the Win32 layer hands back.
#pragma once

#include <windows.h>

#include <string>

namespace kv::win {

// FormatMessage's text without the line break at its end, looked up in
// `module` first when one is given (WinHTTP keeps its own messages);
// "Error <code>" when the system has no text for the code.
std::string ErrorText(DWORD code, HMODULE module = nullptr);

}  // namespace kv::win
