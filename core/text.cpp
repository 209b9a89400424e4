/*
 * Byte-wise case folding, comparison, number parsing and argument splitting, none of it dependent
 * on the locale. The ASCII comparisons fold A to Z only, while EqualsNoCaseAnsi passes both sides
 * through FoldAnsi, which folds accented Windows-1252 letters too, so the two families can
 * disagree about the same pair of names.
 */
#include "core/text.h"

namespace kv {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCaseAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCaseAscii(std::string_view text, std::string_view suffix) {
  // The size test has to come first: with a suffix longer than the text the subtraction would wrap
  // around and substr would throw.
  return text.size() >= suffix.size() && EqualsNoCaseAscii(text.substr(text.size() - suffix.size()), suffix);
}

bool ParseDecimal32(std::string_view text, uint32_t& value) {
  if (text.empty()) return false;
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
    // Tested after each digit, so number is at most 4294967295 before the next multiplication and
    // cannot overflow 64 bits. "4294967296" fails at its last digit; "0007" gives 7.
    if (number > 0xFFFFFFFFu) return false;
  }
  value = static_cast<uint32_t>(number);
  return true;
}

namespace {

// Windows-1252: ASCII letters, the accented small letters 32 above their
// capitals (except the division sign), and the letters of the 0x8x/0x9x rows.
char FoldAnsi(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // Without the exception 0xF7 would fold to 0xD7, and the division sign would equal the
  // multiplication sign.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<char>(c - 16);  // š œ ž
  if (c == 0xFF) return static_cast<char>(0x9F);                            // ÿ
  return static_cast<char>(c);
}

}  // namespace

bool EqualsNoCaseAnsi(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAnsi(static_cast<unsigned char>(a[i])) != FoldAnsi(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

char Cp1252FromCodePoint(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // The 0x80 to 0x9F row of Windows-1252 by its Unicode characters; 0 where the row has none.
  static constexpr char16_t kRow80[32] = {
      0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
      0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
  // U+0161 stands at index 26 and gives 0x9A. Code points 0x80 to 0x9F themselves match no table
  // entry and end as '?'.
  for (size_t i = 0; i < 32; ++i) {
    if (kRow80[i] != 0 && kRow80[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::vector<std::string> ArgumentTokens(std::string_view arguments) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < arguments.size()) {
    while (i < arguments.size() && blank(arguments[i])) ++i;
    // Trailing blanks would otherwise add an empty last token.
    if (i == arguments.size()) break;
    std::string token;
    // A quote only toggles this flag and does not end the token: "a b"c becomes one token, a bc,
    // and a bare pair of quotes gives an empty one. An unclosed quote runs to the end of the text.
    bool quoted = false;
    for (; i < arguments.size() && (quoted || !blank(arguments[i])); ++i) {
      if (arguments[i] == '"') {
        quoted = !quoted;
      } else {
        token.push_back(arguments[i]);
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace kv
