// Which program files run, by the image path of every process (Toolhelp and
// QueryFullProcessImageNameW). Kept small: the process page has its own table.
#pragma once

#include <string>
#include <vector>

#include "core/update_platform.h"

namespace kv::win {

// The long form of an existing path, so that 8.3 spellings compare equal; else the path as given.
std::wstring LongPath(const std::wstring& path);

// True when a process runs one of these program files (full paths, any case).
bool IsAnyProgramRunning(const std::vector<std::string>& programFiles);

class Win32ProcessWatch final : public IProcessWatch {
 public:
  bool WaitUntilEnded(const std::vector<std::string>& programFiles, uint32_t timeoutMs) override;
};

}  // namespace kv::win
