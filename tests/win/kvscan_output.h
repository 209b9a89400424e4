// kvscan as the Windows-layer tests run it, and its output: flat JSON objects, one a line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::win {

// The build names the program by its host path; Wine sees the host's root as Z:.
inline std::string KvscanPath() {
  // Under Wine "/build/kvscan.exe" becomes "Z:\build\kvscan.exe"; a path that does not start with
  // a slash is used as it is.
  std::string path = KV_KVSCAN_EXE;
  if (!path.empty() && path[0] == '/') {
    for (char& c : path)
      if (c == '/') c = '\\';
    path = "Z:" + path;
  }
  return path;
}

using JsonObject = std::vector<std::pair<std::string, std::string>>;

// A strict reader for the flat objects kvscan prints: string and integer values only.
class FlatJsonReader {
 public:
  // Keeps only a view, so the text must outlive the reader. The position never goes back, so one
  // reader serves one Read.
  explicit FlatJsonReader(std::string_view text) : text_(text) {}

  // Accepts no spaces between tokens and nothing after the closing brace. Pairs are added as they
  // are read, so a failed Read can leave some of them in object. Numbers are kept as their digits:
  // {"a":12} gives the pair "a", "12".
  bool Read(JsonObject& object) {
    if (!Take('{')) return false;
    if (Take('}')) return AtEnd();
    do {
      std::string key, value;
      if (!String(key) || !Take(':')) return false;
      if (Peek() == '"') {
        if (!String(value)) return false;
      } else if (!Number(value)) {
        return false;
      }
      object.emplace_back(std::move(key), std::move(value));
    } while (Take(','));
    return Take('}') && AtEnd();
  }

 private:
  // The null character stands for the end of the text, so Take fails there without a bounds check
  // of its own.
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  bool AtEnd() const { return pos_ == text_.size(); }
  bool Number(std::string& out) {
    const size_t start = pos_;
    while (Peek() >= '0' && Peek() <= '9') ++pos_;
    out = std::string(text_.substr(start, pos_ - start));
    // At least one digit is needed, so "-1" fails here. "1.5" stops after the 1 and fails in Read,
    // which then expects a comma or a brace.
    return pos_ > start;
  }
  bool String(std::string& out) {
    if (!Take('"')) return false;
    for (;;) {
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;  // raw control characters are not JSON
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      // At the end of the text this is the null character, which falls to the default case and
      // fails before the advanced position is used.
      const char e = Peek();
      ++pos_;
      switch (e) {
        case '"': case '\\': case '/': out.push_back(e); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          if (pos_ + 4 > text_.size()) return false;
          const unsigned long code = std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16);
          pos_ += 4;
          if (code >= 0x80) return false;  // kvscan escapes control characters only
          out.push_back(static_cast<char>(code));
          break;
        }
        default: return false;
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// Text after the last line end is reported as a failure and left out of the result; empty text
// gives no lines. For "a\nb\n" the start ends at 4, the size of the text.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "last line without its line end";
  return lines;
}

inline std::vector<JsonObject> ParseAll(const std::string& out) {
  std::vector<JsonObject> objects;
  for (const std::string& line : Lines(out)) {
    JsonObject object;
    EXPECT_TRUE(FlatJsonReader(line).Read(object)) << line;
    // Added even when the line did not parse, so the number of objects always equals the number of
    // lines.
    objects.push_back(std::move(object));
  }
  return objects;
}

// Returns the first match if a key occurs twice. The "<absent>" marker lets a test tell a missing
// field from an empty one.
inline std::string Field(const JsonObject& object, std::string_view key) {
  for (const auto& [k, v] : object)
    if (k == key) return v;
  return "<absent>";
}

}  // namespace kv::win
