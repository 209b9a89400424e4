/*
 * Learns what to watch from what a scan reads. The wrappers around registry, files, ini files,
 * tasks and services pass each call on to the real object, and the reading calls among them also
 * note a key or folder in a shared WatchRecorder. After the scan, Take() reduces the notes to a
 * WatchSet without entries that another one covers, and empties the recorder for the next scan.
 * The recorder and the wrapped objects are held by reference and must outlive the
 * RecordingPlatform.
 */
#include "core/watch_set.h"

#include "core/paths.h"
#include "core/text.h"

namespace kv {

// The closing backslash makes a plain prefix test respect whole names: "c:\win\" is no prefix of
// "c:\windows\".
std::string FolderKey(std::string_view folder) { return AsciiLower(WithTrailingBackslash(folder)); }

namespace {

// Returns a view into the caller's text, so nothing is copied and that text must stay alive.
std::string_view WithoutLeadingBackslash(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  return path;
}

// `below` lies inside `above` (both folded, `above` ending in a backslash for folders).
bool KeyBelow(std::string_view below, std::string_view above) {
  // With "software\a" above, "software\a\b" is below it because index 10 holds a backslash, while
  // "software\ab" is not. Equal paths are not below each other. Key paths come here without a
  // trailing backslash, as Key() stores them.
  return below.size() > above.size() && below.substr(0, above.size()) == above && below[above.size()] == '\\';
}

}  // namespace

// "\Software\Run\" and "SOFTWARE\RUN" fall on one record, since both ends are trimmed and the map
// key is folded. The stored path keeps the case of the first call.
void WatchRecorder::Key(RootKey root, std::string_view path, bool opened) {
  path = WithoutLeadingBackslash(path);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  auto [at, fresh] = keys_.try_emplace({static_cast<uint32_t>(root), AsciiLower(path)},
                                       WatchedKey{root, std::string(path), opened});
  // `opened` only ever goes from false to true: a key that was missing at first and opened later
  // in the scan counts as opened, whichever came last.
  if (!fresh && opened) at->second.opened = true;
}

void WatchRecorder::Folder(std::string_view folder, bool tree) {
  // Without this check an empty name would be stored as a folder to watch.
  if (folder.empty()) return;
  auto [at, fresh] = folders_.try_emplace(FolderKey(folder), WatchedFolder{WithTrailingBackslash(folder), tree});
  // A folder once noted as a tree stays one, even if it is later listed on its own.
  if (!fresh && tree) at->second.tree = true;
}

// The folder is noted rather than the file, so a file that does not exist yet is noticed when it
// appears.
void WatchRecorder::FileFolder(std::string_view path) { Folder(FolderOf(path)); }

WatchSet WatchRecorder::Take() {
  WatchSet set;
  // The map's order puts a key right after the keys above it: an opened key
  // already taken covers everything below it.
  std::vector<const std::pair<const std::pair<uint32_t, std::string>, WatchedKey>*> taken;
  for (const auto& item : keys_) {
    bool covered = false;
    // All keys taken so far are searched, not just the last one: "software\a b" sorts between
    // "software\a" and "software\a\b", because a space comes before a backslash.
    for (const auto* above : taken) {
      if (above->first.first == item.first.first && KeyBelow(item.first.second, above->first.second)) {
        covered = true;
        break;
      }
    }
    if (covered) continue;
    // Only an opened key may cover others. A missing key is listed but cannot stand in for keys
    // below it, so if "software\a" and "software\a\b" are both missing, both are listed.
    if (item.second.opened) taken.push_back(&item);
    set.keys.push_back(item.second);
  }
  // Folders are watched without their subfolders, but for trees.
  for (const auto& [key, folder] : folders_) {
    bool covered = false;
    for (const auto& [treeKey, tree] : folders_) {
      // The size test keeps a tree from covering itself, which would drop it from the set. A tree
      // inside another tree is dropped like a plain folder.
      if (tree.tree && key.size() > treeKey.size() && key.starts_with(treeKey)) covered = true;
    }
    if (!covered) set.folders.push_back(folder);
  }
  // Must come after the last use of `taken`, whose pointers lead into this map. `set` holds copies
  // and is not affected.
  keys_.clear();
  folders_.clear();
  return set;
}

class RecordingPlatform::RecordedRegistry final : public IRegistry {
 public:
  RecordedRegistry(IRegistry& inner, WatchRecorder& recorder) : inner_(inner), recorder_(recorder) {}
  std::unique_ptr<IRegistryKey> Open(RootKey root, std::string_view path, RegAccess access) override {
    auto key = inner_.Open(root, path, access);
    // Noted after the call because the record needs its outcome; a failed open is noted too, as a
    // missing key. Opens with any other access are passed on without a note. The key returned is
    // the inner one, so subkeys read through it are not noted one by one, and the watch on the
    // opened key covers them.
    if (access == RegAccess::ReadOnly) recorder_.Key(root, path, key != nullptr);
    return key;
  }

 private:
  IRegistry& inner_;
  WatchRecorder& recorder_;
};

// Calls that look at or read a file note its folder before passing on, so the note is made even
// when the call fails. Calls that change files leave no note, and neither do FolderExists and
// AccessList. A new reading method needs its own note here, or changes to what it read go
// unnoticed.
class RecordingPlatform::RecordedFiles final : public IFileSystem {
 public:
  RecordedFiles(IFileSystem& inner, WatchRecorder& recorder) : inner_(inner), recorder_(recorder) {}
  bool FileExists(std::string_view path) override {
    recorder_.FileFolder(path);
    return inner_.FileExists(path);
  }
  bool FolderExists(std::string_view path) override { return inner_.FolderExists(path); }
  bool ListFolder(std::string_view folder, std::vector<FolderItem>& items) override {
    recorder_.Folder(folder);
    return inner_.ListFolder(folder, items);
  }
  bool GetAttributes(std::string_view path, uint32_t& attributes) override {
    recorder_.FileFolder(path);
    return inner_.GetAttributes(path, attributes);
  }
  bool SetAttributes(std::string_view path, uint32_t attributes) override {
    return inner_.SetAttributes(path, attributes);
  }
  bool CopyNew(std::string_view from, std::string_view to) override { return inner_.CopyNew(from, to); }
  bool Delete(std::string_view path) override { return inner_.Delete(path); }
  bool CreateFolders(std::string_view path) override { return inner_.CreateFolders(path); }
  bool ReadWhole(std::string_view path, std::string& data) override {
    recorder_.FileFolder(path);
    return inner_.ReadWhole(path, data);
  }
  bool WriteWhole(std::string_view path, std::string_view data) override { return inner_.WriteWhole(path, data); }
  std::unique_ptr<IReadStream> OpenRead(std::string_view path) override {
    recorder_.FileFolder(path);
    return inner_.OpenRead(path);
  }
  bool Identity(std::string_view path, FileIdentity& identity) override {
    recorder_.FileFolder(path);
    return inner_.Identity(path, identity);
  }
  bool AccessList(std::string_view path, FileAccessList& list) override { return inner_.AccessList(path, list); }
  std::unique_ptr<IReadStream> OpenReadHeld(std::string_view path) override {
    recorder_.FileFolder(path);
    return inner_.OpenReadHeld(path);
  }

 private:
  IFileSystem& inner_;
  WatchRecorder& recorder_;
};

// Only KeyExists and ReadString note the ini file's folder. Writing, deleting and flushing leave
// the watch as it is.
class RecordingPlatform::RecordedProfiles final : public IProfileFiles {
 public:
  RecordedProfiles(IProfileFiles& inner, WatchRecorder& recorder) : inner_(inner), recorder_(recorder) {}
  bool KeyExists(std::string_view file, std::string_view section, std::string_view key) override {
    recorder_.FileFolder(file);
    return inner_.KeyExists(file, section, key);
  }
  bool ReadString(std::string_view file, std::string_view section, std::string_view key,
                  std::string& value) override {
    recorder_.FileFolder(file);
    return inner_.ReadString(file, section, key, value);
  }
  bool WriteString(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view value) override {
    return inner_.WriteString(file, section, key, value);
  }
  bool DeleteKey(std::string_view file, std::string_view section, std::string_view key) override {
    return inner_.DeleteKey(file, section, key);
  }
  bool Flush(std::string_view file) override { return inner_.Flush(file); }

 private:
  IProfileFiles& inner_;
  WatchRecorder& recorder_;
};

// The scheduler keeps each task as a file below the system folder's Tasks.
class RecordingPlatform::RecordedTasks final : public ITaskScheduler {
 public:
  RecordedTasks(ITaskScheduler& inner, ISystem& system, WatchRecorder& recorder)
      : inner_(inner), system_(system), recorder_(recorder) {}
  bool Tasks(std::vector<ScheduledTask>& tasks) override {
    const std::string systemFolder = system_.SystemFolder();
    // Noted as a tree because tasks may lie in subfolders: "C:\Windows\System32" gives the tree
    // "C:\Windows\System32\Tasks\". Without a known system folder nothing is noted.
    if (!systemFolder.empty()) recorder_.Folder(JoinPath(systemFolder, kTaskFolderName), true);
    return inner_.Tasks(tasks);
  }
  bool SetEnabled(std::string_view path, bool enabled) override { return inner_.SetEnabled(path, enabled); }
  bool Delete(std::string_view path) override { return inner_.Delete(path); }
  bool RemoveProgram(std::string_view path, size_t index, const TaskProgram& expected) override {
    return inner_.RemoveProgram(path, index, expected);
  }

 private:
  ITaskScheduler& inner_;
  ISystem& system_;
  WatchRecorder& recorder_;
};

// The service manager keeps its configuration in the registry.
class RecordingPlatform::RecordedServices final : public IServices {
 public:
  RecordedServices(IServices& inner, WatchRecorder& recorder) : inner_(inner), recorder_(recorder) {}
  bool SetStartType(std::string_view name, uint32_t startType) override {
    return inner_.SetStartType(name, startType);
  }
  bool Services(std::vector<ServiceConfig>& services) override {
    // Noted as opened without trying to open it, so in Take() it also covers service keys the scan
    // opens through the registry.
    recorder_.Key(RootKey::LocalMachine, kServicesKey, true);
    return inner_.Services(services);
  }

 private:
  IServices& inner_;
  WatchRecorder& recorder_;
};

// platform_ refers to the five wrappers, so it has to be built after them; the class declares it
// last, and members are built in that order. The Platform is filled by position, so the arguments
// must follow the order of its members. What is taken straight from `inner`, such as the shell or
// WMI, is used without being noted.
RecordingPlatform::RecordingPlatform(const Platform& inner, WatchRecorder& recorder)
    : registry_(std::make_unique<RecordedRegistry>(inner.registry, recorder)),
      files_(std::make_unique<RecordedFiles>(inner.files, recorder)),
      profiles_(std::make_unique<RecordedProfiles>(inner.profiles, recorder)),
      tasks_(std::make_unique<RecordedTasks>(inner.tasks, inner.system, recorder)),
      services_(std::make_unique<RecordedServices>(inner.services, recorder)),
      platform_(std::make_unique<Platform>(Platform{*registry_, *profiles_, *files_, inner.shell, inner.system,
                                                    inner.processes, *tasks_, *services_, inner.exact,
                                                    inner.ownPriority, inner.wmi, inner.bits,
                                                    inner.signatures})) {}

// Defined here, where the nested wrapper classes are complete and unique_ptr can delete them.
RecordingPlatform::~RecordingPlatform() = default;

}  // namespace kv
