// Processes: one walk of the system's snapshot that reads each process's
// program path and creation time as it goes, ending a process that is still
// the listed one, and the own priority class.
#pragma once

#include "core/platform.h"

namespace kv::win {

// Every running process with its path and creation time, in walk order. False
// when the system gives no snapshot (records untouched).
bool TakeProcessSnapshot(std::vector<ProcessRecord>& records);

class Win32Processes final : public IProcesses {
 public:
  bool Snapshot(std::vector<ProcessRecord>& records) override { return TakeProcessSnapshot(records); }
  bool Terminate(uint32_t pid, uint64_t creationTime) override;
};

class Win32OwnPriority final : public IOwnPriority {
 public:
  uint32_t Get() override;
  bool Set(uint32_t priorityClass) override;
};

// Test hook: while set and returning true, taking the process snapshot fails
// as if the system had refused it. Not for use by the programs.
using ProcessListFaultHook = bool (*)();
void SetProcessListFaultHook(ProcessListFaultHook hook);

}  // namespace kv::win
