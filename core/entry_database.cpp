/*
 * Keeps the recorded entries in a list and applies the menu commands to it. RunDatabaseCommand
 * works through Find, Add and Remove and changes memory only; saving is a separate step for the
 * caller. Load sets the flag that Save checks, so a list that was never read successfully cannot
 * replace the file.
 */
#include "core/entry_database.h"

#include "core/kinds/kind_ops.h"

namespace kv {
namespace {

// No separator is added, so appPath must end with one.
std::string DatabasePath(std::string_view appPath) { return std::string(appPath) + "asedb.dat"; }

}  // namespace

// Active, Group, Caption and the other fields left out do not count, so an entry still matches
// after being switched on or off.
bool MatchesForDatabase(const TAutostartEntry& a, const TAutostartEntry& b) {
  return SameText(a.FileName, b.FileName) && SameText(a.RootOrSection, b.RootOrSection) &&
         SameText(a.KeyPath, b.KeyPath) && SameText(a.ValueName, b.ValueName) && SameText(a.Value, b.Value) &&
         a.Checksum == b.Checksum;
}

int EntryDatabase::Find(const TAutostartEntry& entry) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    if (MatchesForDatabase(records_[i], entry)) return static_cast<int>(i);
  }
  return -1;
}

size_t EntryDatabase::Add(const TAutostartEntry& entry) {
  records_.push_back(entry);
  return records_.size() - 1;
}

size_t EntryDatabase::Remove(const TAutostartEntry& entry) {
  const int at = Find(entry);
  if (at >= 0) records_.erase(records_.begin() + at);
  return records_.size();
}

bool EntryDatabase::Load(IFileSystem& files, std::string_view appPath) {
  records_.clear();
  const std::string path = DatabasePath(appPath);
  // A missing file counts as loaded, which lets the first Save create it.
  loaded_ = !files.FileExists(path) || ReadRecordFile(files, path, records_);
  return loaded_;
}

bool EntryDatabase::Save(IFileSystem& files, std::string_view appPath) const {
  return loaded_ && WriteRecordFile(files, DatabasePath(appPath), records_);
}

bool RunDatabaseCommand(EntryDatabase& database, const AutostartTable& table, DatabaseCommand command,
                        std::optional<size_t> selectedIndex) {
  bool changed = false;
  // Looks the entry up before adding, so equal entries in the table are recorded once.
  const auto record = [&](const TAutostartEntry& e) {
    if (database.Find(e) < 0) {
      database.Add(e);
      changed = true;
    }
  };
  // Takes out one record per table entry, the first that matches.
  const auto remove = [&](const TAutostartEntry& e) {
    if (database.Find(e) >= 0) {
      database.Remove(e);
      changed = true;
    }
  };
  // An index beyond the table counts as no selection, and the command then changes nothing.
  const bool selected = selectedIndex && *selectedIndex < table.size();
  switch (command) {
    case DatabaseCommand::RecordAll:
      for (const TAutostartEntry& e : table) record(e);
      break;
    case DatabaseCommand::RecordSelected:
      if (selected) record(table[*selectedIndex]);
      break;
    case DatabaseCommand::RemoveAll:
      // Goes by the table, so records without a matching entry in it stay in the database.
      for (const TAutostartEntry& e : table) remove(e);
      break;
    case DatabaseCommand::RemoveSelected:
      if (selected) remove(table[*selectedIndex]);
      break;
  }
  return changed;
}

}  // namespace kv
