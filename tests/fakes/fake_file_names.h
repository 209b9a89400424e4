// File names as Windows opens and compares them, portably: enough of a code
// page and of Unicode's case fold for the tests and the fuzz targets of the
// updater's file list.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "core/update_platform.h"

namespace kv::test {

// Code page 1252 names (bytes 80 to 9F and those named in `invalid` do not
// convert) and a case fold of ASCII, Latin-1 and Greek letters, enough to show
// what an a-to-z comparison misses.
class FakeFileNames final : public IFileNames {
 public:
  std::set<unsigned char> leadBytes;  // a double-byte code page's lead bytes: one at the end does not convert
  std::map<unsigned char, std::string> mapped;  // bytes another code page turns into these characters (UTF-8)

  bool OpenedForm(std::string_view ansi, std::string& utf8) override {
    std::string out;
    for (size_t i = 0; i < ansi.size(); ++i) {
      const auto c = static_cast<unsigned char>(ansi[i]);
      if (mapped.count(c)) {
        out += mapped.at(c);
      } else if (leadBytes.count(c)) {
        if (i + 1 == ansi.size()) return false;
        out += "\xE3\x80";  // some wide character; its value does not matter here
        out.push_back(static_cast<char>(0x80 | (static_cast<unsigned char>(ansi[++i]) & 0x3F)));
      } else if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c >= 0xA0) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        return false;
      }
    }
    utf8 = out;
    return true;
  }

  std::string SameFileKey(std::string_view utf8) override {
    std::string out(utf8);
    for (size_t i = 0; i < out.size(); ++i) {
      auto c = static_cast<unsigned char>(out[i]);
      if (c >= 'a' && c <= 'z') {
        out[i] = static_cast<char>(c - 32);
      } else if (c == 0xC3 && i + 1 < out.size()) {  // U+00E0..U+00FE (not U+00F7) -> U+00C0..U+00DE
        auto d = static_cast<unsigned char>(out[i + 1]);
        if (d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
        ++i;
      } else if (c == 0xCE && i + 1 < out.size()) {  // U+03B1..U+03BF -> U+0391..U+039F
        auto d = static_cast<unsigned char>(out[i + 1]);
        if (d >= 0xB1 && d <= 0xBF) out[i + 1] = static_cast<char>(d - 0x20);
        ++i;
      }
    }
    return out;
  }
};

}  // namespace kv::test
