// Which program files run: the process snapshot (win32/processes.h) asked by
// the one rule of core/process_table.h (ProgramRuns).
#pragma once

#include <string>
#include <vector>

#include "core/update_platform.h"

namespace kv::win {

// The long form of an existing path, so that 8.3 spellings compare equal; else the path as given.
std::wstring LongPath(const std::wstring& path);

// Whether a process runs one of these program files (full paths, any case).
// False, `running` untouched, when the running processes cannot be listed:
// not knowing is never taken for "not running".
bool IsAnyProgramRunning(const std::vector<std::string>& programFiles, bool& running);

// WaitUntilEnded is false at once when the processes cannot be listed.
class Win32ProcessWatch final : public IProcessWatch {
 public:
  bool WaitUntilEnded(const std::vector<std::string>& programFiles, uint32_t timeoutMs) override;
};

}  // namespace kv::win
