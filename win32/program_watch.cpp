#include "win32/program_watch.h"

#include <windows.h>
#include <tlhelp32.h>

#include <iterator>

#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::win {

namespace {

ProcessListFaultHook g_listFault = nullptr;

struct KernelHandleTraits {
  using Value = HANDLE;
  static Value None() { return nullptr; }
  static void Close(Value v) { CloseHandle(v); }
};

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

std::wstring LongPath(const std::wstring& path) {
  const DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::wstring out(needed, L'\0');
  const DWORD got = GetLongPathNameW(path.c_str(), out.data(), needed);
  if (got == 0 || got >= needed) return path;
  out.resize(got);
  return out;
}

void SetProcessListFaultHook(ProcessListFaultHook hook) { g_listFault = hook; }

bool IsAnyProgramRunning(const std::vector<std::string>& programFiles, bool& running) {
  std::vector<std::wstring> wanted;
  for (const std::string& file : programFiles) wanted.push_back(LongPath(Widen(file)));
  if (g_listFault && g_listFault()) return false;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  // A walk that cannot start lists nothing, which is not "nothing runs".
  if (!Process32FirstW(snapshot.Get(), &entry)) return false;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = TRUE; more; more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == 0 || entry.th32ProcessID == self) continue;
    UniqueHandle<KernelHandleTraits> process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process) continue;
    wchar_t image[MAX_PATH * 4];
    DWORD length = static_cast<DWORD>(std::size(image));
    if (!QueryFullProcessImageNameW(process.Get(), 0, image, &length)) continue;
    const std::wstring path = LongPath(std::wstring(image, length));
    for (const std::wstring& target : wanted) {
      if (SamePath(path, target)) {
        running = true;
        return true;
      }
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
    if (GetTickCount64() >= deadline) return false;
    Sleep(250);
  }
}

}  // namespace kv::win
