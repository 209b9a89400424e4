// Exact names and texts (UTF-8, values as stored) of the registry, ini files
// and files: the same objects the general interfaces reach by ANSI names.
#pragma once

#include "core/platform.h"
#include "win32/files.h"
#include "win32/profile.h"
#include "win32/registry.h"

namespace kv::win {

class Win32ExactNames final : public IExactNames {
 public:
  std::unique_ptr<IExactKey> OpenKey(RootKey root, std::string_view path, RegAccess access) override {
    return OpenExactKey(root, path, access);
  }
  bool ReadProfileValue(std::string_view file, std::string_view section, std::string_view key,
                        std::string& valueUtf8) override {
    return ReadProfileStringUtf8(file, section, key, valueUtf8);
  }
  bool WriteProfileValue(std::string_view file, std::string_view section, std::string_view key,
                         std::string_view valueUtf8) override {
    return WriteProfileStringUtf8(file, section, key, valueUtf8);
  }
  bool RealPath(std::string_view path, std::string& utf8) override { return RealFullPathUtf8(path, utf8); }
  bool CopyNewTo(std::string_view from, std::string_view toUtf8) override { return CopyNewToUtf8(from, toUtf8); }
};

}  // namespace kv::win
