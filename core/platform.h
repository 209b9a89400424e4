// Small interfaces through which the portable core reaches the operating system.
// win32/ implements them against the real API; tests/fakes/ keeps them in memory.
//
// Error policy: every operation returns its status, and true is success: the
// call did what it says. A question (FileExists, HasValue, KeyExists) answers
// true for yes and false for no or cannot tell. A function that fails leaves
// its output arguments untouched (ListFolder says where it keeps a partial
// result). Texts are byte strings in the ANSI code page.
//
// One interface per role: the general ones speak ANSI names; the exact names
// and texts the system holds beyond them are reached through IExactNames, which
// only the code that keeps such texts uses.
//
// Names: a name the system holds with characters outside the ANSI code page
// reaches the core with '?' for each of them. Every operation that takes such a
// lossy name (a value name, a key path, a file path) still reaches the real
// object: when no object is spelled that way, the first one whose ANSI form is
// the given name is taken. Two real names that share one ANSI form cannot be
// told apart by name; listings (Values, OpenSubkeys, ListFolder) give each.
//
// Threads: a window's worker (win32/ui/window_worker.h) may call ISignatures,
// IFileSystem and ISystem only; their real implementations keep no state
// between calls, so they run beside the window's own calls. Every other
// interface is called on the thread that owns the operation: the shell's links,
// tasks, WMI and BITS are COM objects of that thread's apartment, and
// RecordingPlatform (core/watch_set.h) notes what is read without a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

// Registry roots by the handle values that record files store as decimal text.
// Any other 32-bit value is passed through to the system unchanged.
enum class RootKey : uint32_t {
  ClassesRoot = 0x80000000u,   // 2147483648
  CurrentUser = 0x80000001u,   // 2147483649
  LocalMachine = 0x80000002u,  // 2147483650
};

enum class RegAccess {
  ReadOnly,   // open an existing key for reading
  ReadWrite,  // open an existing key with full access
  Create,     // open with full access, creating missing keys
};

enum class RegType { None, String, ExpandString, MultiString, DWord, QWord, Binary, Other };

struct RegValue {
  RegType type = RegType::None;
  // The data as text: strings as stored (no expansion), numbers in decimal,
  // multi-strings joined by blanks, anything else as hex bytes ("0a ff 00").
  std::string text;
};

class IRegistryKey;

// A value exactly as the registry holds it (IExactKey::ReadRaw).
struct RawRegValue {
  std::string nameUtf8;
  uint32_t type = 0;  // the system's type number: 1 a string, 2 an expandable one, 4 a 32-bit number, ...
  std::string bytes;
  RegValue rendered;
};

// One value of a key as listed: its name (ANSI form) and its data.
using NamedRegValue = std::pair<std::string, RegValue>;
// One subkey as listed: its name (ANSI form) and the key opened read-only.
using NamedRegKey = std::pair<std::string, std::unique_ptr<IRegistryKey>>;

class IRegistryKey {
 public:
  virtual ~IRegistryKey() = default;
  // Every value with its data, read in the same pass as its name, so a value
  // whose name is lossy is listed with its own data. Enumeration order.
  virtual bool Values(std::vector<NamedRegValue>& values) = 0;
  // Every subkey that opens read-only, opened by its real name. Enumeration
  // order; a subkey that does not open is left out.
  virtual bool OpenSubkeys(std::vector<NamedRegKey>& subkeys) = 0;
  // False when the value does not exist or cannot be read. An empty name is the default value.
  virtual bool ReadValue(std::string_view name, RegValue& value) = 0;
  virtual bool HasValue(std::string_view name) = 0;
  virtual bool WriteString(std::string_view name, std::string_view text) = 0;
  virtual bool WriteDword(std::string_view name, uint32_t value) = 0;
  // A binary value holding exactly these bytes.
  virtual bool WriteBinary(std::string_view name, std::string_view bytes) = 0;
  // False also when the value does not exist.
  virtual bool DeleteValue(std::string_view name) = 0;
  // Gives a value a new name, keeping its data and its type. Fails when `from`
  // does not exist or `to` already does; both names are then as they were.
  virtual bool MoveValue(std::string_view from, std::string_view to) = 0;
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // path is below the root; one leading backslash is allowed and ignored.
  // nullptr when the key does not open. Always the native (64-bit) view.
  virtual std::unique_ptr<IRegistryKey> Open(RootKey root, std::string_view path, RegAccess access) = 0;
  // Deletes the key at `path`, which must have no subkeys. False when it does
  // not exist or cannot be deleted (also for a registry that deletes no keys).
  virtual bool DeleteKey(RootKey /*root*/, std::string_view /*path*/) { return false; }
};

// Private profile (ini) files, addressed by full path.
class IProfileFiles {
 public:
  virtual ~IProfileFiles() = default;
  // An existing key with an empty value counts. Section and key compare without regard to case.
  virtual bool KeyExists(std::string_view file, std::string_view section, std::string_view key) = 0;
  // False when the key does not exist.
  virtual bool ReadString(std::string_view file, std::string_view section, std::string_view key,
                          std::string& value) = 0;
  virtual bool WriteString(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view value) = 0;
  // True also when the key was not there.
  virtual bool DeleteKey(std::string_view file, std::string_view section, std::string_view key) = 0;
  // Writes cached changes of the file to disk. The system does not say whether
  // it did, so a caller that must know reads the key back.
  virtual bool Flush(std::string_view file) = 0;
};

namespace attr {
constexpr uint32_t ReadOnly = 0x01;
constexpr uint32_t Hidden = 0x02;
constexpr uint32_t System = 0x04;
constexpr uint32_t Directory = 0x10;
constexpr uint32_t Archive = 0x20;
constexpr uint32_t Normal = 0x80;
}  // namespace attr

struct FolderItem {
  std::string name;  // without folder
  uint32_t attributes = 0;
  uint64_t size = 0;
};

// A file opened for sequential reading, shared with writers.
class IReadStream {
 public:
  virtual ~IReadStream() = default;
  // Reads up to capacity bytes; got is 0 at the end. False on a read error.
  virtual bool Read(void* buffer, size_t capacity, size_t& got) = 0;
};

// What tells one state of a file from another without reading it: the volume
// and file number (the same file under any of its names), the size and the
// last write time (FILETIME ticks). An equal identity is taken as the same
// content; a file swapped in place with its time set back still gets a new
// file number when it was written as a new file and renamed over the old one.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t fileId = 0;
  uint64_t size = 0;
  uint64_t lastWrite = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Who may change a file or folder, as its security descriptor says: its owner
// (who may always change the access list) and the allowing entries of its
// access list that apply to the object itself; entries only inherited by what
// a folder holds, and denying ones, are left out. Rights are the system's
// numbers (file_right), generic rights mapped to them.
struct AccessGrant {
  std::string sid;  // "S-1-5-32-544"; empty for an entry whose trustee cannot be read
  uint32_t rights = 0;
  bool operator==(const AccessGrant&) const = default;
};
struct FileAccessList {
  std::string ownerSid;  // empty when the descriptor names no owner
  bool noList = false;   // no access list at all: everyone may do everything
  std::vector<AccessGrant> grants;
  bool operator==(const FileAccessList&) const = default;
};
namespace file_right {
constexpr uint32_t WriteData = 0x00000002;    // a folder: add a file
constexpr uint32_t AppendData = 0x00000004;   // a folder: add a subfolder
constexpr uint32_t DeleteChild = 0x00000040;  // a folder: delete what it holds
constexpr uint32_t Delete = 0x00010000;
constexpr uint32_t WriteDac = 0x00040000;
constexpr uint32_t WriteOwner = 0x00080000;
}  // namespace file_right

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  virtual bool FileExists(std::string_view path) = 0;    // a file, not a folder
  virtual bool FolderExists(std::string_view path) = 0;
  // Every entry of folder\*.* with every attribute (hidden, system, subfolders), without "." and "..".
  // When the listing fails part way, `items` holds the entries found before the
  // failure and the result is false; when nothing could be listed, `items` is untouched.
  virtual bool ListFolder(std::string_view folder, std::vector<FolderItem>& items) = 0;
  virtual bool GetAttributes(std::string_view path, uint32_t& attributes) = 0;
  virtual bool SetAttributes(std::string_view path, uint32_t attributes) = 0;
  // Fails when `to` exists.
  virtual bool CopyNew(std::string_view from, std::string_view to) = 0;
  virtual bool Delete(std::string_view path) = 0;
  // Creates the folder and every missing parent.
  virtual bool CreateFolders(std::string_view path) = 0;
  virtual bool ReadWhole(std::string_view path, std::string& data) = 0;
  // Replaces the file as a whole: written to a temporary file beside it,
  // flushed, then moved over it in one step. On failure the old file is as it
  // was (or still absent) and the result is false; never a half file.
  virtual bool WriteWhole(std::string_view path, std::string_view data) = 0;
  // nullptr when the file cannot be opened. A bare name is looked up in the current folder.
  virtual std::unique_ptr<IReadStream> OpenRead(std::string_view path) = 0;
  // The file's identity, read without opening it for its content (a file
  // that others hold open still answers). False when it cannot be had.
  virtual bool Identity(std::string_view path, FileIdentity& identity) = 0;

  // ---- What the signature cache needs (core/signature_cache.h) ----
  // The file or folder's owner and access list. False when it cannot be read
  // (a file system without access lists answers false, which trusts nothing).
  virtual bool AccessList(std::string_view /*path*/, FileAccessList& /*list*/) { return false; }
  // The file opened for reading while nobody may write, replace or delete it:
  // until the stream is destroyed, what is read and what another reader of the
  // path sees are the same bytes. nullptr when the file cannot be opened so
  // (another program holds it open for writing) or the system cannot hold files.
  virtual std::unique_ptr<IReadStream> OpenReadHeld(std::string_view /*path*/) { return nullptr; }
};

class IShell {
 public:
  virtual ~IShell() = default;
  // Shell verb "open" on a program, document, web or mail address, shown
  // normally. True when the shell started it.
  virtual bool Open(std::string_view target) = 0;
  // Target path of a shell link; empty when the link cannot be loaded or has no
  // file target. Never shows a dialog.
  virtual std::string ResolveShortcut(std::string_view linkPath) = 0;
  // The target path (as ResolveShortcut gives it) and the arguments of a shell
  // link. False when the link cannot be loaded. Never shows a dialog.
  virtual bool ReadShortcut(std::string_view linkPath, std::string& target, std::string& arguments) = 0;
};

class ISystem {
 public:
  virtual ~ISystem() = default;
  virtual std::string WindowsFolder() = 0;   // as the system returns it
  virtual std::string SystemFolder() = 0;
  virtual std::string ModuleFileName() = 0;  // full path of the running program
  // The text with each %NAME% of the environment replaced by its value, as the
  // system expands a program path; unknown names stay as written.
  virtual std::string ExpandEnvironment(std::string_view text) = 0;
  // The security identifier of the user this program runs for ("S-1-5-21-...");
  // empty when it cannot be had.
  virtual std::string UserSid() = 0;
};

// ---- Exact names and texts ----
//
// What the registry, ini files and file system hold beyond the ANSI form: real
// names and texts in UTF-8, and values with their type and bytes as stored.
// Only the code that keeps exact texts uses it: a deactivated entry's
// (core/inactive_list, core/entry_ops) and the guard's snapshot extras
// (core/surveillance).

// A registry key opened for its exact names and data.
class IExactKey {
 public:
  virtual ~IExactKey() = default;
  // The value `name` (an ANSI form, as IRegistryKey takes it) reaches, with its
  // real name and its data exactly, both in UTF-8 (a string's characters as
  // stored; other types as IRegistryKey::ReadValue renders them). A name of 255
  // characters, as records cut them, also reaches the first value whose name
  // begins with it.
  virtual bool Read(std::string_view name, std::string& realNameUtf8, std::string& dataUtf8) = 0;
  // The value `name` reaches (found as Read finds it) exactly as stored: its
  // real name in UTF-8, its type as the system numbers it, its data bytes, and
  // `rendered`, what IRegistryKey::ReadValue gives for that same read.
  virtual bool ReadRaw(std::string_view name, RawRegValue& value) = 0;
  // A string value whose name and data are given exactly, in UTF-8.
  virtual bool WriteString(std::string_view nameUtf8, std::string_view dataUtf8) = 0;
  // A value whose name is given exactly, in UTF-8, with this type and these bytes.
  virtual bool WriteRaw(std::string_view nameUtf8, uint32_t type, std::string_view bytes) = 0;
  virtual bool DeleteValue(std::string_view nameUtf8) = 0;
};

class IExactNames {
 public:
  virtual ~IExactNames() = default;
  // The key IRegistry::Open reaches with the same arguments; nullptr when it does not open.
  virtual std::unique_ptr<IExactKey> OpenKey(RootKey root, std::string_view path, RegAccess access) = 0;
  // IProfileFiles::ReadString and WriteString with the value exactly, in UTF-8,
  // whatever its length.
  virtual bool ReadProfileValue(std::string_view file, std::string_view section, std::string_view key,
                                std::string& valueUtf8) = 0;
  virtual bool WriteProfileValue(std::string_view file, std::string_view section, std::string_view key,
                                 std::string_view valueUtf8) = 0;
  // The real full path of an existing file, in UTF-8.
  virtual bool RealPath(std::string_view path, std::string& utf8) = 0;
  // IFileSystem::CopyNew to a target path given exactly, in UTF-8.
  virtual bool CopyNewTo(std::string_view from, std::string_view toUtf8) = 0;
};

// ---- Scheduled tasks ----

// One action of a task that starts a program, as stored (not expanded).
struct TaskProgram {
  std::string path;
  std::string arguments;
};

// One action of a task that hands its work to a COM class (a handler), as stored.
struct TaskComHandler {
  std::string classId;  // "{...}"
  std::string data;
};

struct ScheduledTask {
  std::string path;  // "\Folder\Name"; the root folder is "\"
  bool enabled = false;
  std::vector<TaskProgram> programs;  // its program actions in order (RemoveProgram's numbers)
  std::vector<TaskComHandler> comHandlers = {};  // its COM handler actions in order; e-mail and message ones are left out
};

// The Task Scheduler. Paths name a task from the root folder.
class ITaskScheduler {
 public:
  virtual ~ITaskScheduler() = default;
  // Every registered task, hidden ones included: a folder's tasks, then its
  // subfolders, each in the scheduler's order. False when the scheduler cannot
  // be reached or a folder cannot be listed; `tasks` is then untouched.
  virtual bool Tasks(std::vector<ScheduledTask>& tasks) = 0;
  // Enables or disables the task where it is registered.
  virtual bool SetEnabled(std::string_view path, bool enabled) = 0;
  virtual bool Delete(std::string_view path) = 0;
  // Removes the task's program action number `index` (0-based, in the order
  // Tasks lists them) while it still is `expected`, keeping every other part
  // of the task. False when the task or that program is no longer so, or the
  // scheduler refuses the changed definition (a task stored with a password
  // cannot be registered again without it); the task is then as it was.
  virtual bool RemoveProgram(std::string_view path, size_t index, const TaskProgram& expected) = 0;
};

// ---- Services ----

// Start types by the values the service control manager uses.
namespace service_start {
constexpr uint32_t Boot = 0;
constexpr uint32_t System = 1;
constexpr uint32_t Automatic = 2;
constexpr uint32_t Manual = 3;
constexpr uint32_t Disabled = 4;
}  // namespace service_start

struct ServiceConfig {
  std::string name;         // the service's key name
  std::string displayName;
  std::string imagePath;    // the command line as configured, not expanded
  uint32_t startType = service_start::Manual;
  bool driver = false;      // a kernel or file system driver
};

// The service control manager.
class IServices {
 public:
  virtual ~IServices() = default;
  // Every service and driver with its configuration, in the manager's order.
  // False when the manager cannot be opened or listed; `services` is then
  // untouched. A service whose configuration cannot be read is left out.
  virtual bool Services(std::vector<ServiceConfig>& services) = 0;
  // False when the service does not exist or refuses the change.
  virtual bool SetStartType(std::string_view name, uint32_t startType) = 0;
};

// One process as the system's process snapshot describes it, plus what was
// read of it during the same walk: the path of its program file, and when it
// started, which tells a process from a later one that got the same identifier.
struct ProcessRecord {
  uint32_t cntUsage = 0;
  uint32_t th32ProcessID = 0;
  uint64_t th32DefaultHeapID = 0;
  uint32_t th32ModuleID = 0;
  uint32_t cntThreads = 0;
  uint32_t th32ParentProcessID = 0;
  int32_t pcPriClassBase = 0;
  uint32_t dwFlags = 0;
  std::string szExeFile;      // the bare file name, in the case the system reports
  std::string path;           // full path of its program file; empty when it cannot be had
  uint64_t creationTime = 0;  // 100-ns units since 1601; 0 when it cannot be had
};

// Priority classes by the values the system uses.
namespace priority {
constexpr uint32_t Idle = 0x40;
constexpr uint32_t Normal = 0x20;
constexpr uint32_t High = 0x80;
constexpr uint32_t Realtime = 0x100;
}  // namespace priority

class IProcesses {
 public:
  virtual ~IProcesses() = default;
  // Every running process, in the order of one walk of the system's snapshot,
  // each with its path and creation time read in that walk. False when there
  // is no snapshot; records is then untouched.
  virtual bool Snapshot(std::vector<ProcessRecord>& records) = 0;
  // Ends the process with exit code 0, but only while its creation time still
  // equals creationTime: an identifier alone may name a later process by now.
  virtual bool Terminate(uint32_t pid, uint64_t creationTime) = 0;
};

// The priority class of this program's own process.
class IOwnPriority {
 public:
  virtual ~IOwnPriority() = default;
  // 0 when it cannot be read.
  virtual uint32_t Get() = 0;
  virtual bool Set(uint32_t priorityClass) = 0;
};

// ---- WMI event subscriptions ----

// One binding in root\subscription of an event filter to a consumer that
// starts something: a CommandLineEventConsumer or an ActiveScriptEventConsumer.
struct WmiBinding {
  std::string filterName;
  std::string query;          // the filter's event query
  std::string consumerClass;  // "CommandLineEventConsumer" or "ActiveScriptEventConsumer"
  std::string consumerName;
  // A command line consumer: its CommandLineTemplate, else its ExecutablePath.
  // A script consumer: its ScriptFileName, else empty (the script is inline).
  std::string command;
  std::string scriptText;     // a script consumer's inline script
};

enum class WmiListing {
  Listed,        // `bindings` holds every binding (maybe none)
  NotAvailable,  // the system has no root\subscription (Wine); `bindings` untouched
  Failed,        // the namespace exists but could not be read; `bindings` untouched
};

class IWmiSubscriptions {
 public:
  virtual ~IWmiSubscriptions() = default;
  virtual WmiListing Bindings(std::vector<WmiBinding>& bindings) = 0;
  // Removes the binding of this filter to this consumer (class and name), then
  // the consumer and the filter unless another binding may still use them
  // (any binding, listed or not: places::UnusedAfterRemoving). False when the
  // binding is not there or cannot be removed.
  virtual bool Delete(std::string_view filterName, std::string_view consumerClass,
                      std::string_view consumerName) = 0;
};

// ---- BITS jobs ----

namespace bits_state {
// The states of a transfer job by the values the system uses.
constexpr uint32_t Queued = 0;
constexpr uint32_t Connecting = 1;
constexpr uint32_t Transferring = 2;
constexpr uint32_t Suspended = 3;
constexpr uint32_t Error = 4;
constexpr uint32_t TransientError = 5;
constexpr uint32_t Transferred = 6;
constexpr uint32_t Acknowledged = 7;
constexpr uint32_t Cancelled = 8;
}  // namespace bits_state

// A transfer job that runs a program when its transfer ends.
struct BitsJob {
  std::string id;           // "{GUID}"
  std::string displayName;
  std::string owner;        // the owner's account or SID; empty when it cannot be had
  std::string program;      // the notify program
  std::string parameters;   // its command line as stored (by convention beginning with the program)
  uint32_t state = bits_state::Queued;
};

class IBitsJobs {
 public:
  virtual ~IBitsJobs() = default;
  // Every job of every user that this program may see and that has a notify
  // command line. False when the service cannot be reached; `jobs` untouched.
  virtual bool Jobs(std::vector<BitsJob>& jobs) = 0;
  virtual bool Cancel(std::string_view id) = 0;
  virtual bool Suspend(std::string_view id) = 0;
  virtual bool Resume(std::string_view id) = 0;
};

// ---- Signatures ----
//
// The system's Authenticode verifier. It reports what it found; the rules that
// judge it (core/signatures.h) are the core's.

// One certificate of a signer's chain.
struct SignerCertificate {
  std::string subject;     // the common name (or the whole subject when it has none)
  std::string issuer;      // the issuer's common name
  std::string thumbprint;  // SHA-1 of the certificate, lower-case hex
  bool operator==(const SignerCertificate&) const = default;
};

// The verifier's final answer, by kind.
enum class TrustResult : uint8_t {
  Good,           // the verifier calls it good (its chain may still say otherwise)
  BadDigest,      // the file changed after signing
  NoSignature,    // not signed, or a kind of file that holds no signature
  UntrustedRoot,
  Expired,        // the certificate expired and no time stamp vouches for the signing time
  OtherError,     // any other failure of a signed file
  NotFound,       // the file does not exist
  CannotOpen,     // the file exists but cannot be opened or read
};

// Error bits of the chain's trust status, by the values the system uses.
namespace chain_error {
constexpr uint32_t NotTimeValid = 0x00000001;
constexpr uint32_t Revoked = 0x00000004;
constexpr uint32_t NotSignatureValid = 0x00000008;
constexpr uint32_t NotValidForUsage = 0x00000010;
constexpr uint32_t UntrustedRoot = 0x00000020;
constexpr uint32_t Cyclic = 0x00000080;
constexpr uint32_t PartialChain = 0x00010000;
}  // namespace chain_error

struct SignatureFacts {
  TrustResult result = TrustResult::NoSignature;
  uint32_t chainErrors = 0;  // chain_error bits of the signer's chain
  bool timeStamped = false;
  bool byCatalog = false;
  std::vector<SignerCertificate> chain;  // the leaf first, the root last
};

enum class CatalogHash : uint8_t { Sha256, Sha1 };

// Every method may be called from several threads at once (kvscan and the
// workers of kv6 and the guard verify on their own threads).
class ISignatures {
 public:
  virtual ~ISignatures() = default;
  // The file's embedded signature, verified without network (no revocation
  // checks) and without any window. Never waits for a locked file. False when
  // the verifier cannot be run at all; facts are then untouched.
  virtual bool VerifyEmbedded(std::string_view path, SignatureFacts& facts) = 0;
  // The file verified through the system catalog that lists its hash of this
  // kind. False when no catalog lists it or catalogs cannot be searched.
  virtual bool VerifyByCatalog(std::string_view path, CatalogHash hash, SignatureFacts& facts) = 0;
  // The OriginalFilename and InternalName values of the file's version
  // resource, of every language it lists. The signature covers them, so a
  // renamed copy still carries its signed names. False when the file has no
  // version resource or cannot be read; `names` is then untouched.
  virtual bool VersionNames(std::string_view path, std::vector<std::string>& names) = 0;
};

// What the core needs of the machine, passed by reference to every operation.
struct Platform {
  IRegistry& registry;
  IProfileFiles& profiles;
  IFileSystem& files;
  IShell& shell;
  ISystem& system;
  IProcesses& processes;
  ITaskScheduler& tasks;
  IServices& services;
  IExactNames& exact;
  IOwnPriority& ownPriority;
  IWmiSubscriptions& wmi;
  IBitsJobs& bits;
  ISignatures& signatures;
};

}  // namespace kv
