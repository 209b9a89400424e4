/*
 * Keeps copies of one program apart with named kernel objects and finds the window of a copy
 * already running. SingleInstance names its mutex after the program's path, so spellings that
 * differ in more than case can give different names; ProgramFolderLock prefers the volume and file
 * index from FileIdentity, which do not depend on spelling. BringProgramWindowForward compares the
 * same identity for the processes behind the windows of a class. The locks last only while their
 * handles stay open.
 */
#include "win32/ui/single_instance.h"

#include <vector>

#include "core/paths.h"
#include "core/ui/instance_name.h"

namespace kv::win::ui {

namespace {

std::u16string ToU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

struct WindowSearch {
  const wchar_t* className;
  std::wstring identity;
  HWND found = nullptr;
};

// TRUE moves EnumWindows on to the next window, FALSE ends the search at the first match. The
// class name is compared first, so processes are opened only for windows of that class.
BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter) noexcept {
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  wchar_t name[64] = {};
  if (GetClassNameW(window, name, 64) == 0 || wcscmp(name, search.className) != 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == GetCurrentProcessId()) return TRUE;
  const UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return TRUE;
  std::vector<wchar_t> path(32768);
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process.Get(), 0, path.data(), &size)) return TRUE;
  if (FileIdentity(std::wstring(path.data(), size)) != search.identity) return TRUE;
  search.found = window;
  return FALSE;
}

}  // namespace

std::wstring RunningProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return {};
    // A truncated path returns the buffer size itself, so only a smaller count is complete: 260 of
    // 260 means try again with 520.
    if (got < buffer.size()) return std::wstring(buffer.data(), got);
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring InstanceMutexName(const wchar_t* prefix, const std::wstring& path) {
  std::wstring upper = path;
  if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  const std::u16string name = kv::ui::InstanceObjectName(ToU16(prefix), ToU16(upper));
  return std::wstring(name.begin(), name.end());
}

SingleInstance::SingleInstance(const wchar_t* prefix) {
  const std::wstring name = InstanceMutexName(prefix, RunningProgramPath());
  const HANDLE made = CreateMutexW(nullptr, TRUE, name.c_str());
  // Read before Reset, whose own calls could change the last error. An existing mutex still yields
  // a valid handle, so only this code tells the two cases apart.
  const DWORD error = GetLastError();
  mutex_.Reset(made);
  anotherRunning_ = made != nullptr && error == ERROR_ALREADY_EXISTS;
}

std::wstring FileIdentity(const std::wstring& path) {
  // Neither reads nor blocks anyone: attributes only, every sharing allowed.
  const UniqueFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.Get(), &info)) return {};
  // Serial 12, index parts 0 and 345 give "12-0-345"; the dashes keep neighbouring numbers from
  // running together.
  return std::to_wstring(info.dwVolumeSerialNumber) + L"-" + std::to_wstring(info.nFileIndexHigh) + L"-" +
         std::to_wstring(info.nFileIndexLow);
}

bool ProgramFolderLock::TryAcquire() {
  if (Held()) return true;
  std::wstring identity = FileIdentity(folder_);
  // A folder that cannot be opened still has its path.
  if (identity.empty()) {
    identity = folder_;
    CharUpperBuffW(identity.data(), static_cast<DWORD>(identity.size()));
  }
  const std::u16string name = kv::ui::InstanceObjectName(u"Global\\Kelvane6-folder-", ToU16(identity));
  // Created without ownership: the existence of the name is the lock, not who owns the mutex.
  UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, std::wstring(name.begin(), name.end()).c_str()));
  // Access denied, or there already: another copy holds it.
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return false;

  const std::wstring lockPath = WithTrailingBackslash(folder_) + L"kv6.lock";
  UniqueFile file(CreateFileW(lockPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  // Creation is tried only when the file is missing, so an existing one needs no write access to
  // the folder. OPEN_ALWAYS also copes with a file that appeared between the two calls.
  if (!file && GetLastError() == ERROR_FILE_NOT_FOUND) {
    file = UniqueFile(CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!file && GetLastError() == ERROR_SHARING_VIOLATION) return false;
  // A folder that may not be written to keeps no lock file: the mutex alone holds.
  mutex_ = std::move(mutex);
  file_ = std::move(file);
  return true;
}

void ProgramFolderLock::Release() {
  // The file is closed before the mutex, so a copy that gets the mutex next does not meet our open
  // file. kv6.lock itself stays on disk.
  file_.Reset();
  mutex_.Reset();
}

bool BringProgramWindowForward(const wchar_t* className, const std::wstring& programPath) {
  WindowSearch search{className, FileIdentity(programPath)};
  // An empty identity would equal that of any other program file that cannot be opened, and so
  // match a foreign window.
  if (search.identity.empty()) return false;
  EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return false;
  if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
  SetForegroundWindow(search.found);
  return true;
}

}  // namespace kv::win::ui
