/*
 * Turns the table of autostart entries into list rows and carries out what the user does to a row.
 * A scan fills entries_, Fill copies one group out of it into fill_, and the calls that take a row
 * go back through the row map to a table index. The map holds indexes, so it belongs to the table
 * it was filled from, and after a rescan Fill has to run before rows mean anything again. Outcomes
 * are returned for the window to act on, while refusals and warnings are shown through prompts_.
 */
#include "core/ui/autostart_page_model.h"

#include "core/groups.h"
#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/platform.h"
#include "core/ui/prompts.h"

namespace kv::ui {

// The two vectors grow together, so rowMap[n] belongs to rows[n]. With the groups 1, 2, 1 in the
// table and group 1 asked for, rowMap becomes {0, 2}.
EntryListFill FillEntryList(const AutostartTable& table, int group,
                            const std::function<int(const TAutostartEntry&)>& findInDatabase) {
  EntryListFill fill;
  for (size_t index = 0; index < table.size(); ++index) {
    const TAutostartEntry& entry = table[index];
    if (entry.Group != group) continue;
    EntryRow row;
    row.caption = entry.Caption.Str();
    row.detail = entry.Detail.Str();
    row.checked = entry.Active != 0;
    // Index 0 is a hit too, hence >= 0. The function itself is tested first, because calling an
    // empty std::function throws.
    row.picture = findInDatabase && findInDatabase(entry) >= 0 ? 1 : 0;
    fill.rows.push_back(std::move(row));
    fill.rowMap.push_back(index);
  }
  return fill;
}

std::string EntryListCaption(const LanguageStrings& language, size_t rowCount) {
  return FormatTemplate(language.At(autostart_lines::kListCaption), {std::to_string(rowCount)});
}

std::vector<std::string> GroupSelectorItems(const LanguageStrings& language) {
  std::vector<std::string> items;
  for (const GroupInfo& group : group_table::kGroups) items.push_back(language.At(group.nameLine));
  return items;
}

AutostartPageModel::AutostartPageModel(const Platform& platform, const LanguageStrings& language,
                                       IPrompts& prompts, IGuardNotifier& guard)
    : platform_(platform), language_(language), prompts_(prompts), guard_(guard) {}

void AutostartPageModel::ScanAutostart() {
  // Whatever the scan leaves, the inactive records are not in it yet.
  inactive_.TableReplaced();
  // Old row numbers must not reach into the new table: with the map empty, IndexOf finds nothing
  // for any row until the next Fill.
  fill_ = {};
  ReadSystemDirs(platform_.system, paths_);
  kv::ScanAutostart(platform_, paths_, entries_, &language_);
}

void AutostartPageModel::BackupStartupFiles() { kv::BackupStartupFiles(platform_, paths_.AppPath); }

bool AutostartPageModel::LoadDatabase(std::string& error) {
  if (database_.Load(platform_.files, paths_.AppPath)) return true;
  error = FormatTemplate(language_.At(autostart_lines::kFileNotRead), {"asedb.dat"});
  return false;
}

// The load is handed the scanned table, so it belongs after ScanAutostart. On success error is not
// touched, so a caller that tests it should pass it in empty.
bool AutostartPageModel::LoadInactiveList(std::string& error) {
  std::string failed;
  if (inactive_.Load(platform_.files, paths_.AppPath, entries_, &failed)) return true;
  error = FormatTemplate(language_.At(autostart_lines::kFileNotRead), {failed});
  return false;
}

// Without force a table that has entries is kept; an empty one is scanned either way. A failed
// inactive list does not make the result false, because the table is new by then and the rows
// shown no longer fit it.
bool AutostartPageModel::RefreshAutostart(bool force, std::string& error) {
  if (!force && !entries_.empty()) return false;
  ScanAutostart();
  LoadInactiveList(error);
  return true;
}

const EntryListFill& AutostartPageModel::Fill(int group, const std::function<bool(size_t index)>& hidden) {
  fill_ = FillEntryList(entries_, group, [this](const TAutostartEntry& e) { return database_.Find(e); });
  if (hidden) {
    size_t kept = 0;
    for (size_t row = 0; row < fill_.rowMap.size(); ++row) {
      // The filter is asked with the table index, not the row number.
      if (hidden(fill_.rowMap[row])) continue;
      // Up to the first hidden row both positions are equal, and a string moved onto itself may
      // lose its text. With the map {0, 2, 5} and index 2 hidden, row 2 moves to place 1 and the
      // map ends as {0, 5}.
      if (kept != row) {
        fill_.rows[kept] = std::move(fill_.rows[row]);
        fill_.rowMap[kept] = fill_.rowMap[row];
      }
      ++kept;
    }
    fill_.rows.resize(kept);
    fill_.rowMap.resize(kept);
  }
  return fill_;
}

std::string AutostartPageModel::ListCaption() const { return EntryListCaption(language_, fill_.rowMap.size()); }

// Nothing is found for no selection, for a row beyond the last fill, and for a mapped index beyond
// the table, which covers a table that became shorter after the fill.
std::optional<size_t> AutostartPageModel::IndexOf(std::optional<size_t> row) const {
  if (!row || *row >= fill_.rowMap.size() || fill_.rowMap[*row] >= entries_.size()) return std::nullopt;
  return fill_.rowMap[*row];
}

// The pointer leads into entries_, so it must not be kept across a scan.
const TAutostartEntry* AutostartPageModel::RowEntry(std::optional<size_t> row) const {
  const auto index = IndexOf(row);
  return index ? &entries_[*index] : nullptr;
}

EntryButtons AutostartPageModel::Buttons(std::optional<size_t> row, bool writeProtect) const {
  const TAutostartEntry* e = RowEntry(row);
  EntryButtons buttons;
  // An entry of the inactive list is not in its place; one switched off in
  // place still is.
  const auto index = IndexOf(row);
  // The test of e comes first: it is null exactly when index is empty, so *index is read only when
  // it holds a value. All three buttons are still off here.
  if (!e || writeProtect || (e->Active == 0 && !inactive_.SwitchedOffInPlace(*index))) return buttons;
  buttons.del = e->Group != group::OpenCommands;
  // Tasks and services are changed through their own managers, not as text.
  buttons.edit = KindOpsOf(e->Kind).edit != EditForm::None && !IsWinsockCatalogEntry(*e);
  buttons.editor = e->Group == group::IniFiles || e->Group == group::StartupFiles;
  return buttons;
}

CheckOutcome AutostartPageModel::CheckChanged(size_t row, bool checked) {
  const auto index = IndexOf(row);
  if (!index) return CheckOutcome::Keep;
  const TAutostartEntry& e = entries_[*index];
  // A mark that already agrees with the entry ends here. So when the window puts a mark back after
  // Revert and that arrives as a change again, nothing is asked or switched.
  if ((e.Active != 0) == checked) return CheckOutcome::Keep;
  // The open commands of program files cannot be deactivated.
  if (e.Group == group::OpenCommands) {
    prompts_.Inform(language_.At(autostart_lines::kGroupOneRefused));
    return CheckOutcome::Revert;
  }
  // A kind without a switch says so (a listed-only extension, a hidden task).
  const KindOps& kind = KindOpsOf(e.Kind);
  if (kind.checkRefusal) {
    prompts_.Inform(kind.checkRefusal(language_, e));
    return CheckOutcome::Revert;
  }
  const EntryStateContext context{platform_, paths_, language_, prompts_, random_};
  switch (SetEntryActive(context, entries_, inactive_, *index, checked)) {
    case SetActiveResult::Done:
      return kind.switchesAsWhole ? CheckOutcome::UpdateMarks : CheckOutcome::Keep;
    case SetActiveResult::Cancelled:
      return CheckOutcome::Revert;
    case SetActiveResult::Refused:
      prompts_.Inform(language_.At(CheckRefusedLine(e)));
      return CheckOutcome::Revert;
    case SetActiveResult::OtherUser:
      prompts_.Inform(language_.At(entry_lines::kOtherUsersValue));
      return CheckOutcome::Revert;
    case SetActiveResult::Failed:
    // A result not listed above is treated like a failure, so the mark goes back rather than show
    // a state that was not confirmed.
    default:
      prompts_.Inform(language_.At(autostart_lines::kStateChangeFailed));
      return CheckOutcome::Revert;
  }
}

void AutostartPageModel::WarnIfNeeded(size_t row) {
  const TAutostartEntry* e = RowEntry(row);
  if (!e || e->WarnOnDelete != 1) return;
  prompts_.Warn(language_.At(autostart_lines::kEntryWarning1) + "\r" + language_.At(autostart_lines::kEntryWarning2) +
                "\r" + language_.At(autostart_lines::kEntryWarning3));
}

bool AutostartPageModel::ConfirmEdit(size_t row) {
  const TAutostartEntry* e = RowEntry(row);
  if (!e) return false;
  // The question comes up only for a logon value; other entries pass without one, and Cancel gives
  // false.
  return !IsLogonRequiredValue(*e) || prompts_.WarnOkCancel(language_.At(entry_lines::kLogonValueEditWarning));
}

bool AutostartPageModel::DeleteRow(size_t row) {
  const TAutostartEntry* e = RowEntry(row);
  if (!e) return false;
  // What is refused anyway needs no warning first.
  if (!IsLogonRequiredValue(*e)) WarnIfNeeded(row);
  const DeleteContext context{platform_, paths_, language_, prompts_};
  // Refused, the refusal was shown: the list is refreshed as after a no.
  return DeleteEntry(context, *e, false) != DeleteResult::Failed;
}

bool AutostartPageModel::RunDatabaseCommand(DatabaseCommand command, std::optional<size_t> row) {
  // Saved from what did load, the file would lose every record it holds.
  if (!database_.Loaded()) {
    prompts_.Error(FormatTemplate(language_.At(autostart_lines::kDatabaseNotRead), {"asedb.dat"}));
    return false;
  }
  // Without a selected row the command gets no index.
  if (!kv::RunDatabaseCommand(database_, entries_, command, IndexOf(row))) return false;
  // The guard is told only once the file is written, so a failed save returns before the notice.
  if (!database_.Save(platform_.files, paths_.AppPath)) {
    prompts_.Error(FormatTemplate(language_.At(autostart_lines::kFileNotWritten), {"asedb.dat"}));
    return false;
  }
  guard_.NotifyGuardDatabaseChanged();
  return true;
}

}  // namespace kv::ui
