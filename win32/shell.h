// The shell: "open" a file or address, resolve shell links, and file icons.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/platform.h"
#include "win32/handles.h"

namespace kv::win {

class Win32Shell final : public IShell {
 public:
  bool Open(std::string_view target) override;
  // Uses the thread's COM apartment when there is one, else sets one up for the call.
  std::string ResolveShortcut(std::string_view linkPath) override;
  bool ReadShortcut(std::string_view linkPath, std::string& target, std::string& arguments) override;
};

// The small icon of a file (icon 0); a file with no icon gets the one of
// "default.ico" in the current folder. Empty when neither has one.
UniqueIcon GetFileIcon(std::string_view path);

}  // namespace kv::win
