/*
 * Answers each call from the system directly and keeps nothing between calls. The count and the
 * identifier list each walk a snapshot of their own, so they can differ when processes start or
 * end in between.
 */
#include "win32/process_library.h"

#include <windows.h>
#include <tlhelp32.h>

#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::win::procs {

namespace {

// Walks a fresh process snapshot; false when there is none.
template <typename Visit>
bool WalkProcesses(Visit visit) {
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  // An empty snapshot counts as a completed walk; another error means there is no list.
  if (!Process32FirstW(snapshot.Get(), &entry)) return GetLastError() == ERROR_NO_MORE_FILES;
  do {
    visit(entry);
    entry.dwSize = sizeof entry;
  } while (Process32NextW(snapshot.Get(), &entry));
  return true;
}

}  // namespace

int GetNumberOfProcesses() {
  int count = 0;
  if (!WalkProcesses([&](const PROCESSENTRY32W&) { ++count; })) return 0;
  return count;
}

bool GetProcessIDList(std::vector<uint32_t>& ids) {
  std::vector<uint32_t> out;
  if (!WalkProcesses([&](const PROCESSENTRY32W& entry) { out.push_back(entry.th32ProcessID); })) return false;
  ids = std::move(out);
  return true;
}

std::string GetProcessPath(uint32_t pid) {
  // Identifier 0 is the idle process, which cannot be opened.
  if (pid == 0) return {};
  UniqueHandle<ProcessHandleTraits> process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  wchar_t path[MAX_PATH] = {};
  // Goes in as the capacity with the terminator, 260, and comes back as the length without it.
  DWORD size = MAX_PATH;
  if (!QueryFullProcessImageNameW(process.Get(), 0, path, &size)) return {};
  return Narrow(std::wstring_view(path, size));
}

}  // namespace kv::win::procs
