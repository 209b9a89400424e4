// Folders of the system and of the running program.
#pragma once

#include "core/platform.h"

namespace kv::win {

class Win32System final : public ISystem {
 public:
  std::string WindowsFolder() override;
  std::string SystemFolder() override;
  std::string ModuleFileName() override;
};

}  // namespace kv::win
