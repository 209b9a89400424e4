// The system's clock (UTC) for the core's IClock.
#pragma once

#include "core/update_platform.h"

namespace kv::win {

class Win32Clock final : public IClock {
 public:
  int64_t UnixSeconds() override;
};

}  // namespace kv::win
