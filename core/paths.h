// Parts of file paths as Windows reads them: '\' and '/' both separate. The
// wide forms serve the Win32 layer, which holds its paths in UTF-16.
// Registry key paths are not file paths: only '\' separates there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

bool IsPathSeparator(char c);
bool IsPathSeparator(wchar_t c);

// Everything up to and including the last separator ("C:\dir\" of
// "C:\dir\a.exe", "C:\" of "C:\a.exe"); empty when there is none.
std::string_view FolderOf(std::string_view path);
std::wstring_view FolderOf(std::wstring_view path);

// Everything after the last separator; the whole path when there is none.
std::string_view FileNameOf(std::string_view path);
std::wstring_view FileNameOf(std::wstring_view path);

// The folder with one '\' at its end unless it ends in a separator already;
// an empty folder stays empty (it names no folder, not the root).
std::string WithTrailingBackslash(std::string_view folder);
std::wstring WithTrailingBackslash(std::wstring_view folder);

// The folder without the separators at its end ("C:" of "C:\").
std::string_view WithoutTrailingSeparators(std::string_view path);

// A name inside a folder: "C:\dir" and "a.exe" give "C:\dir\a.exe", with one
// separator between them whether or not the folder ends in one.
std::string JoinPath(std::string_view folder, std::string_view name);

// A file path as Windows opens it, folded by its text alone (as
// GetFullPathName does, without the current folder): '/' becomes '\', doubled
// separators are one, "." parts go, ".." takes the part before it away (never
// the root: "C:\", "\\server\share\" or a leading '\'), and the dots and
// blanks at the end of a part are dropped, since the file functions drop them.
// "C:\Windows\..\ProgramData\x.dll" gives "C:\ProgramData\x.dll".
std::string NormalizedPath(std::string_view path);

// Whether `path`, normalized, lies in `folder` or below it (ASCII case folded,
// as the file system compares names); "C:\Windows2\x" is not in "C:\Windows".
bool IsInFolder(std::string_view path, std::string_view folder);

// The parts of a registry key path or a task path ("\A\B\Name"), split at '\'
// only; empty parts (doubled or outer backslashes) are dropped.
std::vector<std::string_view> KeyPathParts(std::string_view path);

}  // namespace kv
