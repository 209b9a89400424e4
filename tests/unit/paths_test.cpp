/*
 * Checks the path helpers as plain text functions: splitting a path into folder and file name,
 * adding or stripping closing separators, joining, cutting key paths into parts, normalizing, and
 * asking whether a path lies in a folder. Most checks walk a table of inputs and expected results,
 * with SCOPED_TRACE adding the row's input to a failure. Splitting and joining keep the spelling
 * they are given, while normalizing may rewrite it.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

// The folder keeps its closing separator, so folder plus name gives the path back. Without a
// separator the whole text is the name, even behind a drive letter: "C:kv6.exe" has an empty
// folder.
struct PathCase {
  const char* path;
  const char* folder;  // FolderOf
  const char* name;    // FileNameOf
};

// Windows separates file paths at '\' and at '/'; every split of a path is one of these.
constexpr PathCase kPathCases[] = {
    {"", "", ""},
    {"kv6.exe", "", "kv6.exe"},
    {"C:kv6.exe", "", "C:kv6.exe"},
    {"C:\\", "C:\\", ""},
    {"C:\\kv6.exe", "C:\\", "kv6.exe"},
    {"C:\\Program Files\\Kelvane\\kv6.exe", "C:\\Program Files\\Kelvane\\", "kv6.exe"},
    {"C:\\Kelvane\\", "C:\\Kelvane\\", ""},
    {"C:/Kelvane/kv6.exe", "C:/Kelvane/", "kv6.exe"},
    {"C:\\Kelvane/sub\\kv6.exe", "C:\\Kelvane/sub\\", "kv6.exe"},
    {"C:\\Kelvane\\sub/kv6.exe", "C:\\Kelvane\\sub/", "kv6.exe"},
    {"\\\\srv\\share", "\\\\srv\\", "share"},
    {"\\\\srv\\share\\kv6.exe", "\\\\srv\\share\\", "kv6.exe"},
    {"\\kv6.exe", "\\", "kv6.exe"},
    {"a.b.c\\d.e", "a.b.c\\", "d.e"},
};

TEST(Paths, FolderAndFileNameSplitAtTheLastSeparatorOfEitherKind) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderOf(std::string_view(c.path)), c.folder);
    EXPECT_EQ(FileNameOf(std::string_view(c.path)), c.name);
    // The two parts are the whole path again.
    EXPECT_EQ(std::string(c.folder) + c.name, c.path);
    // The Win32 layer's wide paths split the same way.
    const std::string path(c.path);
    // Copying char by char widens the text correctly only for ASCII, so the table must hold
    // nothing else.
    const std::wstring wide(path.begin(), path.end());
    const std::string folder(c.folder);
    const std::string name(c.name);
    EXPECT_EQ(FolderOf(std::wstring_view(wide)), std::wstring(folder.begin(), folder.end()));
    EXPECT_EQ(FileNameOf(std::wstring_view(wide)), std::wstring(name.begin(), name.end()));
  }
}

// An empty folder stays empty, because a backslash added to it would turn the bare name "a.exe"
// into a path from the drive's root. A closing '/' counts as a separator and is neither doubled
// nor replaced.
TEST(Paths, TrailingBackslashIsAddedOnlyWhereNoSeparatorEnds) {
  const struct {
    const char* folder;
    const char* withBackslash;
    // Every closing separator goes, not just one: the row ending in two backslashes loses both. A
    // root loses its own too, and "C:" alone no longer names the root of the drive.
    const char* withoutSeparators;
    const char* joined;  // JoinPath(folder, "a.exe")
  } cases[] = {
      {"", "", "", "a.exe"},
      {"C:", "C:\\", "C:", "C:\\a.exe"},
      {"C:\\", "C:\\", "C:", "C:\\a.exe"},
      {"C:\\WINDOWS", "C:\\WINDOWS\\", "C:\\WINDOWS", "C:\\WINDOWS\\a.exe"},
      {"C:\\WINDOWS\\", "C:\\WINDOWS\\", "C:\\WINDOWS", "C:\\WINDOWS\\a.exe"},
      {"C:/WINDOWS/", "C:/WINDOWS/", "C:/WINDOWS", "C:/WINDOWS/a.exe"},
      {"C:\\WINDOWS\\\\", "C:\\WINDOWS\\\\", "C:\\WINDOWS", "C:\\WINDOWS\\\\a.exe"},
      {"\\\\srv\\share", "\\\\srv\\share\\", "\\\\srv\\share", "\\\\srv\\share\\a.exe"},
      {"\\", "\\", "", "\\a.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(WithTrailingBackslash(std::string_view(c.folder)), c.withBackslash);
    EXPECT_EQ(WithoutTrailingSeparators(c.folder), c.withoutSeparators);
    // In each row the joined path is withBackslash plus the name, a doubled separator included.
    EXPECT_EQ(JoinPath(c.folder, "a.exe"), c.joined);
    const std::string folder(c.folder);
    const std::string expected(c.withBackslash);
    EXPECT_EQ(WithTrailingBackslash(std::wstring(folder.begin(), folder.end())),
              std::wstring(expected.begin(), expected.end()));
  }
}

TEST(KeyPathParts, SplitsAtBackslashesOnlyAndDropsEmptyParts) {
  using Parts = std::vector<std::string_view>;
  EXPECT_EQ(KeyPathParts("\\A\\B\\Name"), (Parts{"A", "B", "Name"}));
  EXPECT_EQ(KeyPathParts("A\\\\B\\"), (Parts{"A", "B"}));
  EXPECT_EQ(KeyPathParts("a/b\\c"), (Parts{"a/b", "c"})) << "'/' is part of a key's name";
  // The expected value is a vector without parts, not one holding an empty part.
  EXPECT_EQ(KeyPathParts(""), Parts{});
  EXPECT_EQ(KeyPathParts("\\"), Parts{});
}

// Paths as the file functions open them: the place a path names, not its spelling.
TEST(NormalizedPath, FoldsDotsSeparatorsAndTrailingDotsAsWindowsOpensThePath) {
  // ".." removes the part before it but cannot climb above a root, and for a share the root
  // includes the share's name. A relative path has no such floor: in "a\..\..\x.dll" the first
  // ".." cancels "a" and the second stays in front. Dots and spaces that end a name are dropped,
  // while a backslash that closes the path is kept.
  const struct {
    const char* path;
    const char* normalized;
  } cases[] = {
      {"", ""},
      {"C:\\Windows\\System32\\x.dll", "C:\\Windows\\System32\\x.dll"},
      {"C:\\Windows\\..\\ProgramData\\x.dll", "C:\\ProgramData\\x.dll"},
      {"C:\\Windows\\.\\System32\\\\x.dll", "C:\\Windows\\System32\\x.dll"},
      {"C:/Windows/System32/../x.dll", "C:\\Windows\\x.dll"},
      {"C:\\..\\..\\x.dll", "C:\\x.dll"},
      {"C:\\Windows\\System32\\cmd.exe.", "C:\\Windows\\System32\\cmd.exe"},
      {"C:\\Windows\\System32\\cmd.exe . .", "C:\\Windows\\System32\\cmd.exe"},
      {"C:\\Windows.\\x.dll", "C:\\Windows\\x.dll"},
      {"C:\\Windows\\", "C:\\Windows\\"},
      {"C:\\", "C:\\"},
      {"\\\\srv\\share\\a\\..\\..\\x.dll", "\\\\srv\\share\\x.dll"},
      {"\\Windows\\..\\x.sys", "\\x.sys"},
      {"..\\a\\x.dll", "..\\a\\x.dll"},
      {"a\\..\\..\\x.dll", "..\\x.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NormalizedPath(c.path), c.normalized);
  }
}

TEST(IsInFolder, JudgesThePlaceThePathNamesNotItsSpelling) {
  // "C:\Windows2\x.dll" begins with the letters of the folder, so comparing a bare prefix would
  // not do; the match has to end at a separator. The folder itself is not inside itself.
  const struct {
    const char* path;
    bool inWindows;
  } cases[] = {
      {"C:\\Windows\\System32\\x.dll", true},
      {"c:\\windows\\system32\\X.DLL", true},
      {"C:\\Windows\\..\\ProgramData\\x.dll", false},
      {"C:\\Windows2\\x.dll", false},
      {"C:\\Windows", false},
      {"C:\\Windows.\\x.dll", true},
      {"C:/Windows/x.dll", true},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The folder may come with or without its closing backslash; the answer must be the same.
    EXPECT_EQ(IsInFolder(c.path, "C:\\Windows\\"), c.inWindows);
    EXPECT_EQ(IsInFolder(c.path, "C:\\Windows"), c.inWindows);
  }
}

}  // namespace
}  // namespace kv
