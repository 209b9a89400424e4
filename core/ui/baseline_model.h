// kv6's baseline dialog without the window: save the current list as a
// baseline file (kvscan's format, core/baseline.h), and later show only what
// differs from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/baseline.h"
#include "core/entry.h"
#include "core/language_lines.h"
#include "core/platform.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

// One row of the dialog's list.
struct BaselineRow {
  std::string change;   // the language's word for added, removed, changed
  std::string entry;    // the entry's caption
  std::string content;  // its detail; for a changed entry "now <- before"
};

class BaselineModel {
 public:
  BaselineModel(const Platform& platform, const LanguageStrings& language);

  // The column titles, in order.
  std::vector<std::string> Columns() const;

  // Saves `entries` (the list as scanned) to `path`, whole. False with the
  // error box's text in `error`.
  bool Save(std::string_view path, const AutostartTable& entries, std::string& error);

  // Reads the baseline and fills Rows() with what differs from `entries`.
  // False with the error box's text when the file cannot be used; the rows
  // are then as they were.
  bool Compare(std::string_view path, const AutostartTable& entries, std::string& error);
  const std::vector<BaselineRow>& Rows() const { return rows_; }

 private:
  std::vector<ListedEntry> Listed(const AutostartTable& entries);
  std::string ErrorText(std::string_view path) const;

  const Platform& platform_;
  const LanguageStrings& language_;
  std::vector<BaselineRow> rows_;
};

}  // namespace kv::ui
