#include "core/paths.h"

namespace kv {
namespace {

template <class Char>
size_t NameStart(std::basic_string_view<Char> path) {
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
