// Folders of the system and of the running program, and the environment's expansion.
#pragma once

#include "core/platform.h"

namespace kv::win {

class Win32System final : public ISystem {
 public:
  std::string WindowsFolder() override;
  std::string SystemFolder() override;
  std::string ModuleFileName() override;
  // The text as written when the system cannot expand it.
  std::string ExpandEnvironment(std::string_view text) override;
  // From the process token's user.
  std::string UserSid() override;
};

}  // namespace kv::win
