// kv6's two lists of its own: the entry database (asedb.dat, the entries the
// user recorded as known) and the inactive list (aseinactive.dat, the entries
// the user deactivated), with the operation behind the check mark.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/entry_ops.h"

namespace kv {

// Platform, AutostartPaths, IFileSystem, LanguageStrings and ui::IPrompts are
// declared by core/entry_ops.h.

// Entries are the same for the database when FileName, RootOrSection, KeyPath,
// ValueName, Value (byte for byte, with their lengths) and Checksum are equal.
bool MatchesForDatabase(const TAutostartEntry& a, const TAutostartEntry& b);

class EntryDatabase {
 public:
  // Index of the first matching record, or -1.
  int Find(const TAutostartEntry& entry) const;
  // Appends a copy of all 1800 bytes; returns its index.
  size_t Add(const TAutostartEntry& entry);
  // Removes the first matching record, keeping the order; returns the new count.
  size_t Remove(const TAutostartEntry& entry);

  // Empties the database and reads asedb.dat; a missing file is an empty
  // database. False when the file is there but cannot be read (then empty,
  // and not Loaded: it must never be saved over the file).
  bool Load(IFileSystem& files, std::string_view appPath);
  bool Loaded() const { return loaded_; }
  // Refused (false, nothing written) unless the database was loaded.
  bool Save(IFileSystem& files, std::string_view appPath) const;

  const std::vector<TAutostartEntry>& Records() const { return records_; }

 private:
  std::vector<TAutostartEntry> records_;
  bool loaded_ = false;
};

// The menu items' Tags.
enum class DatabaseCommand { RecordAll = 1, RecordSelected = 2, RemoveAll = 3, RemoveSelected = 4 };

// Carries out one command on the whole table (all groups) or on the selected
// entry. True when the database changed (the caller then saves it).
bool RunDatabaseCommand(EntryDatabase& database, const AutostartTable& table, DatabaseCommand command,
                        std::optional<size_t> selectedIndex);

// A deactivated entry's name, data and path exactly as the system held them
// (UTF-8, any length); empty when not known.
struct ExactTexts {
  std::string name;
  std::string data;
  std::string path;
  // A registry value's type as the system numbers it, when `data` holds its
  // bytes as stored (the guard's snapshot keeps values so, and the inactive
  // list every value that is no plain string); else none.
  std::optional<uint32_t> type = std::nullopt;
  bool operator==(const ExactTexts&) const = default;
};

// What the inactive list keeps of one record beside aseinactive.dat.
struct InactiveDetails {
  std::optional<ExactTexts> exact;  // when the texts could be read
  std::string storedName;           // a file's own copy in inactive\ ("file77")
  std::string userSid;              // who deactivated a value of HKEY_CURRENT_USER
  bool Empty() const { return !exact && storedName.empty() && userSid.empty(); }
  bool operator==(const InactiveDetails&) const = default;
};

// aseinactive.exact: one line per record that has details, found again by the
// record's identity and bytes; lines of a later or damaged kind are kept as
// they are.
struct SidecarLine {
  std::string identity;     // EntryIdentity of the record
  uint32_t recordCrc = 0;   // CRC-32 of its 1800 bytes; 0: not known (older files)
  InactiveDetails details;
  bool operator==(const SidecarLine&) const = default;
};
struct Sidecar {
  std::vector<SidecarLine> lines;
  std::vector<std::string> kept;  // lines that do not parse, byte for byte
};
std::string SerializeSidecar(const Sidecar& sidecar);
// False when the text is not such a file (no header): it is damaged.
bool ParseSidecar(std::string_view text, Sidecar& sidecar);
// The guard's snapshot details (asesurv.exact): the same header and escapes,
// texts (with a value's type) by identity; lines that do not parse are skipped.
std::string SerializeExactTexts(const std::map<std::string, ExactTexts>& texts);
std::map<std::string, ExactTexts> ParseExactTexts(std::string_view text);
// Kind, FileName, RootOrSection, KeyPath, ValueName and Value as one key.
std::string EntryIdentity(const TAutostartEntry& entry);
uint32_t RecordCrc(const TAutostartEntry& entry);

// aseinactive.dat and, beside it, the details of its entries.
class InactiveList {
 public:
  static constexpr char kFileName[] = "aseinactive.dat";
  static constexpr char kExactFileName[] = "aseinactive.exact";

  // Appends the records of aseinactive.dat to the table with Active 0 and
  // reads their details. A missing file is an empty list. Check marks may
  // change only after this succeeded for the current table. On false,
  // failedFile names the file that could not be read (or is damaged).
  bool Load(IFileSystem& files, std::string_view appPath, AutostartTable& table, std::string* failedFile = nullptr);
  // The table was refilled (a scan, successful or not).
  void TableReplaced() {
    loaded_ = false;
    inPlace_.clear();
    details_.clear();
  }
  bool Loaded() const { return loaded_; }

  // Entries of the scan that Windows keeps switched off where they are (a
  // disabled task, a value or file switched off in Task Manager) show Active 0
  // too, but the list never holds them: they still live in their location.
  bool SwitchedOffInPlace(size_t index) const { return index < inPlace_.size() && inPlace_[index]; }
  void SetSwitchedOffInPlace(size_t index, bool off) {
    if (index >= inPlace_.size()) inPlace_.resize(index + 1, false);
    inPlace_[index] = off;
  }

  // Rewrites both files from the table's entries whose Active is 0, except
  // those switched off in place. True when aseinactive.dat holds them.
  // exactFirst (entries are added): the details are written first, and a
  // failure of either write is a failure. Otherwise (entries leave) the list
  // is written first; once it is, the result is true even when the details
  // file keeps its old lines: a line whose record is gone is never used.
  bool Save(IFileSystem& files, std::string_view appPath, const AutostartTable& table, bool exactFirst) const;

  // The details of table[index]; nullptr when there are none.
  const InactiveDetails* Details(size_t index) const;
  void SetDetails(size_t index, InactiveDetails details);
  void DropDetails(size_t index) { details_.erase(index); }

 private:
  bool loaded_ = false;
  std::map<size_t, InactiveDetails> details_;  // by table index
  std::vector<std::string> kept_;              // lines of the details file that do not parse
  std::vector<bool> inPlace_;                  // by table index
};

// What SetEntryActive works with.
struct EntryStateContext {
  const Platform& platform;
  const AutostartPaths& paths;
  const LanguageStrings& language;
  ui::IPrompts& prompts;
  NumberSource random;  // stored-name draws for file entries; empty: clock-seeded
};

enum class SetActiveResult {
  Done,
  Failed,     // nothing changed; the caller shows line 26
  Cancelled,  // the user said no; nothing changed
  Refused,    // Winlogon's Shell or Userinit: never deactivated; the caller shows line 177
              // (a WMI binding: line 218)
  OtherUser,  // a value of another user's HKEY_CURRENT_USER: never written here; the caller says so
};

// Deactivates (active false) or reactivates the entry table[index] in its
// location and records the new state in the table and the inactive list.
// A deactivated entry is recorded in the inactive list before it is removed
// from its location, and the record is taken back if the removal fails, so it
// always lives in one place or the other. A deactivated service keeps its
// place and is set to start manually; reactivating gives back the start type
// kept in its record. A BITS job is suspended in place and resumed; a WMI
// binding is refused. A file keeps its own stored copy; reactivating one
// whose home path holds a file again asks before replacing it. A value of
// HKEY_CURRENT_USER goes back only for the user who deactivated it.
// Tasks and entries switched off in place change where they are: a task is
// disabled and enabled in the Task Scheduler, and ticking a Run value or file
// that Task Manager switched off switches it on there.
SetActiveResult SetEntryActive(const EntryStateContext& context, AutostartTable& table, InactiveList& inactive,
                               size_t index, bool active);
// The line that says why SetEntryActive refused the entry: its kind's
// (core/kinds/), Winsock's catalog (226) or Winlogon's Shell and Userinit (177).
size_t CheckRefusedLine(const TAutostartEntry& entry);

}  // namespace kv
