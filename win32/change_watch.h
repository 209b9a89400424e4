// The guard's change notifications: a registry notification on each watched
// key (with its subkeys, in the native and, below HKLM\Software, the 32-bit
// view) and a folder notification on each watched folder. The thread pool
// waits on them, however many there are, and posts `message` to the window
// with the watch's number; the window does everything else.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/watch_set.h"

namespace kv::win {

class ChangeWatch {
 public:
  ChangeWatch(HWND window, UINT message);
  // Every wait is unregistered (running callbacks finished) before its handles close.
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // Before a round: the watches that fired watch again, so a change during
  // the round's scan is noticed.
  void RearmFired();
  // After a round: exactly the places of `set` are watched; those already
  // watched keep their watch. A place that cannot be watched is left to the
  // backstop round.
  void Arm(const WatchSet& set);
  // The watch a posted message names has fired: true with its folder (empty
  // for a key); false for a watch that is gone.
  bool Fired(WPARAM number, std::string& folder);

  size_t Count() const { return watches_.size(); }

 private:
  struct Watch;
  std::unique_ptr<Watch> Open(const WatchedKey& key, bool view32);
  std::unique_ptr<Watch> Open(const WatchedFolder& folder);

  HWND window_;
  UINT message_;
  uintptr_t nextNumber_ = 1;
  std::map<std::string, std::unique_ptr<Watch>> watches_;  // by what they watch
};

}  // namespace kv::win
