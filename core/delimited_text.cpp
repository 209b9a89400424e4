/*
 * Splits text into fields in one pass from left to right. Each turn of the outer loop reads one
 * quoted or unquoted field, then skips blanks and at most one delimiter, so a||b yields an empty
 * middle field. Blank text yields no fields.
 */
#include "core/delimited_text.h"

namespace kv {

namespace {

// Codes 1 to 32; a NUL ends the text.
bool IsSpace(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::vector<std::string> SplitDelimited(std::string_view text, char delimiter, char quote) {
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  std::vector<std::string> fields;
  size_t pos = 0;
  const size_t end = text.size();
  while (pos < end && IsSpace(text[pos])) ++pos;
  while (pos < end) {
    std::string field;
    if (text[pos] == quote) {
      // Runs to the matching closing quote; two quotes inside stand for one.
      ++pos;
      // Without a closing quote the field runs to the end of the text, delimiters included.
      while (pos < end) {
        if (text[pos] == quote) {
          if (pos + 1 < end && text[pos + 1] == quote) {
            field.push_back(quote);
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        field.push_back(text[pos++]);
      }
    } else {
      const size_t start = pos;
      while (pos < end && !IsSpace(text[pos]) && text[pos] != delimiter) ++pos;
      field.assign(text.substr(start, pos - start));
    }
    fields.push_back(std::move(field));
    while (pos < end && IsSpace(text[pos])) ++pos;
    if (pos < end && text[pos] == delimiter) {
      // A delimiter as the last character still announces a field: a| gives "a" and an empty one.
      if (pos + 1 == end) fields.emplace_back();
      ++pos;
      while (pos < end && IsSpace(text[pos])) ++pos;
    }
  }
  return fields;
}

}  // namespace kv
