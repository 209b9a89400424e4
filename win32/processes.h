// Processes: the snapshot with creation times, our process library for
// identifiers and paths, ending a process that is still the listed one, and
// the own priority class.
#pragma once

#include "core/platform.h"

namespace kv::win {

class Win32Processes final : public IProcesses {
 public:
  bool ProcessIds(std::vector<uint32_t>& ids) override;
  std::string ProcessPath(uint32_t pid) override;
  bool Snapshot(std::vector<ProcessRecord>& records) override;
  bool Terminate(uint32_t pid, uint64_t creationTime) override;
  uint32_t OwnPriorityClass() override;
  bool SetOwnPriorityClass(uint32_t priorityClass) override;
};

// When the process started (100-ns units since 1601); 0 when it cannot be read.
uint64_t ProcessCreationTime(uint32_t pid);

}  // namespace kv::win
