// The autostart entry record, the table of entries and the record files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class IFileSystem;

#pragma pack(push, 1)
// string[255]: a length byte and 255 ANSI characters, no terminator.
struct ShortString {
  uint8_t length;
  char chars[255];

  std::string_view View() const { return {chars, length}; }
  std::string Str() const { return std::string(View()); }
  // Stores text cut to its first 255 bytes, never inside a character of a
  // double-byte code page; the bytes behind it become zero.
  void Assign(std::string_view text);
};

// One autostart entry: exactly these 1800 bytes in memory and in asedb.dat,
// aseinactive.dat and asesurv.dat.
struct TAutostartEntry {
  uint8_t Kind;  // EntryKind
  ShortString FileName;
  ShortString RootOrSection;
  ShortString KeyPath;
  ShortString ValueName;
  ShortString Value;
  uint8_t WarnOnDelete;
  uint8_t Active;
  ShortString Caption;
  ShortString Detail;
  uint8_t Group;
  uint32_t Checksum;  // little-endian
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "record files are little-endian");
static_assert(sizeof(ShortString) == 256);
static_assert(sizeof(TAutostartEntry) == 1800);
static_assert(offsetof(TAutostartEntry, Kind) == 0);
static_assert(offsetof(TAutostartEntry, FileName) == 1);
static_assert(offsetof(TAutostartEntry, RootOrSection) == 257);
static_assert(offsetof(TAutostartEntry, KeyPath) == 513);
static_assert(offsetof(TAutostartEntry, ValueName) == 769);
static_assert(offsetof(TAutostartEntry, Value) == 1025);
static_assert(offsetof(TAutostartEntry, WarnOnDelete) == 1281);
static_assert(offsetof(TAutostartEntry, Active) == 1282);
static_assert(offsetof(TAutostartEntry, Caption) == 1283);
static_assert(offsetof(TAutostartEntry, Detail) == 1539);
static_assert(offsetof(TAutostartEntry, Group) == 1795);
static_assert(offsetof(TAutostartEntry, Checksum) == 1796);

// Kinds 3 and 4 came later; records of the first three are unchanged. Kinds
// from 5 on belong to the places after group 13; each is named where its place
// is scanned (core/places/), and numbers are never reused.
enum EntryKind : uint8_t {
  kRegistryValue = 0,
  kIniValue = 1,
  kFile = 2,
  kTask = 3,
  kService = 4,
  kWmiBinding = 7,  // a WMI event binding: RootOrSection the consumer's class, KeyPath the filter, ValueName the consumer
  kBitsJob = 8,     // a BITS job with a notify command line: KeyPath its id
  // One item of a list value (an LSA package, a BootExecute line, one of
  // Userinit's programs): Value is the item, ValueName the list's value
  // (core/list_items.h).
  kListItem = 9,
  // An extension installed in a browser profile (core/places/user_file_places.cpp):
  // listed only; the browser itself removes it.
  kBrowserExtension = 12,
  // An extension that Firefox's policy file installs: listed only; the file is changed by hand.
  kPolicyFileExtension = 13,
  // A task only the registry's task cache knows (core/places/service_places.cpp):
  // KeyPath its path, RootOrSection its cache id, ValueName its action number.
  kHiddenTask = 5,
  // A task XML file under System32\Tasks that neither the cache nor the
  // Task Scheduler knows: KeyPath its path, ValueName its action number.
  kTaskFile = 6,
};

constexpr size_t kRecordSize = sizeof(TAutostartEntry);

// Location groups. 0 to 8 are the places of the first versions; the others
// follow them, so group numbers in stored records keep their meaning: 9 to 13,
// the later groups, are the places that Windows 10 and 11 use.
namespace group {
constexpr uint8_t RunKeys = 0;
constexpr uint8_t OpenCommands = 1;
constexpr uint8_t ActiveSetup = 2;
constexpr uint8_t VxdDrivers = 3;
constexpr uint8_t IcqAgent = 4;
constexpr uint8_t StartupFolders = 5;
constexpr uint8_t IniFiles = 6;
constexpr uint8_t StartupFiles = 7;
constexpr uint8_t ExplorerInRoot = 8;
constexpr uint8_t PolicyRunKeys = 9;
constexpr uint8_t Logon = 10;
constexpr uint8_t Hijacks = 11;
constexpr uint8_t Tasks = 12;
constexpr uint8_t Services = 13;
// Machine-side places: what services, the task cache, WMI and the system's
// plug-in points start (core/places/).
constexpr uint8_t ServiceDlls = 14;
constexpr uint8_t Drivers = 15;
constexpr uint8_t ServiceFailureCommands = 16;
constexpr uint8_t HiddenTasks = 17;
constexpr uint8_t WmiSubscriptions = 18;
constexpr uint8_t LogonExtensions = 19;
constexpr uint8_t LsaPackages = 20;
constexpr uint8_t PrintMonitors = 21;
constexpr uint8_t NetshHelpers = 22;
constexpr uint8_t TimeProviders = 23;
constexpr uint8_t AppCertDlls = 24;
constexpr uint8_t BootExecute = 25;
constexpr uint8_t WinsockProviders = 26;
constexpr uint8_t ImageFileOptions = 27;
constexpr uint8_t BitsJobs = 28;
// User-side places: what a program plants without administrator rights.
constexpr uint8_t ComHijacks = 29;
constexpr uint8_t ShellExtensions = 30;
constexpr uint8_t BrowserExtensions = 31;
constexpr uint8_t OfficeAddins = 32;
constexpr uint8_t Shortcuts = 33;
constexpr uint8_t ScriptsAndSettings = 34;
}  // namespace group
// How many groups there are, their name lines and everything else about
// each: the table of groups, core/groups.h.

// Table indexes are 16 bits wide wherever they are stored.
constexpr size_t kMaxEntries = 65536;

// AutostartEntries: the scanner refills it; entries are addressed by index.
using AutostartTable = std::vector<TAutostartEntry>;

// Whether a byte starts a two-byte character in the ANSI code page. The Win32
// layer installs the system's answer; by default no byte does (single-byte
// code pages such as 1252).
using LeadByteTest = bool (*)(unsigned char byte);
void SetLeadByteTest(LeadByteTest test);
// The length of text cut to at most `limit` bytes between whole characters.
size_t CutLength(std::string_view text, size_t limit);

// An all-zero entry.
TAutostartEntry ZeroEntry();

// Sets Template.Active, appends a copy, zeroes Template and returns the new
// index. A full table (kMaxEntries) takes nothing more and returns -1.
int AddEntry(AutostartTable& table, TAutostartEntry& entryTemplate, bool active);

// Record files: plain sequences of whole records. A trailing remainder shorter
// than one record is ignored. False when the file cannot be read; records is
// then untouched.
bool ParseRecords(std::string_view bytes, std::vector<TAutostartEntry>& records);
bool ReadRecordFile(IFileSystem& files, std::string_view path, std::vector<TAutostartEntry>& records);
std::string SerializeRecords(std::span<const TAutostartEntry> records);
// Rewrites the file whole.
bool WriteRecordFile(IFileSystem& files, std::string_view path, std::span<const TAutostartEntry> records);

// The root key of a registry entry is stored as its handle value in decimal
// ("2147483649"); core/platform.h names the values.
enum class RootKey : uint32_t;
std::string RootKeyText(uint32_t root);
// Reads that text back: decimal digits of a 32-bit value (ParseDecimal32).
bool ParseRootKey(std::string_view text, RootKey& root);
// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE" for the
// text of their handle values; empty for any other text.
std::string RootKeyName(std::string_view text);

}  // namespace kv
