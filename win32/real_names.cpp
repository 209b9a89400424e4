#include "win32/real_names.h"

#include <vector>

#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::win {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The first name given by enumAt(index, buffer, &length) whose ANSI form is
// `ansi`. enumAt is RegEnumValueW or RegEnumKeyExW bound to a key.
template <typename EnumFn>
bool FindByAnsiForm(std::string_view ansi, EnumFn enumAt, std::wstring& real) {
  std::vector<wchar_t> buffer(256);
  for (DWORD index = 0;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG status = enumAt(index, buffer.data(), &length);
    if (status == ERROR_MORE_DATA && buffer.size() < 32768) {  // names are at most 16383 characters
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != ERROR_SUCCESS) return false;
    const std::wstring_view name(buffer.data(), length);
    if (HasAnsiForm(name, ansi)) {
      real.assign(name);
      return true;
    }
    ++index;
  }
}

bool OpensAsSubkey(HKEY parent, const std::wstring& name, UniqueRegKey& key) {
  if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, key.Put()) == ERROR_SUCCESS)
    return true;
  key.Release();  // the API may leave garbage in the output on failure
  return false;
}

size_t SkipComponent(std::wstring_view path, size_t at) {
  while (at < path.size() && !IsSeparator(path[at])) ++at;
  return at < path.size() ? at + 1 : at;
}

// Length of the part of a path that is no folder entry: "C:\", "C:", "\",
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\", "\\.\device\".
size_t RootLength(std::wstring_view path) {
  const size_t n = path.size();
  if (n >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
      IsSeparator(path[3])) {
    size_t at = 4;
    if (n >= 8 && (path[4] | 0x20) == L'u' && (path[5] | 0x20) == L'n' && (path[6] | 0x20) == L'c' &&
        IsSeparator(path[7]))
      return SkipComponent(path, SkipComponent(path, 8));
    if (n >= at + 2 && path[at + 1] == L':') return n > at + 2 && IsSeparator(path[at + 2]) ? at + 3 : at + 2;
    return SkipComponent(path, at);
  }
  if (n >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return SkipComponent(path, SkipComponent(path, 2));
  if (n >= 2 && path[1] == L':') return n > 2 && IsSeparator(path[2]) ? 3 : 2;
  if (n >= 1 && IsSeparator(path[0])) return 1;
  return 0;
}

// The entry of the folder `prefix` (empty, or ending in a separator or a drive's
// colon) whose ANSI form is that of `lossy`. '?' cannot be part of a real file
// name, so each one widens the search; the ANSI forms then decide.
bool FindFolderEntry(const std::wstring& prefix, const std::wstring& lossy, std::wstring& real) {
  std::wstring pattern = prefix;
  for (const wchar_t c : lossy) pattern.push_back(c == L'?' ? L'*' : c);
  WIN32_FIND_DATAW found{};
  UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  if (!find) return false;
  const std::string wanted = Narrow(lossy);
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (HasAnsiForm(name, wanted)) {
      real.assign(name);
      return true;
    }
  } while (FindNextFileW(find.Get(), &found));
  return false;
}

}  // namespace

bool HasAnsiForm(std::wstring_view real, std::string_view ansi) { return Narrow(real) == ansi; }

std::wstring RealValueName(HKEY key, std::string_view name) {
  std::wstring wide = Widen(name);
  if (name.find('?') == std::string_view::npos) return wide;
  if (RegQueryValueExW(key, wide.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) return wide;
  std::wstring real;
  const bool found = FindByAnsiForm(name, [key](DWORD index, wchar_t* buffer, DWORD* length) {
    return RegEnumValueW(key, index, buffer, length, nullptr, nullptr, nullptr, nullptr);
  }, real);
  return found ? real : wide;
}

std::wstring RealKeyPath(HKEY root, std::string_view path) {
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  const std::wstring wide = Widen(path);
  if (path.find('?') == std::string_view::npos) return wide;
  UniqueRegKey exact;
  if (OpensAsSubkey(root, wide, exact)) return wide;

  std::wstring resolved;
  UniqueRegKey current;
  HKEY parent = root;
  size_t at = 0;
  while (at <= wide.size()) {
    size_t end = wide.find(L'\\', at);
    if (end == std::wstring::npos) end = wide.size();
    std::wstring part = wide.substr(at, end - at);
    UniqueRegKey child;
    if (!OpensAsSubkey(parent, part, child) && part.find(L'?') != std::wstring::npos) {
      const std::string wanted = Narrow(part);
      std::wstring real;
      if (FindByAnsiForm(wanted, [parent](DWORD index, wchar_t* buffer, DWORD* length) {
            return RegEnumKeyExW(parent, index, buffer, length, nullptr, nullptr, nullptr, nullptr);
          }, real) && OpensAsSubkey(parent, real, child))
        part = std::move(real);
    }
    if (!child) {
      resolved.append(wide, at, std::wstring::npos);  // nothing below can exist: the rest as spelled
      return resolved;
    }
    resolved += part;
    if (end == wide.size()) return resolved;
    resolved.push_back(L'\\');
    current = std::move(child);
    parent = current.Get();
    at = end + 1;
  }
  return resolved;
}

std::wstring RealFilePath(std::string_view path) {
  const std::wstring wide = Widen(path);
  const size_t root = RootLength(wide);
  if (wide.find(L'?', root) == std::wstring::npos) return wide;

  std::wstring resolved = wide.substr(0, root);
  size_t at = root;
  bool matching = true;
  while (at < wide.size()) {
    size_t end = at;
    while (end < wide.size() && !IsSeparator(wide[end])) ++end;
    std::wstring part = wide.substr(at, end - at);
    if (matching && part.find(L'?') != std::wstring::npos) {
      std::wstring real;
      if (FindFolderEntry(resolved, part, real))
        part = std::move(real);
      else
        matching = false;  // nothing below can exist
    }
    resolved += part;
    if (end < wide.size()) resolved.push_back(wide[end]);
    at = end + 1;
  }
  return resolved;
}

}  // namespace kv::win
