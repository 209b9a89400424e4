// WMI event subscriptions in root\subscription through the WMI COM interface.
#pragma once

#include "core/platform.h"

namespace kv::win {

// Each call sets up COM for its thread when the thread has none and connects
// anew, so any thread may use it. A system without root\subscription (Wine
// has none) answers NotAvailable.
class Win32WmiSubscriptions final : public IWmiSubscriptions {
 public:
  WmiListing Bindings(std::vector<WmiBinding>& bindings) override;
  bool Delete(std::string_view filterName, std::string_view consumerClass, std::string_view consumerName) override;
};

}  // namespace kv::win
