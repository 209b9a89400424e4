// The entry database (asedb.dat): the entries the user recorded as known.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/entry_ops.h"

namespace kv {

// IFileSystem is declared by core/entry_ops.h.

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

}  // namespace kv
