// Small interfaces through which the portable core reaches the operating system.
// win32/ implements them against the real API; tests/fakes/ keeps them in memory.
//
// Error policy: every operation returns its status; a function that fails leaves
// its output arguments untouched (ListFolder says where it keeps a partial
// result). Texts are byte strings in the ANSI code page.
//
// Names: a name the system holds with characters outside the ANSI code page
// reaches the core with '?' for each of them. Every operation that takes such a
// lossy name (a value name, a key path, a file path) still reaches the real
// object: when no object is spelled that way, the first one whose ANSI form is
// the given name is taken. Two real names that share one ANSI form cannot be
// told apart by name; listings (Values, OpenSubkeys, ListFolder) give each.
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

// One value of a key as listed: its name (ANSI form) and its data.
using NamedRegValue = std::pair<std::string, RegValue>;
// One subkey as listed: its name (ANSI form) and the key opened read-only.
using NamedRegKey = std::pair<std::string, std::unique_ptr<IRegistryKey>>;

class IRegistryKey {
 public:
  virtual ~IRegistryKey() = default;
  // Names in the system's enumeration order.
  virtual bool ValueNames(std::vector<std::string>& names) = 0;
  virtual bool SubkeyNames(std::vector<std::string>& names) = 0;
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
  virtual bool DeleteValue(std::string_view name) = 0;
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // path is below the root; one leading backslash is allowed and ignored.
  // nullptr when the key does not open. Always the native (64-bit) view.
  virtual std::unique_ptr<IRegistryKey> Open(RootKey root, std::string_view path, RegAccess access) = 0;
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
  virtual bool DeleteKey(std::string_view file, std::string_view section, std::string_view key) = 0;
  // Writes cached changes of the file to disk.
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
  // Replaces the file as a whole: written beside it, then moved over it, so a
  // failed write never leaves a half file.
  virtual bool WriteWhole(std::string_view path, std::string_view data) = 0;
  // nullptr when the file cannot be opened. A bare name is looked up in the current folder.
  virtual std::unique_ptr<IReadStream> OpenRead(std::string_view path) = 0;
};

class IShell {
 public:
  virtual ~IShell() = default;
  // Shell verb "open" on a program, document, web or mail address, shown normally.
  // Returns true when the shell reports FAILURE (the result convention of the
  // shared helper; callers mostly ignore it).
  virtual bool RunFile(std::string_view target) = 0;
  // Target path of a shell link; empty when the link cannot be loaded or has no
  // file target. Never shows a dialog.
  virtual std::string ResolveShortcut(std::string_view linkPath) = 0;
};

class ISystem {
 public:
  virtual ~ISystem() = default;
  virtual std::string WindowsFolder() = 0;   // as the system returns it
  virtual std::string SystemFolder() = 0;
  virtual std::string ModuleFileName() = 0;  // full path of the running program
};

// What the core needs of the machine, passed by reference to every operation.
struct Platform {
  IRegistry& registry;
  IProfileFiles& profiles;
  IFileSystem& files;
  IShell& shell;
  ISystem& system;
};

}  // namespace kv
