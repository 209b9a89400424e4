// The machine as one user of it sees it, so the unchanged scanner reads any
// user's places: the scanner reads a user's registry only through
// RootKey::CurrentUser and the user's folders only through %USERPROFILE%,
// %APPDATA% and %LOCALAPPDATA%, and these two decorators map exactly those.
//
// An every-user scan reads the machine once through MachinePlatform (no
// user's places at all), then each user through UserPlatform (that user's
// places and nothing of the machine's). Files are the machine's in both, so a
// user's pass also tells the scanner to read the user's places only
// (ScanPlaces::UserOnly): the task files of System32\Tasks, the Windows
// folder's files and the program folders' are read in the machine's pass alone.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry_listing.h"
#include "core/platform.h"

namespace kv {

class LanguageStrings;
struct AutostartPaths;

// One profile of the machine's ProfileList.
struct UserProfile {
  std::string sid;
  std::string folder;  // ProfileImagePath, expanded
};

// Every profile of HKLM\...\ProfileList with a profile folder, in registry order.
// False when the list cannot be opened; profiles untouched then.
bool ReadProfileList(IRegistry& registry, ISystem& system, std::vector<UserProfile>& profiles);

// A user's registry: the hive (HKEY_USERS\<SID> or NTUSER.DAT loaded for the
// scan) and its classes (<SID>_Classes or UsrClass.dat), each opened as if it
// were RootKey::CurrentUser. The hive's owner unloads it when this ends.
class IUserHive {
 public:
  virtual ~IUserHive() = default;
  virtual IRegistry& User() = 0;
  // nullptr when the user has no classes hive of its own.
  virtual IRegistry* Classes() = 0;
};

// Loads users' hives (the Win32 layer: win32/user_hives.h).
class IUserHives {
 public:
  virtual ~IUserHives() = default;
  // nullptr with a reason when the hive can be neither opened nor loaded.
  virtual std::unique_ptr<IUserHive> Open(const UserProfile& profile, std::string& reason) = 0;
  // The account's name ("DOMAIN\user"); empty when it cannot be looked up.
  virtual std::string AccountName(std::string_view sid) = 0;
};

// The machine without any user: CurrentUser opens nothing and the user's
// folder variables stay unexpanded (so they name no folder).
class MachinePlatform {
 public:
  explicit MachinePlatform(const Platform& machine);
  ~MachinePlatform();
  MachinePlatform(const MachinePlatform&) = delete;
  MachinePlatform& operator=(const MachinePlatform&) = delete;
  Platform Get();

 private:
  struct Parts;
  const Platform machine_;  // a copy: callers may pass a temporary bundle
  std::unique_ptr<Parts> parts_;
};

// The user's folders as the variables name them.
struct UserFolders {
  std::string profile;       // %USERPROFILE%
  std::string appData;       // %APPDATA%
  std::string localAppData;  // %LOCALAPPDATA%
};

// %APPDATA% and %LOCALAPPDATA% of a user from the hive's User Shell Folders
// (expanded with the profile folder), else Shell Folders, else the profile's
// AppData\Roaming and AppData\Local.
UserFolders ReadUserFolders(IRegistry& userHive, ISystem& system, std::string_view profileFolder);

// One user: CurrentUser is the user's hive (Software\Classes the classes hive
// when there is one), the folder variables are the user's; the machine's
// registry roots, ini files, tasks, services and processes answer nothing.
// Files and the shell stay the machine's, where the user's folders lie.
class UserPlatform {
 public:
  UserPlatform(const Platform& machine, IUserHive& hive, const UserFolders& folders, std::string_view sid);
  ~UserPlatform();
  UserPlatform(const UserPlatform&) = delete;
  UserPlatform& operator=(const UserPlatform&) = delete;
  Platform Get();

 private:
  struct Parts;
  const Platform machine_;  // a copy: callers may pass a temporary bundle
  std::unique_ptr<Parts> parts_;
};

// The text with %USERPROFILE%, %APPDATA% and %LOCALAPPDATA% (any case)
// replaced by `folders` (or kept as written when folders is nullptr), and
// every other part expanded by `system`.
std::string ExpandForUser(ISystem& system, const UserFolders* folders, std::string_view text);

// What an every-user scan found.
struct AllUsersScan {
  std::vector<ListedEntry> entries;  // the machine's places, then each user's
  // One line per profile that could not be read ("S-1-5-...: reason").
  std::vector<std::string> failures;
};

// Every-user scan: the machine once, then each profile of ProfileList with its
// SID and name, reading the user's places only; a user's entry that the
// machine pass also found (a machine folder that the user's own settings name)
// is left out. A profile that cannot be read is named in
// `failures` and the others are listed. Fills filePath of every entry; throws
// what ScanAutostart throws after finishing every user.
void ScanAllUsers(const Platform& machine, IUserHives& hives, AutostartPaths& paths,
                  const LanguageStrings* language, AllUsersScan& result);

// The listed form of a scan without users: filePath filled.
std::vector<ListedEntry> ListEntries(const AutostartTable& entries, const AutostartPaths& paths, ISystem& system);

}  // namespace kv
