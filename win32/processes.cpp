#include "win32/processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include <iterator>

#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::win {

namespace {

using UniqueProcess = UniqueHandle<ProcessHandleTraits>;

ProcessListFaultHook g_listFault = nullptr;

uint64_t CreationTimeOf(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::string ImagePathOf(HANDLE process) {
  wchar_t image[MAX_PATH * 4];
  DWORD length = static_cast<DWORD>(std::size(image));
  if (!QueryFullProcessImageNameW(process, 0, image, &length)) return {};
  return Narrow(std::wstring_view(image, length));
}

}  // namespace

void SetProcessListFaultHook(ProcessListFaultHook hook) { g_listFault = hook; }

bool TakeProcessSnapshot(std::vector<ProcessRecord>& records) {
  if (g_listFault && g_listFault()) return false;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  // A walk that cannot start lists nothing, which is not "nothing runs".
  if (!Process32FirstW(snapshot.Get(), &entry)) return false;
  std::vector<ProcessRecord> out;
  do {
    ProcessRecord record;
    record.cntUsage = entry.cntUsage;
    record.th32ProcessID = entry.th32ProcessID;
    record.th32DefaultHeapID = static_cast<uint64_t>(entry.th32DefaultHeapID);
    record.th32ModuleID = entry.th32ModuleID;
    record.cntThreads = entry.cntThreads;
    record.th32ParentProcessID = entry.th32ParentProcessID;
    record.pcPriClassBase = entry.pcPriClassBase;
    record.dwFlags = entry.dwFlags;
    entry.szExeFile[MAX_PATH - 1] = L'\0';
    record.szExeFile = Narrow(entry.szExeFile);
    // Path and start time from one opening, in the same walk: both belong to
    // the process the entry lists.
    if (entry.th32ProcessID != 0) {
      UniqueProcess process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
      if (process) {
        record.path = ImagePathOf(process.Get());
        record.creationTime = CreationTimeOf(process.Get());
      }
    }
    out.push_back(std::move(record));
    entry.dwSize = sizeof entry;
  } while (Process32NextW(snapshot.Get(), &entry));
  records = std::move(out);
  return true;
}

bool Win32Processes::Terminate(uint32_t pid, uint64_t creationTime) {
  UniqueProcess process(
      OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
  if (!process) return false;
  // A process that has ended but is still held open by someone is not ended again.
  if (WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) return false;
  // The identifier may have been given to another process since the list was
  // filled; only the process that started at the listed time is ended.
  const uint64_t now = CreationTimeOf(process.Get());
  if (now == 0 || now != creationTime) return false;
  return TerminateProcess(process.Get(), 0) != FALSE;
}

uint32_t Win32OwnPriority::Get() { return GetPriorityClass(GetCurrentProcess()); }

bool Win32OwnPriority::Set(uint32_t priorityClass) {
  return SetPriorityClass(GetCurrentProcess(), priorityClass) != FALSE;
}

}  // namespace kv::win
