// The updater's moves and name forms against the real API: a held file keeps
// its bytes until it is renamed through its own handle; names are checked in
// the wide form and compared as the file system does.
#include "win32/file_moves.h"

#include <gtest/gtest.h>

#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::ReadBytes;
using wintest::TempFolder;
using wintest::WriteBytes;

// A reader that lets the file be moved meanwhile, as the holder requires.
std::string ReadShared(const std::string& path) {
  UniqueFile file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return "<missing>";
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got != 0) bytes.append(chunk, got);
  return bytes;
}

TEST(Win32FileMoves, AHeldFileCannotBeChangedAndIsMovedAsItWasChecked) {
  TempFolder folder;
  const std::string fresh = folder / "kv6.exe.kvnew";
  const std::string target = folder / "kv6.exe";
  ASSERT_TRUE(WriteBytes(fresh, "checked"));
  ASSERT_TRUE(WriteBytes(target, "installed"));
  Win32FileMoves moves;
  auto held = moves.Hold(fresh);
  ASSERT_TRUE(held);
  std::string data;
  ASSERT_TRUE(held->ReadAll(data));
  EXPECT_EQ(data, "checked");
  // Another program can read it, but not write, delete or move it, nor hold it too.
  EXPECT_EQ(ReadShared(fresh), "checked");
  EXPECT_FALSE(WriteBytes(fresh, "planted"));
  EXPECT_FALSE(DeleteFileW(Widen(fresh).c_str()));
  EXPECT_FALSE(moves.Move(fresh, folder / "elsewhere"));
  EXPECT_FALSE(moves.Hold(fresh));
  ASSERT_TRUE(held->ReadAll(data));  // again from the start
  EXPECT_EQ(data, "checked");

  EXPECT_TRUE(held->MoveTo(target));  // over the installed file
  EXPECT_EQ(ReadShared(target), "checked");
  EXPECT_EQ(ReadShared(fresh), "<missing>");
  held.reset();
  EXPECT_EQ(ReadBytes(target), "checked");
  EXPECT_FALSE(moves.Hold(fresh));
}

TEST(Win32FileNames, TheOpenedFormShowsSuperscriptsAndRefusesWhatDoesNotConvert) {
  Win32FileNames names;
  std::string utf8 = "keep";
  ASSERT_TRUE(names.OpenedForm("kv6.exe", utf8));
  EXPECT_EQ(utf8, "kv6.exe");
  if (GetACP() == 1252) {
    ASSERT_TRUE(names.OpenedForm("COM\xB9.txt", utf8));
    EXPECT_EQ(utf8, "COM\xC2\xB9.txt");
  }
  // A lead byte without its trail byte in a double-byte code page.
  CPINFO info{};
  if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2 && info.LeadByte[0] != 0) {
    utf8 = "keep";
    EXPECT_FALSE(names.OpenedForm(std::string("x.dll") + static_cast<char>(info.LeadByte[0]), utf8));
    EXPECT_EQ(utf8, "keep");
  }
}

TEST(Win32FileNames, NamesCompareWithoutCaseOverAllOfUnicode) {
  Win32FileNames names;
  // été / ÉTÉ, Greek, Cyrillic: a to z alone would tell them apart.
  EXPECT_EQ(names.SameFileKey("C:\\x\\\xC3\xA9t\xC3\xA9.dll"), names.SameFileKey("c:\\X\\\xC3\x89T\xC3\x89.DLL"));
  EXPECT_EQ(names.SameFileKey("\xCE\xB1\xCE\xB2.dll"), names.SameFileKey("\xCE\x91\xCE\x92.dll"));
  EXPECT_EQ(names.SameFileKey("\xD0\xB6.dll"), names.SameFileKey("\xD0\x96.dll"));
  EXPECT_NE(names.SameFileKey("a.dll"), names.SameFileKey("b.dll"));
  // An existing folder by its short name is the same folder.
  TempFolder folder;
  ASSERT_TRUE(CreateDirectoryW(Widen(folder / "Long Folder Name").c_str(), nullptr));
  wchar_t shortPath[MAX_PATH];
  const DWORD length = GetShortPathNameW(Widen(folder / "Long Folder Name").c_str(), shortPath, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(names.SameFileKey(NarrowUtf8(std::wstring(shortPath, length)) + "\\x.dll"),
            names.SameFileKey(folder / "long folder name\\X.DLL"));
}

}  // namespace
}  // namespace kv::win
