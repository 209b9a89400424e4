// The real (UTF-16) object behind a name that came back through the ANSI code
// page with '?' for the characters it cannot hold ("Hidden?x" for "HiddenЖx").
// The core only ever sees such lossy names; every registry and file operation
// of this layer goes through these lookups, so it still reaches the object.
//
// A name that exists as spelled is taken as spelled. Otherwise, for a name
// holding '?', the first real name whose ANSI form (Narrow) equals it is taken.
// When nothing matches, the name stays as spelled and the operation fails (or
// creates) as it would have.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kv::win {

// Whether `real` has the ANSI form `ansi`.
bool HasAnsiForm(std::wstring_view real, std::string_view ansi);

// The name to pass to the value functions of `key` for the value the core calls `name`.
std::wstring RealValueName(HKEY key, std::string_view name);

// The subkey path below `root` (native 64-bit view) for the path the core
// spells `path` (one leading backslash allowed and dropped). Each component
// holding '?' that does not open as spelled becomes the first matching subkey;
// from the first component that matches nothing on, the rest stays as spelled.
std::wstring RealKeyPath(HKEY root, std::string_view path);

// The file path for the path the core spells `path`: each component holding
// '?' becomes the first matching entry of its folder, from the first component
// that matches nothing on the rest stays as spelled. The roots "C:\",
// "\\server\share\" and "\\?\" are kept. Relative paths resolve against the current folder.
std::wstring RealFilePath(std::string_view path);

}  // namespace kv::win
