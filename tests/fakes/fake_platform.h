// In-memory platform for unit tests and benchmarks.
//
// It behaves like Windows where the core can tell: key paths, value names,
// file paths, ini sections and keys compare without regard to case; registry
// values enumerate in the order they were set; subkeys and folder entries in
// name order; a bare file name resolves in the current folder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/places/wmi_bindings.h"
#include "core/platform.h"

namespace kv::fake {

// Lower-cases ASCII letters, as the comparisons of this fake do.
std::string Lower(std::string_view text);

class FakeRegistry : public IRegistry {
 public:
  struct Key {
    std::string name;  // as first spelled
    std::vector<std::pair<std::string, RegValue>> values;  // in the order set
    std::map<std::string, size_t> valueIndex;               // lower-case name -> position
    std::map<std::string, std::unique_ptr<Key>> subkeys;    // by lower-case name
    std::set<std::string> refusedDwords;                    // lower-case names WriteDword fails for
    // Lower-case name -> the data bytes as stored, where the text cannot tell
    // them (a multi-string's bounds); any write of the value drops them.
    std::map<std::string, std::string> stored;

    RegValue* Find(std::string_view name);
    void Set(std::string_view name, RegValue value);  // keeps the position of an existing value
    bool Erase(std::string_view name);
  };

  std::unique_ptr<IRegistryKey> Open(RootKey root, std::string_view path, RegAccess access) override;
  bool DeleteKey(RootKey root, std::string_view path) override;
  // The same key for its exact names and data (FakeExactNames::OpenKey).
  std::unique_ptr<IExactKey> OpenExact(RootKey root, std::string_view path, RegAccess access);

  // Test set-up: each creates the key and its parents. The text is what the
  // real registry layer would render for that type. IExactKey::ReadRaw gives
  // strings and multi-strings as the system stores them (UTF-16LE, each byte
  // of the text one unit), any other type as its text.
  Key& AddKey(RootKey root, std::string_view path);
  void SetValue(RootKey root, std::string_view path, std::string_view name, RegValue value);
  void SetString(RootKey root, std::string_view path, std::string_view name, std::string_view text);
  // A second string value under a name the key already has: how two real names
  // that share one ANSI form ("HiddenЖx", "HiddenЩx") look to the core. Values()
  // lists both; lookups by name reach the first.
  void AddTwinValue(RootKey root, std::string_view path, std::string_view name, std::string_view text);
  void SetExpandString(RootKey root, std::string_view path, std::string_view name, std::string_view text);
  void SetDword(RootKey root, std::string_view path, std::string_view name, uint32_t number);
  void SetBinary(RootKey root, std::string_view path, std::string_view name, const std::vector<uint8_t>& bytes);
  void SetMultiString(RootKey root, std::string_view path, std::string_view name,
                      const std::vector<std::string>& texts);

  // Test inspection: nullptr when the key or value does not exist.
  Key* FindKey(RootKey root, std::string_view path);
  const RegValue* FindValue(RootKey root, std::string_view path, std::string_view name);

 private:
  Key* Walk(RootKey root, std::string_view path, bool create);
  std::map<uint32_t, Key> roots_;
};

class FakeFileSystem : public IFileSystem {
 public:
  struct Node {
    std::string path;  // as first spelled, without a trailing backslash
    bool folder = false;
    std::string content;
    uint32_t attributes = 0;  // without attr::Directory; folders get it when read
    bool unreadable = false;  // opening for reading fails, as for a file locked by another program
    bool locked = false;      // deleting fails, as for a running program
    uint64_t lastWrite = 0;   // a new tick at each write; SetLastWrite sets it
  };

  // When set and true for a path, WriteWhole fails and leaves the file as it was.
  std::function<bool(std::string_view resolvedPath)> failWrite;
  // The steps of WriteWhole as the real one takes them: a temporary file
  // beside the target, written, flushed, then moved over the target. When set
  // and true for a step, that step fails: the temporary file goes again and
  // the target is as it was.
  enum class WriteStep { CreateTemp, Write, Flush, Replace };
  std::function<bool(std::string_view resolvedPath, WriteStep step)> failWriteStep;
  size_t writeWholeCalls = 0;  // every call, failed or not
  // Called before each WriteWhole and Delete (a test may throw to stop there, as a power loss does).
  std::function<void(std::string_view resolvedPath)> beforeChange;

  // Where a bare name ("x.exe", no backslash and no drive) is looked up.
  std::string currentFolder = "C:\\Program Files\\Kelvane";

  bool FileExists(std::string_view path) override;
  bool FolderExists(std::string_view path) override;
  bool ListFolder(std::string_view folder, std::vector<FolderItem>& items) override;
  bool GetAttributes(std::string_view path, uint32_t& attributes) override;
  bool SetAttributes(std::string_view path, uint32_t attributes) override;
  bool CopyNew(std::string_view from, std::string_view to) override;
  bool Delete(std::string_view path) override;  // files only; a read-only file stays
  bool CreateFolders(std::string_view path) override;
  bool ReadWhole(std::string_view path, std::string& data) override;
  bool WriteWhole(std::string_view path, std::string_view data) override;  // not over a read-only file
  std::unique_ptr<IReadStream> OpenRead(std::string_view path) override;
  // Volume 1, a number fixed per path, the content's size, the node's lastWrite.
  bool Identity(std::string_view path, FileIdentity& identity) override;

  // Test set-up: parents are created as needed.
  void AddFile(std::string_view path, std::string_view content = {}, uint32_t attributes = attr::Archive);
  void AddFolder(std::string_view path, uint32_t attributes = 0);
  void SetUnreadable(std::string_view path, bool unreadable = true);
  void SetLocked(std::string_view path, bool locked = true);
  // A file's last write time, as a program that sets its time stamp back does.
  void SetLastWrite(std::string_view path, uint64_t lastWrite);
  // Listing the folder fails after `count` entries, as a listing cut short does.
  void FailListingAfter(std::string_view folder, size_t count);
  // Test inspection: nullptr when nothing lies there.
  const Node* Find(std::string_view path);

  // Full path as this fake keys it: bare names resolved, '/' as '\', no trailing backslash.
  std::string Resolve(std::string_view path) const;

  // ---- Access lists and held files (the signature cache) ----
  // An existing path's list as set, else AdministratorsOnly(), as a folder
  // below Program Files has.
  bool AccessList(std::string_view path, FileAccessList& list) override;
  // Reads as OpenRead; while the stream lives, WriteWhole and Delete of the
  // path fail. nullptr also for a path in holdFails.
  std::unique_ptr<IReadStream> OpenReadHeld(std::string_view path) override;
  void SetAccessList(std::string_view path, FileAccessList list);
  // Owned by Administrators; SYSTEM and Administrators may do everything, Users read.
  static FileAccessList AdministratorsOnly();
  bool Held(std::string_view path) const;
  std::set<std::string> holdFails;  // Lower(resolved path): another program has it open for writing

 private:
  std::map<std::string, FileAccessList> accessLists_;  // by lower-case resolved path
  std::map<std::string, int> holds_;                   // by lower-case resolved path: streams alive
  friend class HeldReadStream;

  Node* FindNode(std::string_view path);
  bool ParentExists(const std::string& resolved);
  std::map<std::string, Node> nodes_;  // by lower-case resolved path
  uint64_t writeTicks_ = 0;
  std::map<std::string, size_t> listingFailsAfter_;  // by lower-case resolved folder
};

// Ini files kept as text in the fake file system, so that a test sees the same
// file through both interfaces. Whitespace around keys and values is dropped,
// as the system's reader does.
class FakeProfiles : public IProfileFiles {
 public:
  explicit FakeProfiles(FakeFileSystem& files) : files_(files) {}

  bool KeyExists(std::string_view file, std::string_view section, std::string_view key) override;
  bool ReadString(std::string_view file, std::string_view section, std::string_view key,
                  std::string& value) override;
  // Creates the file, section and key as needed.
  bool WriteString(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view value) override;
  bool DeleteKey(std::string_view file, std::string_view section, std::string_view key) override;
  bool Flush(std::string_view file) override;

 private:
  FakeFileSystem& files_;
};

class FakeShell : public IShell {
 public:
  std::map<std::string, std::string> links;  // lower-case link path -> target
  std::map<std::string, std::string> linkArguments;  // lower-case link path -> arguments
  std::vector<std::string> runs;             // every Open target, in order
  bool runFails = false;

  void AddLink(std::string_view linkPath, std::string_view target);
  bool Open(std::string_view target) override;
  std::string ResolveShortcut(std::string_view linkPath) override;
  bool ReadShortcut(std::string_view linkPath, std::string& target, std::string& arguments) override;
};

class FakeSystem : public ISystem {
 public:
  std::string windowsFolder = "C:\\WINDOWS";
  std::string systemFolder = "C:\\WINDOWS\\system32";
  std::string moduleFileName = "C:\\Program Files\\Kelvane\\kv6.exe";

  std::string WindowsFolder() override { return windowsFolder; }
  std::string SystemFolder() override { return systemFolder; }
  std::string ModuleFileName() override { return moduleFileName; }
  // %NAME% from `environment` (names without regard to case); unknown names stay.
  std::map<std::string, std::string> environment{{"systemroot", "C:\\WINDOWS"}, {"windir", "C:\\WINDOWS"}};
  std::string ExpandEnvironment(std::string_view text) override;
  std::string userSid = "S-1-5-21-1000-2000-3000-1001";
  std::string UserSid() override { return userSid; }
};

// Registered tasks, in the order the scheduler lists them.
class FakeTaskScheduler : public ITaskScheduler {
 public:
  std::vector<ScheduledTask> tasks;
  bool unreachable = false;   // Tasks fails
  bool refuseChanges = false; // SetEnabled, Delete and RemoveProgram fail
  int listCalls = 0;

  ScheduledTask& Add(std::string_view path, bool enabled, std::vector<TaskProgram> programs);
  ScheduledTask* Find(std::string_view path);  // without regard to case

  bool Tasks(std::vector<ScheduledTask>& out) override;
  bool SetEnabled(std::string_view path, bool enabled) override;
  bool Delete(std::string_view path) override;
  bool RemoveProgram(std::string_view path, size_t index, const TaskProgram& expected) override;
};

// Services and drivers, in the order the manager lists them.
class FakeServices : public IServices {
 public:
  std::vector<ServiceConfig> services;
  bool unreachable = false;
  bool refuseChanges = false;

  ServiceConfig& Add(std::string_view name, std::string_view displayName, std::string_view imagePath,
                     uint32_t startType, bool driver = false);
  ServiceConfig* Find(std::string_view name);

  bool Services(std::vector<ServiceConfig>& out) override;
  bool SetStartType(std::string_view name, uint32_t startType) override;
};

// Running processes, in walk order.
class FakeProcesses : public IProcesses {
 public:
  std::vector<ProcessRecord> snapshot;      // in walk order
  bool snapshotFails = false;
  std::vector<uint32_t> refused;            // identifiers that Terminate refuses
  std::vector<uint32_t> terminated;         // every process ended, in order

  // path empty: a process whose path cannot be had.
  ProcessRecord& AddProcess(uint32_t pid, std::string_view exeFile, std::string_view path,
                            uint64_t creationTime = 0);

  bool Snapshot(std::vector<ProcessRecord>& records) override;
  // Ends a process of the snapshot whose identifier and creation time match.
  bool Terminate(uint32_t pid, uint64_t creationTime) override;
};

// A process record named as the process table names rows: a full path (the
// record's path) or a bare file name (a process whose path cannot be had).
ProcessRecord RecordNamed(std::string_view name);
std::vector<ProcessRecord> RecordsNamed(const std::vector<std::string>& names);

class FakeOwnPriority : public IOwnPriority {
 public:
  uint32_t priorityClass = priority::Normal;
  std::vector<uint32_t> sets;  // every class set, in order

  uint32_t Get() override { return priorityClass; }
  bool Set(uint32_t value) override;
};

// Signatures by path (compared without case): what the verifier answers for
// each file, and which files a catalog lists by which hash. A path it does not
// know is unsigned and has no version resource. Counts the calls, for the
// cache's tests.
class FakeSignatures : public ISignatures {
 public:
  std::map<std::string, SignatureFacts> embedded;                    // by Lower(path)
  std::map<std::pair<std::string, CatalogHash>, SignatureFacts> catalogs;  // by Lower(path) and hash
  std::set<std::string> cannotRun;                                   // Lower(path): VerifyEmbedded fails
  int embeddedCalls = 0;
  std::vector<CatalogHash> catalogCalls;
  // Called at the start of each VerifyEmbedded, as another program that acts meanwhile.
  std::function<void(std::string_view path)> whileVerifying;
  std::map<std::string, std::vector<std::string>> versionNames;  // by Lower(path): its version resource's names

  bool VerifyEmbedded(std::string_view path, SignatureFacts& facts) override;
  bool VerifyByCatalog(std::string_view path, CatalogHash hash, SignatureFacts& facts) override;
  bool VersionNames(std::string_view path, std::vector<std::string>& names) override;
};

// The fake's names and texts are exact already: a registry value's name and
// text, an ini value's text, a file's path as first spelled.
class FakeExactNames : public IExactNames {
 public:
  FakeExactNames(FakeRegistry& registry, FakeProfiles& profiles, FakeFileSystem& files)
      : registry_(registry), profiles_(profiles), files_(files) {}

  std::unique_ptr<IExactKey> OpenKey(RootKey root, std::string_view path, RegAccess access) override {
    return registry_.OpenExact(root, path, access);
  }
  bool ReadProfileValue(std::string_view file, std::string_view section, std::string_view key,
                        std::string& valueUtf8) override {
    return profiles_.ReadString(file, section, key, valueUtf8);
  }
  bool WriteProfileValue(std::string_view file, std::string_view section, std::string_view key,
                         std::string_view valueUtf8) override {
    return profiles_.WriteString(file, section, key, valueUtf8);
  }
  bool RealPath(std::string_view path, std::string& utf8) override;
  bool CopyNewTo(std::string_view from, std::string_view toUtf8) override { return files_.CopyNew(from, toUtf8); }

 private:
  FakeRegistry& registry_;
  FakeProfiles& profiles_;
  FakeFileSystem& files_;
};

// WMI bindings in root\subscription, in the order they are listed.
class FakeWmiSubscriptions : public IWmiSubscriptions {
 public:
  std::vector<WmiBinding> bindings;
  WmiListing listing = WmiListing::Listed;  // NotAvailable or Failed: Bindings answers that
  bool refuseChanges = false;
  int listCalls = 0;
  // Bindings that Bindings leaves out (to other consumer classes, or whose
  // objects cannot be read), by their references; and the filters and
  // consumers there, by reference (FilterReference, ConsumerReference for the
  // listed ones). Delete removes the objects the core's rule lets go.
  std::vector<places::WmiBindingReferences> unlisted;
  std::set<std::string> objects;
  static std::string FilterReference(std::string_view filter);
  static std::string ConsumerReference(std::string_view consumerClass, std::string_view consumer);

  WmiBinding& Add(std::string_view filter, std::string_view query, std::string_view consumerClass,
                  std::string_view consumer, std::string_view command, std::string_view scriptText = {});
  WmiListing Bindings(std::vector<WmiBinding>& out) override;
  bool Delete(std::string_view filterName, std::string_view consumerClass, std::string_view consumerName) override;
};

// BITS jobs with a notify command line, in the order the service lists them.
class FakeBitsJobs : public IBitsJobs {
 public:
  std::vector<BitsJob> jobs;
  bool unreachable = false;
  bool refuseChanges = false;
  int listCalls = 0;

  BitsJob& Add(std::string_view id, std::string_view displayName, std::string_view program,
               std::string_view parameters, uint32_t state = bits_state::Queued);
  BitsJob* Find(std::string_view id);
  bool Jobs(std::vector<BitsJob>& out) override;
  bool Cancel(std::string_view id) override;
  bool Suspend(std::string_view id) override;
  bool Resume(std::string_view id) override;
};

// A whole machine. Not copyable: platform() hands out references to the members.
struct FakePlatform {
  FakeRegistry registry;
  FakeFileSystem files;
  FakeProfiles profiles{files};
  FakeShell shell;
  FakeSystem system;
  FakeProcesses processes;
  FakeTaskScheduler tasks;
  FakeServices services;
  FakeExactNames exact{registry, profiles, files};
  FakeOwnPriority ownPriority;
  FakeWmiSubscriptions wmi;
  FakeBitsJobs bits;
  FakeSignatures signatures;

  FakePlatform() = default;
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  Platform platform() {
    return Platform{registry, profiles, files, shell, system, processes, tasks, services, exact, ownPriority,
                    wmi,      bits,     signatures};
  }
};

}  // namespace kv::fake
