// Fixtures for tests against the real API: every folder, file and key a test
// makes is its own, under a unique name, and is removed when the test ends.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "core/platform.h"
#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::wintest {

// Unique per process and call, so parallel test programs never share a name.
inline std::string UniqueName(std::string_view prefix) {
  static unsigned counter = 0;
  std::string name(prefix);
  name.append(std::to_string(GetCurrentProcessId()));
  name.push_back('_');
  name.append(std::to_string(++counter));
  return name;
}

// A whole file written or read by a wide path (names the ANSI code page cannot hold),
// and by an ANSI path.
inline bool WriteBytesW(const std::wstring& path, std::string_view bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

inline std::string ReadBytesW(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got != 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

// Saves a shell link to target the way the shell itself makes them (COM must be initialised).
inline bool MakeLink(const std::string& linkPath, const std::string& target) {
  win::ComPtr<IShellLinkW> link;
  win::ComPtr<IPersistFile> file;
  return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    link.PutVoid())) &&
         SUCCEEDED(link->SetPath(win::Widen(target).c_str())) && SUCCEEDED(link.As(file)) &&
         SUCCEEDED(file->Save(win::Widen(linkPath).c_str(), TRUE));
}

inline bool WriteBytes(const std::string& path, std::string_view bytes) { return WriteBytesW(win::Widen(path), bytes); }
inline std::string ReadBytes(const std::string& path) { return ReadBytesW(win::Widen(path)); }

// The names of a key's values in the system's order, as the core sees them.
inline bool ValueNames(IRegistryKey& key, std::vector<std::string>& names) {
  std::vector<NamedRegValue> values;
  if (!key.Values(values)) return false;
  names.clear();
  for (const NamedRegValue& value : values) names.push_back(value.first);
  return true;
}

// Deletes a folder with everything in it (read-only and hidden files included).
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

// A fresh folder under the temp folder, removed with its content at the end.
class TempFolder {
 public:
  TempFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = JoinPath(win::Narrow(temp), UniqueName("kvtest"));
    CreateDirectoryW(win::Widen(path_).c_str(), nullptr);
  }
  ~TempFolder() { RemoveTree(win::Widen(path_)); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "\\" + std::string(name); }

 private:
  std::string path_;
};

// A file put into a shared place only if nothing is there, removed only if we made it.
class OwnedFile {
 public:
  OwnedFile(std::string path, std::string_view bytes) : path_(std::move(path)) {
    if (GetFileAttributesW(win::Widen(path_).c_str()) == INVALID_FILE_ATTRIBUTES) made_ = WriteBytes(path_, bytes);
  }
  ~OwnedFile() {
    if (made_) {
      SetFileAttributesW(win::Widen(path_).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(win::Widen(path_).c_str());
    }
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  bool Made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
};

// A registry value set for the test; the old data (or its absence) comes back at the end.
class OwnedRegValue {
 public:
  OwnedRegValue(HKEY root, const std::wstring& keyPath, const std::wstring& name, DWORD type, const void* data,
                DWORD size)
      : name_(name) {
    if (RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD oldSize = 0;
    if (RegQueryValueExW(key_, name_.c_str(), nullptr, &oldType_, nullptr, &oldSize) == ERROR_SUCCESS) {
      old_.resize(oldSize);
      hadOld_ = RegQueryValueExW(key_, name_.c_str(), nullptr, &oldType_, old_.data(), &oldSize) == ERROR_SUCCESS;
    }
    RegSetValueExW(key_, name_.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  }
  static OwnedRegValue Text(HKEY root, const std::wstring& keyPath, const std::wstring& name,
                            const std::wstring& text) {
    return OwnedRegValue(root, keyPath, name, REG_SZ, text.c_str(),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  OwnedRegValue(OwnedRegValue&& other) noexcept
      : key_(std::exchange(other.key_, nullptr)),
        name_(std::move(other.name_)),
        hadOld_(other.hadOld_),
        oldType_(other.oldType_),
        old_(std::move(other.old_)) {}
  OwnedRegValue& operator=(OwnedRegValue&&) = delete;
  ~OwnedRegValue() {
    if (!key_) return;
    if (hadOld_)
      RegSetValueExW(key_, name_.c_str(), 0, oldType_, old_.data(), static_cast<DWORD>(old_.size()));
    else
      RegDeleteValueW(key_, name_.c_str());
    RegCloseKey(key_);
  }

 private:
  HKEY key_ = nullptr;
  std::wstring name_;
  bool hadOld_ = false;
  DWORD oldType_ = REG_NONE;
  std::vector<BYTE> old_;
};

// A key of our own under HKCU\Software (or another root), deleted with its subkeys at the end.
class TestKey {
 public:
  explicit TestKey(HKEY root = HKEY_CURRENT_USER, REGSAM view = KEY_WOW64_64KEY)
      : root_(root), view_(view), path_(L"Software\\" + win::Widen(UniqueName("KelvaneTest"))) {
    RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &key_, nullptr);
  }
  ~TestKey() {
    if (key_) RegCloseKey(key_);
    HKEY parent = nullptr;
    if (RegOpenKeyExW(root_, L"Software", 0, KEY_ALL_ACCESS | view_, &parent) == ERROR_SUCCESS) {
      RegDeleteTreeW(parent, path_.substr(9).c_str());
      RegDeleteKeyExW(parent, path_.substr(9).c_str(), view_, 0);
      RegCloseKey(parent);
    }
  }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  HKEY Get() const { return key_; }
  const std::wstring& PathW() const { return path_; }
  std::string Path() const { return win::Narrow(path_); }

 private:
  HKEY root_;
  REGSAM view_;
  std::wstring path_;
  HKEY key_ = nullptr;
};

struct ProcessResult {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

// Runs a program with its output going to files, not pipes (Wine's helper
// processes would inherit a pipe and keep it open), and waits for it.
inline ProcessResult RunProcess(const std::string& exe, const std::vector<std::string>& args,
                                const std::string& scratchFolder) {
  ProcessResult result;
  const std::string outPath = scratchFolder + "\\" + UniqueName("stdout") + ".txt";
  const std::string errPath = scratchFolder + "\\" + UniqueName("stderr") + ".txt";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(win::Widen(outPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0,
                           nullptr);
  HANDLE err = CreateFileW(win::Widen(errPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0,
                           nullptr);
  std::wstring commandLine = L"\"" + win::Widen(exe) + L"\"";
  for (const std::string& arg : args) commandLine += L" \"" + win::Widen(arg) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, 120000);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  result.out = ReadBytes(outPath);
  result.err = ReadBytes(errPath);
  DeleteFileW(win::Widen(outPath).c_str());
  DeleteFileW(win::Widen(errPath).c_str());
  return result;
}

// A service or driver the test registers with the manager, deleted at the end.
class OwnedService {
 public:
  OwnedService(std::wstring name, const std::wstring& displayName, DWORD type, DWORD startType,
               const std::wstring& imagePath)
      : name_(std::move(name)) {
    const win::UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return;
    const win::UniqueService made(CreateServiceW(manager.Get(), name_.c_str(), displayName.c_str(), SERVICE_ALL_ACCESS,
                                            type, startType, SERVICE_ERROR_IGNORE, imagePath.c_str(), nullptr,
                                            nullptr, nullptr, nullptr, nullptr));
    made_ = static_cast<bool>(made);
  }
  ~OwnedService() {
    if (!made_) return;
    const win::UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const win::UniqueService service(manager ? OpenServiceW(manager.Get(), name_.c_str(), DELETE) : nullptr);
    if (service) DeleteService(service.Get());
  }
  OwnedService(const OwnedService&) = delete;
  OwnedService& operator=(const OwnedService&) = delete;

  bool Made() const { return made_; }
  std::string Name() const { return win::Narrow(name_); }

 private:
  std::wstring name_;
  bool made_ = false;
};

// The start type as the manager stores it; 0xFFFFFFFF when it cannot be read.
inline DWORD StoredStartType(const std::wstring& name) {
  const win::UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  const win::UniqueService service(manager ? OpenServiceW(manager.Get(), name.c_str(), SERVICE_QUERY_CONFIG) : nullptr);
  std::vector<BYTE> buffer(8192);
  DWORD needed = 0;
  if (!service || !QueryServiceConfigW(service.Get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                       static_cast<DWORD>(buffer.size()), &needed))
    return 0xFFFFFFFF;
  return reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(buffer.data())->dwStartType;
}

}  // namespace kv::wintest
