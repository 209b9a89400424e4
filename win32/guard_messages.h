// Messages from kv6 to the guard: posted, both parameters 0, to the top-level
// window captioned "Kelvane 6 Guard".
#pragma once

#include <string>

#include "core/update_platform.h"

namespace kv::win {

constexpr unsigned kGuardStop = 3024;
constexpr unsigned kGuardDatabaseChanged = 3025;
constexpr unsigned kGuardEntryEdited = 3027;

// False when no such window exists or the message cannot be posted.
bool PostToGuard(unsigned message);

// The guard of one program folder: running when a process runs its kvguard.exe.
class Win32GuardLink final : public IGuardLink {
 public:
  explicit Win32GuardLink(std::string appPath) : appPath_(std::move(appPath)) {}
  bool IsGuardRunning() override;
  void StopGuard() override;

 private:
  std::string appPath_;
};

}  // namespace kv::win
