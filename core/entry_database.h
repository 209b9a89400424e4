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

struct Platform;
struct AutostartPaths;
class IFileSystem;
class LanguageStrings;
namespace ui {
class IPrompts;
}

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
  // database. False when the file is there but cannot be read (then empty).
  bool Load(IFileSystem& files, std::string_view appPath);
  bool Save(IFileSystem& files, std::string_view appPath) const;

  const std::vector<TAutostartEntry>& Records() const { return records_; }

 private:
  std::vector<TAutostartEntry> records_;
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
  // bytes as stored (the guard's snapshot keeps values so); else none.
  std::optional<uint32_t> type = std::nullopt;
  bool operator==(const ExactTexts&) const = default;
};

// aseinactive.dat and, beside it, the exact texts of its entries.
class InactiveList {
 public:
  static constexpr char kFileName[] = "aseinactive.dat";
  static constexpr char kExactFileName[] = "aseinactive.exact";

  // Appends the records of aseinactive.dat to the table with Active 0 and
  // reads the exact texts. A missing file is an empty list. Check marks may
  // change only after this succeeded for the current table.
  bool Load(IFileSystem& files, std::string_view appPath, AutostartTable& table);
  // The table was refilled (a scan, successful or not).
  void TableReplaced() {
    loaded_ = false;
    inPlace_.clear();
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
  // those switched off in place.
  // exactFirst: the exact texts file is written before aseinactive.dat (when
  // entries are added), otherwise after it, so a failure in between leaves at
  // worst an unused line of exact texts, never a record without them.
  bool Save(IFileSystem& files, std::string_view appPath, const AutostartTable& table, bool exactFirst) const;

  const ExactTexts* Exact(const TAutostartEntry& entry) const;
  void SetExact(const TAutostartEntry& entry, ExactTexts texts);
  void DropExact(const TAutostartEntry& entry);

 private:
  bool loaded_ = false;
  std::map<std::string, ExactTexts> exact_;  // by the entry's identity
  std::vector<bool> inPlace_;                // by table index
};

// The exact texts file, one line per entry (exposed for tests).
std::string SerializeExactTexts(const std::map<std::string, ExactTexts>& texts);
std::map<std::string, ExactTexts> ParseExactTexts(std::string_view text);
// Kind, FileName, RootOrSection, KeyPath, ValueName and Value as one key.
std::string EntryIdentity(const TAutostartEntry& entry);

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
};

// Deactivates (active false) or reactivates the entry table[index] in its
// location and records the new state in the table and the inactive list.
// A deactivated entry is recorded in the inactive list before it is removed
// from its location, and the record is taken back if the removal fails, so it
// always lives in one place or the other. A deactivated service keeps its
// place and is set to start manually; reactivating gives back the start type
// kept in its record.
// Tasks and entries switched off in place change where they are: a task is
// disabled and enabled in the Task Scheduler, and ticking a Run value or file
// that Task Manager switched off switches it on there.
SetActiveResult SetEntryActive(const EntryStateContext& context, AutostartTable& table, InactiveList& inactive,
                               size_t index, bool active);

}  // namespace kv
