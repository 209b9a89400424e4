// When the guard's round is due after change notifications: the first one
// starts a short wait, and every one that comes in that wait or during a
// round joins the next round, which takes the folders they named.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::ui {

// Long enough to take a burst of writes (an installer's keys and files) into
// one round, short enough for the alert within a fifth of a second.
inline constexpr uint32_t kSignalSettleMs = 100;

class RoundSignals {
 public:
  // A watch fired; `folder` is its folder, empty for a registry key. True
  // when the settle wait is to start: no signal is waiting yet.
  bool Signal(std::string_view folder);
  // A round begins: the folders named since the last one (each once).
  // Nothing is waiting afterwards.
  std::vector<std::string> TakeForRound();
  // A signal came that no round has taken yet.
  bool Waiting() const { return waiting_; }

 private:
  bool waiting_ = false;
  std::vector<std::string> folders_;
};

}  // namespace kv::ui
