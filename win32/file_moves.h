// Atomic renames for the updater: the new file moves over its target, and a
// running program file is moved aside by renaming. A held file is renamed
// through its own handle, so the file checked is the file moved. File names
// are checked in the wide form that opens them.
#pragma once

#include "core/update_platform.h"

namespace kv::win {

class Win32FileMoves final : public IFileMoves {
 public:
  bool Move(std::string_view from, std::string_view to) override;
  std::unique_ptr<IHeldFile> Hold(std::string_view path) override;
};

class Win32FileNames final : public IFileNames {
 public:
  bool OpenedForm(std::string_view ansi, std::string& utf8) override;
  std::string SameFileKey(std::string_view utf8) override;
};

}  // namespace kv::win
