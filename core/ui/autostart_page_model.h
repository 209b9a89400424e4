// What the autostart page of kv6 does, without the window: the table of
// entries with the entry database and the inactive list, which rows the list
// shows, which buttons are enabled, and what a check mark, Delete and the
// database menus do. main/autostart_page.cpp draws it and forwards events.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/entry.h"
#include "core/entry_database.h"
#include "core/entry_ops.h"
#include "core/inactive_list.h"
#include "core/language_lines.h"
#include "core/scanner.h"

namespace kv {
struct Platform;
class LanguageStrings;
}  // namespace kv

namespace kv::ui {

class IPrompts;

// The entry list of one location group, in table order.
struct EntryRow {
  std::string caption;
  std::string detail;
  bool checked = false;
  int picture = 0;  // 1 when the entry is in the database
};

struct EntryListFill {
  std::vector<EntryRow> rows;
  std::vector<size_t> rowMap;  // row -> index in the table, full width
};

// findInDatabase returns the database index of an entry or -1; without it
// every row shows picture 0.
EntryListFill FillEntryList(const AutostartTable& table, int group,
                            const std::function<int(const TAutostartEntry&)>& findInDatabase = {});

// The caption of ASListBox after a fill: line 25 with the row count.
std::string EntryListCaption(const LanguageStrings& language, size_t rowCount);

// Group selector items: the name of each group of the table (core/groups.h), in group order.
std::vector<std::string> GroupSelectorItems(const LanguageStrings& language);

// What the guard is told of. The form implements it.
class IGuardNotifier {
 public:
  virtual ~IGuardNotifier() = default;
  // The entry database changed (message 3025 when the guard runs).
  virtual void NotifyGuardDatabaseChanged() = 0;
};

struct EntryButtons {
  bool edit = false;
  bool editor = false;
  bool del = false;
  bool operator==(const EntryButtons&) const = default;
};

// What the form does with a check mark after a change of it.
enum class CheckOutcome {
  Keep,         // the mark shows the entry's state
  Revert,       // put the mark back: the change was refused, cancelled or failed
  UpdateMarks,  // other rows changed with it (the other programs of a task): draw every mark anew
};

class AutostartPageModel {
 public:
  AutostartPageModel(const Platform& platform, const LanguageStrings& language, IPrompts& prompts,
                     IGuardNotifier& guard);

  void SetAppPath(std::string appPath) { paths_.AppPath = std::move(appPath); }
  // Stored-name draws for deactivated files (tests); clock-seeded by default.
  void SetRandom(NumberSource random) { random_ = std::move(random); }

  // Start steps and the refresh. The scan keeps WindowsDir and SystemDir,
  // which the entry operations compare with.
  void ScanAutostart();
  void BackupStartupFiles();
  // False, with the reason, when asedb.dat cannot be read.
  bool LoadDatabase(std::string& error);
  // False, with the reason naming aseinactive.dat or aseinactive.exact, when
  // it cannot be read (check marks then stay as they are).
  bool LoadInactiveList(std::string& error);
  // True when the table was rebuilt (then the list is filled again, also when
  // the inactive list failed to load: `error` then says why, for the error
  // box after the fill).
  bool RefreshAutostart(bool force, std::string& error);

  // The rows of one group, without those `hidden` names by table index; the
  // row map is kept for every later row operation.
  const EntryListFill& Fill(int group, const std::function<bool(size_t index)>& hidden = {});
  std::string ListCaption() const;
  size_t RowCount() const { return fill_.rowMap.size(); }
  // The entry a row shows; nullptr for a row that is not there.
  const TAutostartEntry* RowEntry(std::optional<size_t> row) const;

  // Edit, Editor and Delete for the selected row (none when nothing is selected).
  EntryButtons Buttons(std::optional<size_t> row, bool writeProtect) const;

  // The check mark of a row now shows `checked` (by mouse or key).
  CheckOutcome CheckChanged(size_t row, bool checked);

  // The three-line warning, shown before Delete and the editor for entries
  // that are needed to start Windows. Nothing for other rows.
  void WarnIfNeeded(size_t row);
  // Before the edit dialog opens: Winlogon's Shell and Userinit warn first
  // (OK / Cancel). False when the dialog must not open.
  bool ConfirmEdit(size_t row);
  // Asks, deletes and reports (DeleteEntry). True when the table should be
  // rescanned: the entry was removed or the user said no.
  bool DeleteRow(size_t row);

  // The second item of the database menus is enabled only while a row is selected.
  static bool SingleItemEnabled(std::optional<size_t> row) { return row.has_value(); }
  // Runs a database command; true when the list must be filled again. An
  // error is shown when asedb.dat did not load (nothing changes) or cannot be
  // written (the database in memory then still holds the change).
  bool RunDatabaseCommand(DatabaseCommand command, std::optional<size_t> row);

  const AutostartTable& Entries() const { return entries_; }
  const AutostartPaths& Paths() const { return paths_; }
  const EntryDatabase& Database() const { return database_; }
  const InactiveList& Inactive() const { return inactive_; }

 private:
  std::optional<size_t> IndexOf(std::optional<size_t> row) const;

  const Platform& platform_;
  const LanguageStrings& language_;
  IPrompts& prompts_;
  IGuardNotifier& guard_;
  NumberSource random_;
  AutostartPaths paths_;
  AutostartTable entries_;
  EntryDatabase database_;
  InactiveList inactive_;
  EntryListFill fill_;
};

}  // namespace kv::ui
