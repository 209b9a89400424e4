// Private profile (ini) files through the system's profile API, which keeps
// the system's own caching and mapping of win.ini and system.ini.
#pragma once

#include "core/platform.h"

namespace kv::win {

class Win32Profiles final : public IProfileFiles {
 public:
  bool KeyExists(std::string_view file, std::string_view section, std::string_view key) override;
  bool ReadString(std::string_view file, std::string_view section, std::string_view key,
                  std::string& value) override;
  bool WriteString(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view value) override;
  bool DeleteKey(std::string_view file, std::string_view section, std::string_view key) override;
  bool Flush(std::string_view file) override;
};

// Win32Profiles::ReadString and WriteString with the value in UTF-8 (IExactNames).
bool ReadProfileStringUtf8(std::string_view file, std::string_view section, std::string_view key,
                           std::string& valueUtf8);
bool WriteProfileStringUtf8(std::string_view file, std::string_view section, std::string_view key,
                            std::string_view valueUtf8);

}  // namespace kv::win
