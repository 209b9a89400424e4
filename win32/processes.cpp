#include "win32/processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include "win32/handles.h"
#include "win32/process_library.h"
#include "win32/strconv.h"

namespace kv::win {

namespace {

using UniqueProcess = UniqueHandle<ProcessHandleTraits>;

uint64_t CreationTimeOf(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace

uint64_t ProcessCreationTime(uint32_t pid) {
  if (pid == 0) return 0;
  UniqueProcess process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  return process ? CreationTimeOf(process.Get()) : 0;
}

bool Win32Processes::ProcessIds(std::vector<uint32_t>& ids) { return procs::GetProcessIDList(ids); }

std::string Win32Processes::ProcessPath(uint32_t pid) { return procs::GetProcessPath(pid); }

bool Win32Processes::Snapshot(std::vector<ProcessRecord>& records) {
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  std::vector<ProcessRecord> out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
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
    record.creationTime = ProcessCreationTime(entry.th32ProcessID);
    out.push_back(std::move(record));
    entry.dwSize = sizeof entry;
  }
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

uint32_t Win32Processes::OwnPriorityClass() { return GetPriorityClass(GetCurrentProcess()); }

bool Win32Processes::SetOwnPriorityClass(uint32_t priorityClass) {
  return SetPriorityClass(GetCurrentProcess(), priorityClass) != FALSE;
}

}  // namespace kv::win
