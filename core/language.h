// The language file: numbered lines of text, read by 0-based index where used.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Raised when a line is read that the file does not have. It ends the current
// event and is shown in the application's error box; the program goes on.
class LanguageIndexError : public std::out_of_range {
 public:
  explicit LanguageIndexError(size_t index);
  size_t index() const { return index_; }

 private:
  size_t index_;
};

// Raised when the language file exists but cannot be read; the message names
// the file (a short file would otherwise show only an index error later).
class LanguageFileError : public std::runtime_error {
 public:
  explicit LanguageFileError(const std::string& path);
};

class LanguageStrings {
 public:
  LanguageStrings() = default;
  explicit LanguageStrings(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // Splits text at CR LF, a lone CR or a lone LF. A last line without a line
  // end still counts; a line end at the very end adds no empty line.
  static LanguageStrings FromText(std::string_view text);

  // Throws LanguageIndexError when the file has no line `index`.
  const std::string& At(size_t index) const;
  size_t Count() const { return lines_.size(); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Splits text into lines as above (shared by every reader of line lists).
std::vector<std::string> SplitLines(std::string_view text);

// Fills the "%s" and "%d" placeholders of a template in order with texts ("%%"
// is a percent sign; numbers are passed already written in decimal).
// A placeholder without an argument becomes empty; other "%" sequences stay as
// written, so a translated line can never make the program misbehave.
std::string FormatTemplate(std::string_view templ, std::initializer_list<std::string_view> args);

// A local date and time as the clock shows it.
struct DateTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;  // 0 to 23
  int minute = 0;
  int second = 0;
};

// Writes `time` by a picture from the language file, in the letters of
// Windows' date and time pictures: yyyy, yy, MM, M, dd, d, HH, H, mm, m, ss, s
// (a doubled letter pads to two digits); every other character stands as it is,
// so German "dd.MM.yyyy HH:mm:ss" gives "18.12.2026 07:05:09".
std::string FormatDateTime(std::string_view picture, const DateTime& time);

}  // namespace kv
