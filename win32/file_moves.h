// Atomic renames for the updater: the new file moves over its target, and a
// running program file is moved aside by renaming.
#pragma once

#include "core/update_platform.h"

namespace kv::win {

class Win32FileMoves final : public IFileMoves {
 public:
  bool Move(std::string_view from, std::string_view to) override;
};

}  // namespace kv::win
