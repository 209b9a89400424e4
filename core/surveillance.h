// The guard's two checks without the windows: the autostart snapshot and its
// comparison with a scan, and the watched programs against the running ones.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/entry_ops.h"

namespace kv {

class IFileSystem;
struct Platform;

inline constexpr char kSnapshotFileName[] = "asesurv.dat";

// Two entries are the same when FileName, RootOrSection, KeyPath, ValueName and
// Value are equal byte for byte and Checksum is equal. Kind, WarnOnDelete,
// Active, Caption, Detail and Group take no part.
bool SameEntry(const TAutostartEntry& a, const TAutostartEntry& b);

// The differences the alert shows: index 0 the new entries (of the scan, no
// equal in the snapshot), index 1 the vanished ones (of the snapshot, no equal
// in the scan). A changed entry shows in both.
struct AlertEntries {
  std::vector<TAutostartEntry> added;     // tab 0, in scan order
  std::vector<TAutostartEntry> vanished;  // tab 1, in snapshot order
  bool Empty() const { return added.empty() && vanished.empty(); }
};

// Matching is by existence only, so duplicates count once. When either side is
// empty nothing is compared and nothing is reported. Linear on average: the
// same lists in the same order as a search of every pair.
AlertEntries CompareWithSnapshot(std::span<const TAutostartEntry> scan,
                                 std::span<const TAutostartEntry> snapshot);

// What the snapshot's records cannot hold, kept beside asesurv.dat in
// asesurv.exact (the exact texts format of aseinactive.exact): each registry
// value's real name, type and data bytes, and the scheduled tasks registered
// when the snapshot was taken, also those whose programs could not be read.
struct SnapshotExtras {
  bool tasksListed = false;        // the Task Scheduler could be read
  std::vector<std::string> tasks;  // the paths of its tasks
  std::map<std::string, ExactValue> values;  // by EntryIdentity of the value's entry

  const ExactValue* Value(const TAutostartEntry& entry) const;
  // Whether the scheduler listed a task of this path (SameTaskPath).
  bool HasTask(std::string_view path) const;
  bool operator==(const SnapshotExtras&) const = default;
};

inline constexpr char kSnapshotExtrasFileName[] = "asesurv.exact";

// The extras file that belongs to a snapshot file.
std::string SnapshotExtrasPath(std::string_view snapshotPath);

// Reads, right after `scan` was taken, what its records leave out: the exact
// form of each registry value whose data still renders as the record's text,
// and the registered tasks.
SnapshotExtras CaptureSnapshotExtras(const Platform& platform, std::span<const TAutostartEntry> scan);

// Reads the snapshot file. A file without one whole record counts as missing:
// the result is then false with `missing` set, as when there is no file. A file
// that exists but cannot be read gives false with `missing` clear.
bool ReadSnapshot(IFileSystem& files, std::string_view path, std::vector<TAutostartEntry>& snapshot,
                  bool& missing);

// The extras of the snapshot read from `snapshotPath`: none when the extras
// file is missing, cannot be read or was not written with these records.
std::optional<SnapshotExtras> ReadSnapshotExtras(IFileSystem& files, std::string_view snapshotPath,
                                                 std::span<const TAutostartEntry> snapshot);

// Rewrites the snapshot whole through the atomic replace, its extras file
// first. Each file is left old or new, never half; an extras file that does
// not belong to the snapshot beside it is not used.
bool WriteSnapshot(IFileSystem& files, std::string_view path, std::span<const TAutostartEntry> scan,
                   const SnapshotExtras& extras);

// A task of any kind: listed by the Task Scheduler (kTask), known to its
// cache only (kHiddenTask) or only a file under System32\Tasks (kTaskFile). A
// task may move between them (its security descriptor taken away or put
// back): the guard knows a task by its path, whatever its kind.
bool IsTaskEntry(const TAutostartEntry& entry);
// Task paths as the Task Scheduler compares them: without regard to case.
bool SameTaskPath(std::string_view a, std::string_view b);

// The place an entry lives, without its value: a new and a vanished entry at
// the same place are one changed entry. A task's place (hidden ones too) is
// its path and the number of its program, a service's its name.
bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b);

// ---- Watched programs ------------------------------------------------------------


// The watched lines (as written in the file) whose program is not among the
// process names, in watched order. Both sides compare after AsciiUpper; a
// process name counts with at most 260 characters. No process names (the
// enumeration failed) reports nothing.
std::vector<std::string> MissingPrograms(std::span<const std::string> watched,
                                         std::span<const std::string> processNames);

}  // namespace kv
