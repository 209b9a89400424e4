// What the guard watches for changes, learnt from the scan itself: recording
// wrappers around the platform note every key the scan opens, every folder it
// lists and the folder of every file it looks at or reads. Whatever a place of
// the scanner reads is watched without a second list of places.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform.h"

namespace kv {

// A folder as the watch and the checksum cache compare it: with one trailing
// backslash and ASCII case folded.
std::string FolderKey(std::string_view folder);

struct WatchedKey {
  RootKey root = RootKey::LocalMachine;
  std::string path;     // as the scan opened it, without a leading backslash
  bool opened = false;  // false: the key is missing; its creation is what to watch for
  bool operator==(const WatchedKey&) const = default;
};

struct WatchedFolder {
  std::string path;      // with a trailing backslash, as the scan spelt it
  bool tree = false;     // with every subfolder
  bool operator==(const WatchedFolder&) const = default;
};

// Every key is watched with its subkeys, so a key below another watched one is
// left out; so is a missing key below an opened one.
struct WatchSet {
  std::vector<WatchedKey> keys;
  std::vector<WatchedFolder> folders;
  bool operator==(const WatchSet&) const = default;
};

// Collects what one scan reads; Take() gives it as a WatchSet.
class WatchRecorder {
 public:
  void Key(RootKey root, std::string_view path, bool opened);
  void Folder(std::string_view folder, bool tree = false);
  void FileFolder(std::string_view path);
  WatchSet Take();

 private:
  // By (root, folded path) and folded folder: each once, the first spelling kept.
  std::map<std::pair<uint32_t, std::string>, WatchedKey> keys_;
  std::map<std::string, WatchedFolder> folders_;
};

// The platform as the scan sees it, with the registry, the files, the ini
// files, the Task Scheduler and the services noting what they were asked into
// a WatchRecorder. Everything is passed on unchanged.
class RecordingPlatform {
 public:
  RecordingPlatform(const Platform& inner, WatchRecorder& recorder);
  ~RecordingPlatform();
  RecordingPlatform(const RecordingPlatform&) = delete;
  RecordingPlatform& operator=(const RecordingPlatform&) = delete;
  const Platform& Get() const { return *platform_; }

 private:
  class RecordedRegistry;
  class RecordedFiles;
  class RecordedProfiles;
  class RecordedTasks;
  class RecordedServices;
  std::unique_ptr<RecordedRegistry> registry_;
  std::unique_ptr<RecordedFiles> files_;
  std::unique_ptr<RecordedProfiles> profiles_;
  std::unique_ptr<RecordedTasks> tasks_;
  std::unique_ptr<RecordedServices> services_;
  std::unique_ptr<Platform> platform_;
};

// Where the system keeps what the Task Scheduler and the service manager
// list, watched when the scan asks them.
inline constexpr char kTaskFolderName[] = "Tasks";
inline constexpr char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services";

}  // namespace kv
