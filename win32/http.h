// HTTP GET into a file through WinHTTP, with a time limit and a size limit.
#pragma once

#include "core/update_platform.h"

namespace kv::win {

class WinHttpClient final : public IHttpClient {
 public:
  bool Get(std::string_view url, std::string_view file, uint64_t maxBytes, uint32_t timeLimitMs,
           const HttpProgress& progress, std::string& error) override;
};

}  // namespace kv::win
