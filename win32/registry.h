// The registry through the native 64-bit view, so a 32-bit build sees the same
// keys as a 64-bit one.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <windows.h>

#include "core/platform.h"

namespace kv::win {

// The system's handle of a root key.
HKEY RootHandle(RootKey root);

class Win32Registry final : public IRegistry {
 public:
  std::unique_ptr<IRegistryKey> Open(RootKey root, std::string_view path, RegAccess access) override;
  bool DeleteKey(RootKey root, std::string_view path) override;
};

// A key below an open key (a user's hive loaded for a scan), as Win32Registry::Open opens below a root.
std::unique_ptr<IRegistryKey> OpenBelow(HKEY base, std::string_view path, RegAccess access);

// The key Win32Registry::Open reaches, for its values' exact names and data (IExactNames::OpenKey).
std::unique_ptr<IExactKey> OpenExactKey(RootKey root, std::string_view path, RegAccess access);

// The data of a value as the core's text (exposed for tests of odd sizes):
// strings up to the first NUL, numbers in decimal, multi-strings joined by
// blanks, everything else as lower-case hex bytes separated by blanks.
RegValue RenderRegValue(unsigned long type, const unsigned char* data, size_t size);

}  // namespace kv::win
