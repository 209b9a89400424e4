// Small text helpers for ANSI byte strings: case rules of ASCII letters only,
// as names of registry values, files and tasks compare here, and decimal
// numbers as the record files store them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// ASCII letters a to z (A to Z) folded, every other byte unchanged.
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
bool StartsWithNoCaseAscii(std::string_view text, std::string_view prefix);
bool EndsWithNoCaseAscii(std::string_view text, std::string_view suffix);

// The system's case-insensitive comparison of two Windows-1252 texts, as the
// file system compares names: ASCII letters, the accented letters and the
// letters of the 0x8x/0x9x rows fold.
bool EqualsNoCaseAnsi(std::string_view a, std::string_view b);

// Decimal digits only (no sign, no blank), of a value that fits in 32 bits;
// leading zeros are allowed. False leaves value untouched.
bool ParseDecimal32(std::string_view text, uint32_t& value);

// A Unicode character as one Windows-1252 byte; '?' for one that code page
// lacks (a display form, as the Win32 layer gives for lossy names).
char Cp1252FromCodePoint(char32_t c);

// The tokens of a command's arguments as a program's start-up code splits
// them: at blanks and tabs outside double quotes, the quotes themselves dropped.
std::vector<std::string> ArgumentTokens(std::string_view arguments);

}  // namespace kv
