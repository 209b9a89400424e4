/*
 * Reads the memory load, the Windows version and the local time from the system and copies them
 * into the plain structures the user interface works with. The memory and version readers return
 * default figures when the system gives no answer, so callers see no separate error.
 */
#include "win32/system_info.h"

#include <windows.h>

#include "win32/strconv.h"

namespace kv::win {

kv::ui::MemoryFigures ReadMemoryFigures() {
  MEMORYSTATUSEX status{};
  // The call fails unless the structure's size is set first.
  status.dwLength = sizeof(status);
  kv::ui::MemoryFigures figures;
  if (!GlobalMemoryStatusEx(&status)) return figures;
  figures.loadPercent = status.dwMemoryLoad;
  figures.totalPhys = status.ullTotalPhys;
  figures.availPhys = status.ullAvailPhys;
  figures.totalVirtual = status.ullTotalVirtual;
  figures.availVirtual = status.ullAvailVirtual;
  return figures;
}

kv::ui::VersionFigures ReadVersionFigures() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  bool read = false;
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    // Cast through a generic function pointer: the real signature is known here.
    auto rtlGetVersion =
        reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
    // RtlGetVersion returns an NTSTATUS, where 0 is success, unlike the BOOL of GetVersionExW
    // below.
    read = rtlGetVersion && rtlGetVersion(&info) == 0;
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!read) read = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != FALSE;
#pragma GCC diagnostic pop
  kv::ui::VersionFigures figures;
  if (!read) return figures;
  figures.major = info.dwMajorVersion;
  figures.minor = info.dwMinorVersion;
  figures.build = info.dwBuildNumber;
  figures.platformId = info.dwPlatformId;
  figures.productType = info.wProductType;
  // The length is capped at the array's 128 characters, so a missing NUL cannot lead the read past
  // its end.
  figures.csdVersion = Narrow(std::wstring_view(info.szCSDVersion, wcsnlen(info.szCSDVersion, 128)));
  return figures;
}

kv::DateTime LocalDateTimeNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace kv::win
