// Messages from kv6 to the guard: posted, both parameters 0, to its top-level
// window, found by its caption.
#pragma once

#include <windows.h>

#include <string>

#include "core/guard_protocol.h"
#include "core/update_platform.h"

namespace kv::win {

// Posts message to the guard's window without waiting; false when there is no such window.
bool PostToGuard(UINT message);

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
