/*
 * Builds CSV records: CsvRecord sends each field through SpreadsheetText when guarding is asked
 * for, then through CsvField, and joins the results.
 */
#include "core/csv.h"

namespace kv {

std::string CsvField(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // Doubles an inner quote: a"b becomes "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string SpreadsheetText(std::string_view text) {
  if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos) {
    return std::string(text);
  }
  return "'" + std::string(text);
}

std::string CsvRecord(const std::vector<std::string_view>& fields, CsvText text) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    // Guarding comes before quoting, so the apostrophe lands inside the quotes as the cell's first
    // character.
    out += text == CsvText::Guarded ? CsvField(SpreadsheetText(fields[i])) : CsvField(fields[i]);
  }
  out += "\r\n";
  return out;
}

}  // namespace kv
