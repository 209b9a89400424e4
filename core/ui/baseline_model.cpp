/*
 * Writes the scanned entries to a baseline file and later lists how a newer table differs from
 * such a file. Both ways pass the table through Listed, so saved and current entries have the same
 * form when they are compared. A failure comes back as false with a finished message that names
 * the path.
 */
#include "core/ui/baseline_model.h"

#include "core/language.h"
#include "core/paths.h"
#include "core/scanner.h"
#include "core/user_platform.h"

namespace kv::ui {

BaselineModel::BaselineModel(const Platform& platform, const LanguageStrings& language)
    : platform_(platform), language_(language) {}

std::vector<std::string> BaselineModel::Columns() const {
  return {language_.At(kBaselineColumnsLine), language_.At(kBaselineColumnsLine + 1),
          language_.At(kBaselineColumnsLine + 2)};
}

std::vector<ListedEntry> BaselineModel::Listed(const AutostartTable& entries) {
  AutostartPaths paths;
  ReadSystemDirs(platform_.system, paths);
  return ListEntries(entries, paths, platform_.system);
}

std::string BaselineModel::ErrorText(std::string_view path) const {
  return FormatTemplate(language_.At(kBaselineErrorLine), {path});
}

bool BaselineModel::Save(std::string_view path, const AutostartTable& entries, std::string& error) {
  if (WriteBaseline(platform_.files, path, Listed(entries))) return true;
  error = ErrorText(path);
  return false;
}

bool BaselineModel::Compare(std::string_view path, const AutostartTable& entries, std::string& error) {
  std::vector<ListedEntry> baseline;
  std::string reason;
  if (!ReadBaseline(platform_.files, path, baseline, reason)) {
    error = ErrorText(path);
    return false;
  }
  std::vector<BaselineRow> rows;
  for (const EntryChange& change : CompareWithBaseline(baseline, Listed(entries))) {
    // A removed entry has only its old side to show.
    const ListedEntry& shown = change.change == Change::Removed ? change.before : change.now;
    BaselineRow row;
    // The enum value is the offset from the first line, so the order of Change and of these
    // language lines must agree.
    row.change = language_.At(kBaselineChangeLine + static_cast<size_t>(change.change));
    row.entry = shown.record.Caption.Str();
    row.content = shown.record.Detail.Str();
    // An entry can count as changed with its detail the same; then no old text is added. From
    // a.exe to b.exe the row reads "b.exe <- a.exe".
    if (change.change == Change::Changed && change.before.record.Detail.View() != shown.record.Detail.View()) {
      row.content += " <- " + change.before.record.Detail.Str();
    }
    rows.push_back(std::move(row));
  }
  rows_ = std::move(rows);
  return true;
}

}  // namespace kv::ui
