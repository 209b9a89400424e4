// BITS transfer jobs with a notify command line, through the BITS COM interface.
#pragma once

#include "core/platform.h"

namespace kv::win {

// Each call sets up COM for its thread when the thread has none, so any thread
// may use it. Jobs of every user are listed when this program may see them
// (an administrator), else the current user's.
class Win32BitsJobs final : public IBitsJobs {
 public:
  bool Jobs(std::vector<BitsJob>& jobs) override;
  bool Cancel(std::string_view id) override;
  bool Suspend(std::string_view id) override;
  bool Resume(std::string_view id) override;
};

}  // namespace kv::win
