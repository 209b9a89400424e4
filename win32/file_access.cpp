#include "win32/file_access.h"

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

bool AccessListOf(PSECURITY_DESCRIPTOR descriptor, FileAccessList& list) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) {
    return false;
  }
  FileAccessList made;
  made.ownerSid = SidText(owner);
  if (!present || dacl == nullptr) {
    made.noList = true;  // no access list grants everyone everything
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

bool Win32FileSystem::AccessList(std::string_view path, FileAccessList& list) {
  const std::wstring wide = WithoutLastSeparator(RealFilePath(path));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  UniqueLocalMemory descriptorOwner(descriptor);
  return AccessListOf(descriptor, list);
}

}  // namespace kv::win
