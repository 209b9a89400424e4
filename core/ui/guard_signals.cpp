/*
 * Collects the folders named by change notifications between rounds, comparing them by FolderKey
 * but keeping the first spelling, and lets only the first waiting signal start the wait.
 */
#include "core/ui/guard_signals.h"

#include <algorithm>
#include <utility>

#include "core/watch_set.h"

namespace kv::ui {

bool RoundSignals::Signal(std::string_view folder) {
  if (!folder.empty()) {
    const std::string key = FolderKey(folder);
    if (std::none_of(folders_.begin(), folders_.end(), [&](const std::string& f) { return FolderKey(f) == key; })) {
      folders_.emplace_back(folder);
    }
  }
  return !std::exchange(waiting_, true);
}

std::vector<std::string> RoundSignals::TakeForRound() {
  waiting_ = false;
  return std::exchange(folders_, {});
}

}  // namespace kv::ui
