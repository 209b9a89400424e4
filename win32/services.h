// The service control manager: services and drivers with their configuration.
#pragma once

#include <cstddef>

#include "core/platform.h"

namespace kv::win {

class Win32Services final : public IServices {
 public:
  // The listing asks for the services in batches that fit a buffer of this
  // size first; tests make it small to walk the batches.
  explicit Win32Services(size_t firstBufferBytes = 64 * 1024) : firstBufferBytes_(firstBufferBytes) {}

  bool Services(std::vector<ServiceConfig>& services) override;
  // Changes the start type only, with nothing but the right to change the configuration.
  bool SetStartType(std::string_view name, uint32_t startType) override;

 private:
  size_t firstBufferBytes_;
};

}  // namespace kv::win
