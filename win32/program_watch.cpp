/*
 * Finds out whether any of a list of programs runs, by matching their long paths against one
 * process snapshot, and waits for all to end by taking a new snapshot every 250 ms.
 */
#include "win32/program_watch.h"

#include <windows.h>

#include "core/process_table.h"
#include "win32/processes.h"
#include "win32/strconv.h"

namespace kv::win {

std::wstring LongPath(const std::wstring& path) {
  const DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::wstring out(needed, L'\0');
  const DWORD got = GetLongPathNameW(path.c_str(), out.data(), needed);
  // The path can change between the two calls; a result that fails or no longer fits falls back to
  // the path as given.
  if (got == 0 || got >= needed) return path;
  out.resize(got);
  return out;
}

bool IsAnyProgramRunning(const std::vector<std::string>& programFiles, bool& running) {
  std::vector<ProcessRecord> records;
  if (!TakeProcessSnapshot(records)) return false;
  for (const std::string& file : programFiles) {
    // A running program's path is its long form: an 8.3 spelling is asked for by that.
    if (ProgramRuns(Narrow(LongPath(Widen(file))), records)) {
      running = true;
      return true;
    }
  }
  running = false;
  return true;
}

bool Win32ProcessWatch::WaitUntilEnded(const std::vector<std::string>& programFiles, uint32_t timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    bool running = true;
    if (!IsAnyProgramRunning(programFiles, running)) return false;
    if (!running) return true;
    // The deadline is tested after the look at the processes, so a timeout of 0 still checks once.
    if (GetTickCount64() >= deadline) return false;
    Sleep(250);
  }
}

}  // namespace kv::win
