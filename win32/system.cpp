#include "win32/system.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::win {
namespace {

// For the folder getters: they return the length needed (with NUL) when the buffer is short.
template <typename Getter>
std::string FolderFrom(Getter get) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const UINT got = get(buffer.data(), static_cast<UINT>(buffer.size()));
    if (got == 0) return {};
    if (got < buffer.size()) return Narrow(std::wstring_view(buffer.data(), got));
    buffer.resize(got + 1);
  }
}

}  // namespace

std::string Win32System::WindowsFolder() { return FolderFrom(GetWindowsDirectoryW); }

std::string Win32System::SystemFolder() { return FolderFrom(GetSystemDirectoryW); }

std::string Win32System::ModuleFileName() {
  // The path is cut without notice when the buffer is short; grow until it fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return {};
    if (got < buffer.size()) return Narrow(std::wstring_view(buffer.data(), got));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string Win32System::ExpandEnvironment(std::string_view text) {
  const std::wstring wide = Widen(text);
  // The result may grow with each call (a variable may change meanwhile): ask
  // again with the size reported, a few times at most.
  std::vector<wchar_t> buffer(wide.size() + MAX_PATH);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD needed = ExpandEnvironmentStringsW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (needed == 0) break;
    if (needed <= buffer.size()) return Narrow(std::wstring_view(buffer.data(), needed - 1));  // needed counts the NUL
    buffer.resize(needed);
  }
  return std::string(text);
}

std::string Win32System::UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const UniqueKernelHandle owner(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
  const UniqueLocalMemory memory(text);
  return Narrow(text);
}

}  // namespace kv::win
