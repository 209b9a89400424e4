/*
 * Runs the autostart scan once for the machine and once more for each user profile, handing the
 * same scanner differently wrapped platforms. ScanAllUsers drives this: the first pass gets a
 * platform whose current-user root opens nothing, then each profile's hive is opened, its folders
 * are worked out and a second wrapper presents that hive as the current user. The small classes
 * either forward to a real object or answer with failure. ExpandForUser serves both passes and the
 * folder lookup. The wrappers hold references, so the machine's objects and the hive must outlive
 * them.
 */
#include "core/user_platform.h"

#include <array>
#include <exception>
#include <set>
#include <utility>

#include "core/language.h"
#include "core/paths.h"
#include "core/scanner.h"
#include "core/text.h"

namespace kv {

namespace {

constexpr std::string_view kProfileList = "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr std::string_view kUserShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr std::string_view kShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Written without a leading backslash, unlike the paths above, because UserRegistry::Open compares
// it after removing one.
constexpr std::string_view kClasses = "Software\\Classes";

// The result points into `folders` and is valid only as long as that object. nullptr means the
// name is not a user variable; a pointer to an empty text still counts as a match, and the
// variable is then replaced by nothing.
const std::string* UserVariable(const UserFolders& folders, std::string_view name) {
  if (EqualsNoCaseAscii(name, "USERPROFILE")) return &folders.profile;
  if (EqualsNoCaseAscii(name, "APPDATA")) return &folders.appData;
  if (EqualsNoCaseAscii(name, "LOCALAPPDATA")) return &folders.localAppData;
  return nullptr;
}

// ---- The machine without users ----

class NoUserRegistry final : public IRegistry {
 public:
  explicit NoUserRegistry(IRegistry& machine) : machine_(machine) {}
  std::unique_ptr<IRegistryKey> Open(RootKey root, std::string_view path, RegAccess access) override {
    // nullptr is also what a key that cannot be opened gives, so callers need no special case for
    // the missing user.
    if (root == RootKey::CurrentUser) return nullptr;
    return machine_.Open(root, path, access);
  }

 private:
  IRegistry& machine_;
};

// The system with the user's folder variables mapped (or kept as written).
class UserSystem final : public ISystem {
 public:
  UserSystem(ISystem& machine, const UserFolders* folders, std::string sid)
      : machine_(machine), folders_(folders), sid_(std::move(sid)) {}
  std::string WindowsFolder() override { return machine_.WindowsFolder(); }
  std::string SystemFolder() override { return machine_.SystemFolder(); }
  std::string ModuleFileName() override { return machine_.ModuleFileName(); }
  std::string ExpandEnvironment(std::string_view text) override { return ExpandForUser(machine_, folders_, text); }
  // The SID given at construction, so during a user's pass it is the scanned profile's and not
  // that of the account running the program.
  std::string UserSid() override { return sid_; }

 private:
  ISystem& machine_;
  // Not owned. nullptr is a valid value and keeps the variables as written; otherwise the folders
  // must live as long as this object.
  const UserFolders* folders_;
  std::string sid_;
};

// Keys can also be opened by exact name, past NoUserRegistry, so the current user has to be shut
// out here as well. The other calls name files rather than a registry root and go straight
// through.
class NoUserExactNames final : public IExactNames {
 public:
  explicit NoUserExactNames(IExactNames& machine) : machine_(machine) {}
  std::unique_ptr<IExactKey> OpenKey(RootKey root, std::string_view path, RegAccess access) override {
    if (root == RootKey::CurrentUser) return nullptr;
    return machine_.OpenKey(root, path, access);
  }
  bool ReadProfileValue(std::string_view file, std::string_view section, std::string_view key,
                        std::string& valueUtf8) override {
    return machine_.ReadProfileValue(file, section, key, valueUtf8);
  }
  bool WriteProfileValue(std::string_view file, std::string_view section, std::string_view key,
                         std::string_view valueUtf8) override {
    return machine_.WriteProfileValue(file, section, key, valueUtf8);
  }
  bool RealPath(std::string_view path, std::string& utf8) override { return machine_.RealPath(path, utf8); }
  bool CopyNewTo(std::string_view from, std::string_view toUtf8) override { return machine_.CopyNewTo(from, toUtf8); }

 private:
  IExactNames& machine_;
};

// ---- One user: the machine's own places answer nothing ----

class UserRegistry final : public IRegistry {
 public:
  explicit UserRegistry(IUserHive& hive) : hive_(hive) {}
  std::unique_ptr<IRegistryKey> Open(RootKey root, std::string_view path, RegAccess access) override {
    if (root != RootKey::CurrentUser) return nullptr;
    std::string_view rest = path;
    // Dropping one leading backslash lets "\Software\Classes" and "Software\Classes" match the
    // same prefix.
    if (rest.starts_with('\\')) rest.remove_prefix(1);
    // HKEY_CURRENT_USER\Software\Classes is the user's classes hive.
    IRegistry* classes = hive_.Classes();
    // The prefix must end at a key boundary: "Software\Classes" and "Software\Classes\CLSID" go to
    // the classes hive, but "Software\ClassesOld" has 'O' at index 16 and stays in the user's main
    // hive. What is passed on keeps its backslash, here "\CLSID", or is empty for the classes root
    // itself.
    if (classes && StartsWithNoCaseAscii(rest, kClasses) &&
        (rest.size() == kClasses.size() || rest[kClasses.size()] == '\\')) {
      return classes->Open(RootKey::CurrentUser, rest.substr(kClasses.size()), access);
    }
    // Software\Classes also ends up here when the user has no classes hive.
    return hive_.User().Open(RootKey::CurrentUser, rest, access);
  }

 private:
  IUserHive& hive_;
};

// Reads and writes both fail, so a user's pass can neither list nor change a machine's ini entry.
// ReadString leaves its output untouched, so callers must go by the return value.
class NoProfiles final : public IProfileFiles {
 public:
  bool KeyExists(std::string_view, std::string_view, std::string_view) override { return false; }
  bool ReadString(std::string_view, std::string_view, std::string_view, std::string&) override { return false; }
  bool WriteString(std::string_view, std::string_view, std::string_view, std::string_view) override { return false; }
  bool DeleteKey(std::string_view, std::string_view, std::string_view) override { return false; }
  bool Flush(std::string_view) override { return false; }
};

class NoTasks final : public ITaskScheduler {
 public:
  bool Tasks(std::vector<ScheduledTask>&) override { return false; }
  bool SetEnabled(std::string_view, bool) override { return false; }
  bool Delete(std::string_view) override { return false; }
  bool RemoveProgram(std::string_view, size_t, const TaskProgram&) override { return false; }
};

class NoServices final : public IServices {
 public:
  bool Services(std::vector<ServiceConfig>&) override { return false; }
  bool SetStartType(std::string_view, uint32_t) override { return false; }
};

// WMI and BITS are the machine's: read once, with the machine's places.
class NoWmi final : public IWmiSubscriptions {
 public:
  // Reports that the list is not available rather than an empty one read with success; the vector
  // stays as it was.
  WmiListing Bindings(std::vector<WmiBinding>&) override { return WmiListing::NotAvailable; }
  bool Delete(std::string_view, std::string_view, std::string_view) override { return false; }
};

class NoBits final : public IBitsJobs {
 public:
  bool Jobs(std::vector<BitsJob>&) override { return false; }
  bool Cancel(std::string_view) override { return false; }
  bool Suspend(std::string_view) override { return false; }
  bool Resume(std::string_view) override { return false; }
};

class NoProcesses final : public IProcesses {
 public:
  bool Snapshot(std::vector<ProcessRecord>&) override { return false; }
  bool Terminate(uint32_t, uint64_t) override { return false; }
};

// Refuses the current user too, unlike NoUserExactNames, so in a user's pass registry keys are
// reached only through UserRegistry.
class NoExactNames final : public IExactNames {
 public:
  std::unique_ptr<IExactKey> OpenKey(RootKey, std::string_view, RegAccess) override { return nullptr; }
  bool ReadProfileValue(std::string_view, std::string_view, std::string_view, std::string&) override {
    return false;
  }
  bool WriteProfileValue(std::string_view, std::string_view, std::string_view, std::string_view) override {
    return false;
  }
  bool RealPath(std::string_view, std::string&) override { return false; }
  bool CopyNewTo(std::string_view, std::string_view) override { return false; }
};

// A missing key, a missing value and an empty value all give an empty text, which ReadUserFolders
// takes as the sign to try its next source.
std::string ReadFolderValue(IRegistry& hive, std::string_view keyPath, std::string_view name) {
  auto key = hive.Open(RootKey::CurrentUser, keyPath, RegAccess::ReadOnly);
  RegValue value;
  if (!key || !key->ReadValue(name, value)) return {};
  return value.text;
}

}  // namespace

// Walks the text by pairs of percent signs. In "%SystemRoot%\a;%APPDATA%\b" the first pair is no
// user variable, so it waits in the pending part; at %APPDATA% the pending "%SystemRoot%\a;" is
// expanded by `system`, the user's folder is appended, and "\b" is expanded after the loop.
// Handing the whole text to `system` would let it fill in the folders of the account running the
// program.
std::string ExpandForUser(ISystem& system, const UserFolders* folders, std::string_view text) {
  // Each variable maps to its own spelling, so the loop needs no separate case for keeping them. A
  // variable written in lower case comes out in capitals.
  static const UserFolders kKept{"%USERPROFILE%", "%APPDATA%", "%LOCALAPPDATA%"};
  const UserFolders& mapped = folders ? *folders : kKept;
  std::string out;
  size_t start = 0;  // the part not yet expanded
  size_t from = 0;
  for (;;) {
    const size_t open = text.find('%', from);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    const std::string* folder = UserVariable(mapped, text.substr(open + 1, close - open - 1));
    if (folder) {
      if (open > start) out += system.ExpandEnvironment(text.substr(start, open - start));
      // The folder is appended as it is and not expanded again; with kKept that is what keeps the
      // variable in the result.
      out += *folder;
      start = close + 1;
    }
    // `from` moves past every pair, but `start` only past a replaced one, so an unknown variable
    // stays whole in the part that `system` expands later.
    from = close + 1;
  }
  if (start < text.size()) out += system.ExpandEnvironment(text.substr(start));
  return out;
}

// Entries are gathered in a local vector and moved out at the end, so a failed open cannot leave
// `profiles` half filled. On success the earlier contents are replaced, not added to, and an empty
// list still counts as success.
bool ReadProfileList(IRegistry& registry, ISystem& system, std::vector<UserProfile>& profiles) {
  auto list = registry.Open(RootKey::LocalMachine, kProfileList, RegAccess::ReadOnly);
  std::vector<NamedRegKey> subkeys;
  if (!list || !list->OpenSubkeys(subkeys)) return false;
  std::vector<UserProfile> read;
  for (const auto& [sid, key] : subkeys) {
    RegValue folder;
    // A subkey without a profile folder is skipped silently and does not make the whole read fail.
    if (!key->ReadValue("ProfileImagePath", folder) || folder.text.empty()) continue;
    read.push_back({sid, system.ExpandEnvironment(folder.text)});
  }
  profiles = std::move(read);
  return true;
}

UserFolders ReadUserFolders(IRegistry& userHive, ISystem& system, std::string_view profileFolder) {
  UserFolders folders;
  folders.profile = std::string(WithoutTrailingSeparators(profileFolder));
  // A copy taken before the other two folders are known, so the expansion of one value does not
  // depend on which folder was looked up first.
  const UserFolders profileOnly = folders;
  const auto folderOf = [&](std::string_view userShellName, std::string_view shellName, std::string_view below) {
    // The system expands User Shell Folders values for the user they belong to.
    std::string text = ReadFolderValue(userHive, kUserShellFolders, userShellName);
    // With the profile C:\Users\ann, "%USERPROFILE%\AppData\Roaming" becomes
    // "C:\Users\ann\AppData\Roaming".
    if (!text.empty()) return ExpandForUser(system, &profileOnly, text);
    // A Shell Folders value is used as read, with no expansion. Only when it is empty too is the
    // folder built below the profile.
    text = ReadFolderValue(userHive, kShellFolders, shellName);
    return text.empty() ? JoinPath(folders.profile, below) : text;
  };
  folders.appData = folderOf("AppData", "AppData", "AppData\\Roaming");
  folders.localAppData = folderOf("Local AppData", "Local AppData", "AppData\\Local");
  return folders;
}

// Holds the wrappers that Get() refers to, so a Platform obtained from it must not be used after
// the MachinePlatform is gone. The SID is asked for once, here.
struct MachinePlatform::Parts {
  explicit Parts(const Platform& m)
      : registry(m.registry), system(m.system, nullptr, m.system.UserSid()), exact(m.exact) {}
  NoUserRegistry registry;
  UserSystem system;
  NoUserExactNames exact;
};

MachinePlatform::MachinePlatform(const Platform& machine)
    : machine_(machine), parts_(std::make_unique<Parts>(machine)) {}
// Defined here and not in the header because unique_ptr needs the complete Parts to delete it.
MachinePlatform::~MachinePlatform() = default;

// Members copied by name: a member added to Platform is one more line here.
Platform MachinePlatform::Get() {
  return Platform{
      .registry = parts_->registry,
      .profiles = machine_.profiles,
      .files = machine_.files,
      .shell = machine_.shell,
      .system = parts_->system,
      .processes = machine_.processes,
      .tasks = machine_.tasks,
      .services = machine_.services,
      .exact = parts_->exact,
      .ownPriority = machine_.ownPriority,
      .wmi = machine_.wmi,
      .bits = machine_.bits,
      .signatures = machine_.signatures,
  };
}

// `system` points at the `folders` member beside it, a copy of the caller's, so the caller's
// object may go after construction. Parts must stay at one address for that pointer to hold, which
// its place on the heap ensures; a copied or moved Parts would still point into the old one.
struct UserPlatform::Parts {
  Parts(const Platform& m, IUserHive& hive, const UserFolders& userFolders, std::string sid)
      : registry(hive), folders(userFolders), system(m.system, &folders, std::move(sid)) {}
  UserRegistry registry;
  UserFolders folders;
  UserSystem system;
  NoProfiles profiles;
  NoTasks tasks;
  NoServices services;
  NoProcesses processes;
  NoExactNames exact;
  NoWmi wmi;
  NoBits bits;
};

UserPlatform::UserPlatform(const Platform& machine, IUserHive& hive, const UserFolders& folders,
                           std::string_view sid)
    : machine_(machine), parts_(std::make_unique<Parts>(machine, hive, folders, std::string(sid))) {}
UserPlatform::~UserPlatform() = default;

// The result refers to objects inside parts_ and must not outlive this UserPlatform. A member
// taken from machine_ by mistake would bring the machine's entries into each user's list.
Platform UserPlatform::Get() {
  return Platform{
      .registry = parts_->registry,
      .profiles = parts_->profiles,
      .files = machine_.files,
      .shell = machine_.shell,
      .system = parts_->system,
      .processes = parts_->processes,
      .tasks = parts_->tasks,
      .services = parts_->services,
      .exact = parts_->exact,
      .ownPriority = machine_.ownPriority,
      .wmi = parts_->wmi,
      .bits = parts_->bits,
      .signatures = machine_.signatures,
  };
}

// Keeps the order of the table. Pass the `system` the table was scanned with: it decides whose
// folders the variables in an entry stand for when the program file is worked out.
std::vector<ListedEntry> ListEntries(const AutostartTable& entries, const AutostartPaths& paths, ISystem& system) {
  std::vector<ListedEntry> listed;
  listed.reserve(entries.size());
  for (const TAutostartEntry& record : entries) {
    ListedEntry e;
    e.record = record;
    e.filePath = EntryProgramFile(record, paths.WindowsDir, system);
    listed.push_back(std::move(e));
  }
  return listed;
}

void ScanAllUsers(const Platform& machine, IUserHives& hives, AutostartPaths& paths,
                  const LanguageStrings* language, AllUsersScan& result) {
  MachinePlatform machineOnly(machine);
  const Platform machinePlaces = machineOnly.Get();
  AutostartTable table;
  std::exception_ptr languageError;
  try {
    ScanAutostart(machinePlaces, paths, table, language);
  } catch (const LanguageIndexError&) {
    // Kept for the end, so that a language error does not cost the users their scan; whatever the
    // table holds by now is still listed. Other exceptions leave at once.
    languageError = std::current_exception();
  }
  result.entries = ListEntries(table, paths, machinePlaces.system);
  // A user's scan reads the machine's fixed files again; they are the machine's.
  std::set<std::string> machineIds;
  for (const ListedEntry& e : result.entries) machineIds.insert(EntryId(e));

  std::vector<UserProfile> profiles;
  // After a failure `profiles` is still empty, so the loop below does nothing and the machine's
  // entries remain the result.
  if (!ReadProfileList(machine.registry, machine.system, profiles)) {
    result.failures.push_back("the profile list cannot be read");
  }
  for (const UserProfile& profile : profiles) {
    std::string reason;
    const std::unique_ptr<IUserHive> hive = hives.Open(profile, reason);
    if (!hive) {
      result.failures.push_back(profile.sid + " (" + profile.folder + "): " + reason);
      continue;
    }
    const UserFolders folders = ReadUserFolders(hive->User(), machine.system, profile.folder);
    // `user` refers to *hive. Being declared later, it is destroyed first, before the hive ends
    // and may be unloaded; keep this order.
    UserPlatform user(machine, *hive, folders, profile.sid);
    const Platform userPlaces = user.Get();
    // A fresh copy for each user, taken after the machine's pass, so changes the scan makes to it
    // do not reach the next user or the caller.
    AutostartPaths userPaths = paths;
    AutostartTable userTable;
    // The files are the machine's in this pass too: only the user's places are read.
    ScanAutostart(userPlaces, userPaths, userTable, nullptr, nullptr, ScanPlaces::UserOnly);
    std::string name = hives.AccountName(profile.sid);
    // Without an account name the last part of the profile folder serves: "C:\Users\ann\" gives
    // "ann". The trailing separator has to go first, or the last part would be empty.
    if (name.empty()) name = std::string(FileNameOf(WithoutTrailingSeparators(profile.folder)));
    for (ListedEntry& e : ListEntries(userTable, userPaths, userPlaces.system)) {
      // Only the machine's ids are compared. The same entry found for two users is listed twice,
      // each time with its own SID.
      if (machineIds.contains(EntryId(e))) continue;
      e.userSid = profile.sid;
      e.userName = name;
      result.entries.push_back(std::move(e));
    }
  }
  // `result` is complete at this point, so a caller that catches the error can still use it.
  if (languageError) std::rethrow_exception(languageError);
}

}  // namespace kv
