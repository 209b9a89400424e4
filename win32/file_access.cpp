// Who may change a file or folder: its owner and the allowing entries of its
// access list, read through GetNamedSecurityInfoW (IFileSystem::AccessList).
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "win32/files.h"
#include "win32/handles.h"
#include "win32/real_names.h"
#include "win32/strconv.h"

namespace kv::win {
namespace {

// "" for a SID that cannot be read or written out: it is nobody's we trust.
std::string SidText(PSID sid) {
  if (sid == nullptr || !IsValidSid(sid)) return {};
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return {};
  UniqueLocalMemory owner(text);
  return Narrow(text);
}

// A folder's name without its last separator, except a drive's root ("C:\").
std::wstring WithoutLastSeparator(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') &&
         !(path.size() == 3 && path[1] == L':')) {
    path.pop_back();
  }
  return path;
}

}  // namespace

bool Win32FileSystem::AccessList(std::string_view path, FileAccessList& list) {
  const std::wstring wide = WithoutLastSeparator(RealFilePath(path));
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  UniqueLocalMemory descriptorOwner(descriptor);
  FileAccessList made;
  made.ownerSid = SidText(owner);
  if (dacl == nullptr) {
    made.noList = true;  // a NULL access list grants everyone everything
    list = std::move(made);
    return true;
  }
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // for what the folder holds, not for itself
    AccessGrant grant;
    switch (header->AceType) {
      case ACCESS_DENIED_ACE_TYPE:
      case ACCESS_DENIED_OBJECT_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
        continue;  // they only take rights away; left out, the answer errs towards "may change"
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        // Both begin with the mask and the trustee's SID.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        grant.rights = allowed->Mask;
        grant.sid = SidText(const_cast<DWORD*>(&allowed->SidStart));
        break;
      }
      default:
        // Another kind of allowing entry: taken as everything for a trustee we cannot name.
        grant.rights = FILE_ALL_ACCESS;
        break;
    }
    DWORD rights = grant.rights;
    MapGenericMask(&rights, &mapping);
    grant.rights = rights;
    made.grants.push_back(std::move(grant));
  }
  list = std::move(made);
  return true;
}

}  // namespace kv::win
