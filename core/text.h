// Small text helpers for ANSI byte strings: case rules of ASCII letters only,
// as names of registry values, files and tasks compare here.
#pragma once

#include <string>
#include <string_view>

namespace kv {

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

inline bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

inline bool StartsWithNoCaseAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

inline bool EndsWithNoCaseAscii(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsNoCaseAscii(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace kv
