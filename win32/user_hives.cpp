#include "win32/user_hives.h"

#include <windows.h>
#include <sddl.h>

#include <utility>

#include "core/paths.h"
#include "win32/error_text.h"
#include "win32/handles.h"
#include "win32/registry.h"
#include "win32/strconv.h"

namespace kv::win {

namespace {

// Every open below one key handle; the root argument is the hive's own root.
class HiveRegistry final : public IRegistry {
 public:
  explicit HiveRegistry(HKEY base) : base_(base) {}
  std::unique_ptr<IRegistryKey> Open(RootKey, std::string_view path, RegAccess access) override {
    return OpenBelow(base_, path, access);
  }

 private:
  HKEY base_;
};

// A hive file loaded below HKEY_USERS, unloaded when this ends.
class LoadedHiveFile {
 public:
  LoadedHiveFile() = default;
  LoadedHiveFile(const LoadedHiveFile&) = delete;
  LoadedHiveFile& operator=(const LoadedHiveFile&) = delete;
  ~LoadedHiveFile() {
    if (name_.empty()) return;
    RegUnLoadKeyW(HKEY_USERS, name_.c_str());
    RegDeleteKeyW(HKEY_USERS, name_.c_str());
  }
  void Own(std::wstring name) { name_ = std::move(name); }

 private:
  std::wstring name_;
};

class UserHive final : public IUserHive {
 public:
  // Members end in reverse order: the keys close before their hives unload.
  LoadedHiveFile userFile;
  LoadedHiveFile classesFile;
  UniqueRegKey userKey;
  UniqueRegKey classesKey;
  std::unique_ptr<HiveRegistry> user;
  std::unique_ptr<HiveRegistry> classes;

  IRegistry& User() override { return *user; }
  IRegistry* Classes() override { return classes.get(); }
};

bool FileExistsW(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EnablePrivilege(const wchar_t* name) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return false;
  UniqueKernelHandle token(raw);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) return false;
  return AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr) &&
         GetLastError() == ERROR_SUCCESS;
}

// RegLoadAppKey, where its key can be used: Wine 8 answers success with a key
// every use of which fails.
bool LoadAppKey(const std::wstring& file, UniqueRegKey& key) {
  UniqueRegKey loaded;
  if (RegLoadAppKeyW(file.c_str(), loaded.Put(), KEY_READ, 0, 0) != ERROR_SUCCESS) {
    loaded.Release();
    return false;
  }
  DWORD subkeys = 0;
  if (RegQueryInfoKeyW(loaded.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  key = std::move(loaded);
  return true;
}

// RegLoadKey below HKEY_USERS under `name`; the status of the load.
LONG LoadBelowUsers(const std::wstring& name, const std::wstring& file, LoadedHiveFile& loaded, UniqueRegKey& key) {
  EnablePrivilege(SE_BACKUP_NAME);
  EnablePrivilege(SE_RESTORE_NAME);
  // A scan that was killed may have left its load behind. A load that fails
  // may leave its empty key (Wine does); deleting an empty key is all that is
  // done to it, and a hive's own root refuses it.
  RegUnLoadKeyW(HKEY_USERS, name.c_str());
  RegDeleteKeyW(HKEY_USERS, name.c_str());
  LONG status = RegLoadKeyW(HKEY_USERS, name.c_str(), file.c_str());
  if (status != ERROR_SUCCESS) {
    RegDeleteKeyW(HKEY_USERS, name.c_str());
    return status;
  }
  loaded.Own(name);  // unloaded from here on, whatever happens
  status = RegOpenKeyExW(HKEY_USERS, name.c_str(), 0, KEY_READ, key.Put());
  if (status != ERROR_SUCCESS) key.Release();
  return status;
}

// A hive file as a key: by RegLoadAppKey, else loaded below HKEY_USERS.
LONG LoadHiveFile(const std::wstring& name, const std::wstring& file, LoadedHiveFile& loaded, UniqueRegKey& key) {
  if (LoadAppKey(file, key)) return ERROR_SUCCESS;
  return LoadBelowUsers(name, file, loaded, key);
}

}  // namespace

std::wstring ScanHiveName(std::string_view sid) { return L"kvscan_" + Widen(sid); }

std::unique_ptr<IUserHive> Win32UserHives::Open(const UserProfile& profile, std::string& reason) {
  auto hive = std::make_unique<UserHive>();
  const std::wstring sid = Widen(profile.sid);
  if (RegOpenKeyExW(HKEY_USERS, sid.c_str(), 0, KEY_READ, hive->userKey.Put()) == ERROR_SUCCESS) {
    // Logged on: the hive and its classes are loaded already.
    if (RegOpenKeyExW(HKEY_USERS, (sid + L"_Classes").c_str(), 0, KEY_READ, hive->classesKey.Put()) !=
        ERROR_SUCCESS) {
      hive->classesKey.Release();
    }
  } else {
    hive->userKey.Release();
    const std::wstring folder = Widen(profile.folder);
    const std::wstring file = WithTrailingBackslash(folder) + L"NTUSER.DAT";
    if (!FileExistsW(file)) {
      reason = "no NTUSER.DAT in " + profile.folder;
      return nullptr;
    }
    const std::wstring name = ScanHiveName(profile.sid);
    if (const LONG status = LoadHiveFile(name, file, hive->userFile, hive->userKey); status != ERROR_SUCCESS) {
      reason = "cannot load " + Narrow(file) + ": " + ErrorText(static_cast<DWORD>(status));
      return nullptr;
    }
    // Without its classes file the user's classes are read from the hive's Software\Classes.
    const std::wstring classes = WithTrailingBackslash(folder) + L"AppData\\Local\\Microsoft\\Windows\\UsrClass.dat";
    if (FileExistsW(classes) &&
        LoadHiveFile(name + L"_Classes", classes, hive->classesFile, hive->classesKey) != ERROR_SUCCESS) {
      hive->classesKey.Release();
    }
  }
  hive->user = std::make_unique<HiveRegistry>(hive->userKey.Get());
  if (hive->classesKey) hive->classes = std::make_unique<HiveRegistry>(hive->classesKey.Get());
  return hive;
}

std::string Win32UserHives::AccountName(std::string_view sidText) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(Widen(sidText).c_str(), &sid)) return {};
  UniqueLocalMemory owner(sid);
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameLength = 256;
  DWORD domainLength = 256;
  SID_NAME_USE use{};
  if (!LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use)) return {};
  std::wstring full = domainLength > 0 ? std::wstring(domain, domainLength) + L"\\" : std::wstring();
  full.append(name, nameLength);
  return Narrow(full);
}

}  // namespace kv::win
