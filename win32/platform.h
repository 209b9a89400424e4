// The real machine: one of each Win32 implementation, handed out as kv::Platform.
#pragma once

#include <memory>

#include "core/platform.h"

namespace kv::win {

class Win32Platform {
 public:
  Win32Platform();
  ~Win32Platform();
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // Refers to members of this object: valid while it lives.
  Platform Get();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace kv::win
