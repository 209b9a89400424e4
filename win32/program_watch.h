// Which program files run, by the image path of every process (Toolhelp and
// QueryFullProcessImageNameW). Kept small: the process page has its own table.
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

// Test hook: while set and returning true, taking the process snapshot fails
// as if the system had refused it. Not for use by the programs.
using ProcessListFaultHook = bool (*)();
void SetProcessListFaultHook(ProcessListFaultHook hook);

}  // namespace kv::win
