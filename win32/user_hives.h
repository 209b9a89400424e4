// Users' registry hives for an every-user scan: HKEY_USERS\<SID> while the
// user is logged on, else the profile's NTUSER.DAT (and UsrClass.dat) loaded
// for the scan and unloaded when the hive object ends.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/user_platform.h"

namespace kv::win {

// The name below HKEY_USERS under which a profile's hive file is loaded for a
// scan; a leftover of a scan that was killed is unloaded before the next load.
std::wstring ScanHiveName(std::string_view sid);

class Win32UserHives final : public IUserHives {
 public:
  // RegLoadAppKey (no privilege beyond reading the file) where it gives a
  // usable key; else RegLoadKey into HKEY_USERS with the backup and restore
  // privileges, which an administrator or the system account holds.
  std::unique_ptr<IUserHive> Open(const UserProfile& profile, std::string& reason) override;
  std::string AccountName(std::string_view sid) override;
};

}  // namespace kv::win
