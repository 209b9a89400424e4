// The inactive list (aseinactive.dat, the entries the user deactivated, with
// their details in the exact-texts file) and the operation behind the check
// mark.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/entry_ops.h"
#include "core/exact_texts_file.h"

namespace kv {

// Platform, AutostartPaths, IFileSystem, LanguageStrings and ui::IPrompts are
// declared by core/entry_ops.h.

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
