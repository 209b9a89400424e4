/*
 * Splits, joins and folds paths as plain text, asking nothing of the file system. The narrow and
 * wide overloads share two templates, one that finds where the name starts and one that ends a
 * folder in a separator. The containment test compares two normalized paths, so '/' or ".." in
 * either is resolved first. Functions that return views point into the caller's text, which must
 * outlive them.
 */
#include "core/paths.h"

#include "core/text.h"

namespace kv {
namespace {

template <class Char>
size_t NameStart(std::basic_string_view<Char> path) {
  // Scans back from the end; with no separator this reaches 0, so the folder is empty and the name
  // is the whole path.
  size_t at = path.size();
  while (at > 0 && !IsPathSeparator(path[at - 1])) --at;
  return at;
}

template <class Char>
std::basic_string<Char> WithBackslash(std::basic_string_view<Char> folder) {
  std::basic_string<Char> out(folder);
  if (!out.empty() && !IsPathSeparator(out.back())) out.push_back(Char('\\'));
  return out;
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::string_view FolderOf(std::string_view path) { return path.substr(0, NameStart(path)); }
std::wstring_view FolderOf(std::wstring_view path) { return path.substr(0, NameStart(path)); }

std::string_view FileNameOf(std::string_view path) { return path.substr(NameStart(path)); }
std::wstring_view FileNameOf(std::wstring_view path) { return path.substr(NameStart(path)); }

std::string WithTrailingBackslash(std::string_view folder) { return WithBackslash(folder); }
std::wstring WithTrailingBackslash(std::wstring_view folder) { return WithBackslash(folder); }

std::string_view WithoutTrailingSeparators(std::string_view path) {
  while (!path.empty() && IsPathSeparator(path.back())) path.remove_suffix(1);
  return path;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  return WithTrailingBackslash(folder).append(name);
}

std::string NormalizedPath(std::string_view path) {
  std::string text(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  // The root stays as it is: a drive, a share, or a lone backslash.
  size_t rootEnd = 0;
  // `rootEnd` counts the characters that ".." can't remove: 3 for "C:\a", 2 for "C:a", 15 for
  // "\\server\share\x", 0 for a relative path.
  if (text.size() >= 2 && text[1] == ':') {
    rootEnd = text.size() >= 3 && text[2] == '\\' ? 3 : 2;
  } else if (text.starts_with("\\\\")) {
    const size_t server = text.find('\\', 2);
    const size_t share = server == std::string::npos ? std::string::npos : text.find('\\', server + 1);
    rootEnd = share == std::string::npos ? text.size() : share + 1;
  } else if (text.starts_with('\\')) {
    rootEnd = 1;
  }
  std::string out = text.substr(0, rootEnd);
  std::vector<std::string> parts;
  bool endsInSeparator = false;
  for (size_t start = rootEnd; start < text.size();) {
    size_t end = text.find('\\', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    // Overwritten for each part, so after the loop it tells of the last one only.
    endsInSeparator = end < text.size();
    start = end + 1;
    // Tested before the trimming below, which would strip ".." to nothing. "a\..\..\b" gives
    // "..\b", while "C:\..\a" gives "C:\a".
    if (part == "..") {
      // Above the root there is nothing; a relative path keeps its leading "..".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (rootEnd == 0) {
        parts.push_back(part);
      }
      continue;
    }
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    if (!part.empty()) parts.push_back(std::move(part));
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out += parts[i];
  }
  // With no parts left the root stands alone and keeps its own ending.
  if (endsInSeparator && !parts.empty()) out.push_back('\\');
  return out;
}

bool IsInFolder(std::string_view path, std::string_view folder) {
  const std::string inside = NormalizedPath(path);
  // The backslash at the end keeps "C:\Windows2" from matching "C:\Windows"; it also means
  // "C:\Windows" itself, written without one, is not inside.
  const std::string base = WithTrailingBackslash(NormalizedPath(folder));
  // An empty base would be a prefix of every path.
  return !base.empty() && StartsWithNoCaseAscii(inside, base);
}

std::vector<std::string_view> KeyPathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace kv
