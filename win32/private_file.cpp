/*
 * Writes data to a file whose access list is already in force when the name appears. The
 * descriptor is built first from the SID in the process token and passed to the creating call, so
 * no later change of rights is needed.
 */
#include "win32/private_file.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <vector>

#include "win32/handles.h"

namespace kv::win {

namespace {

// "D:P(A;;FA;;;<the user's SID>)": no inherited entries, full access for this user alone.
bool OwnerOnlyDescriptor(UniqueLocalMemory& descriptor) {
  UniqueHandle<ProcessHandleTraits> token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) return false;
  DWORD size = 0;
  // This first call is expected to fail; it only reports the size, which varies with the length of
  // the SID.
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return false;
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  LPWSTR sidText = nullptr;
  if (!ConvertSidToStringSidW(user->User.Sid, &sidText)) return false;
  // Frees the text on each return below; sddl holds its own copy.
  UniqueLocalMemory sidOwner(sidText);
  const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sidText) + L")";
  PSECURITY_DESCRIPTOR made = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made, nullptr))
    return false;
  descriptor.Reset(made);
  return true;
}

}  // namespace

bool WriteNewPrivateFile(const std::wstring& path, std::string_view data) {
  UniqueLocalMemory descriptor;
  if (!OwnerOnlyDescriptor(descriptor)) return false;
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.Get(), FALSE};
  // CREATE_NEW fails on any existing name; the reparse flag keeps a link from being followed.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // Returns without deleting, since a file under this name may be someone else's.
  if (!file) return false;
  bool ok = true;
  for (std::string_view rest = data; ok && !rest.empty();) {
    // Pieces of at most 1 MiB keep the size within a DWORD: 2.5 MiB goes out as 1, 1 and 0.5.
    // Empty data skips the loop and leaves an empty file.
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(rest.size(), 1 << 20));
    DWORD written = 0;
    ok = WriteFile(file.Get(), rest.data(), piece, &written, nullptr) && written == piece;
    rest.remove_prefix(piece);
  }
  ok = ok && FlushFileBuffers(file.Get());
  // Closed first, because the unshared handle would block the delete.
  file.Reset();
  if (!ok) DeleteFileW(path.c_str());
  return ok;
}

}  // namespace kv::win
