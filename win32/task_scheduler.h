// The Task Scheduler through its COM interface (version 2.0).
#pragma once

#include "core/platform.h"

struct IActionCollection;

namespace kv::win {

// A task definition's program actions and COM handlers, each kind in order,
// into `task`; an action that cannot be read is left out, and e-mail and
// message actions are no part of the listing.
void ReadTaskActions(IActionCollection* actions, ScheduledTask& task);

// Each call sets up COM for its thread when the thread has none, so any thread
// may use it. A task whose definition cannot be read is listed without
// actions. SetEnabled reads the task back and fails unless the scheduler now
// reports the asked state: a scheduler that accepts the change but keeps the
// old state (Wine does) must not look like success.
class Win32TaskScheduler final : public ITaskScheduler {
 public:
  bool Tasks(std::vector<ScheduledTask>& tasks) override;
  bool SetEnabled(std::string_view path, bool enabled) override;
  bool Delete(std::string_view path) override;
  bool RemoveProgram(std::string_view path, size_t index, const TaskProgram& expected) override;
};

}  // namespace kv::win
