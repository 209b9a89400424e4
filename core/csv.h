// Comma-separated values as RFC 4180 writes them: CR LF after each record, a
// field in double quotes when it holds a comma, a quote, CR or LF (and when
// it starts or ends with a blank, which spreadsheets would trim), a quote
// inside doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The UTF-8 byte order mark, which spreadsheets need to read UTF-8.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string CsvField(std::string_view text);

// For a spreadsheet: a field that begins with '=', '+', '-', '@', a tab or CR
// gets a leading apostrophe, so a spreadsheet shows it as text instead of
// running it as a formula (an entry's name or command is anybody's text).
std::string SpreadsheetText(std::string_view text);

// How a record's texts are written. Spreadsheets run a cell that begins
// like a formula whether or not the file starts with a byte order mark, so
// texts are guarded unless every byte is asked for.
enum class CsvText {
  Guarded,  // each through SpreadsheetText
  Raw,      // every byte as it is (kvscan --raw-text)
};

// The fields quoted as needed, separated by commas, ended by CR LF.
std::string CsvRecord(const std::vector<std::string_view>& fields, CsvText text = CsvText::Guarded);

}  // namespace kv
