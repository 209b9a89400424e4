/*
 * Runs shortcut resolving, program start and icon loading against the real Windows shell, on files
 * made in a temporary folder. Icons fall back to default.ico in the current folder, which belongs
 * to the whole process, so CurrentFolder switches it for a scope and puts it back. Tests that
 * build links set up COM first; another leaves it out to show that resolving works without it. The
 * last test reaches files whose real names do not fit the code page.
 */
#include "win32/shell.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>

#include "core/text.h"
#include "win32/strconv.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::MakeLink;
using wintest::TempFolder;
using wintest::WriteBytes;

// A 16x16 32-bit icon file with one image.
std::string TinyIconFile() {
  // Builds the file in memory by appending fields in the machine's byte order, which on Windows is
  // the little-endian order the format asks for.
  std::string ico;
  auto put16 = [&](uint16_t v) { ico.append(reinterpret_cast<const char*>(&v), 2); };
  auto put32 = [&](uint32_t v) { ico.append(reinterpret_cast<const char*>(&v), 4); };
  // 40 bytes of header, 16 * 16 * 4 = 1024 of pixels and 16 mask rows of 4 bytes, 1128 in all. A
  // mask row needs 2 bytes but is padded to 4. The offset 22 below is the 6-byte directory plus
  // one 16-byte entry.
  const uint32_t imageSize = 40 + 16 * 16 * 4 + 16 * 4;
  put16(0), put16(1), put16(1);                    // ICONDIR: icon, one image
  ico += std::string("\x10\x10\x00\x00", 4);       // 16x16, no palette
  put16(1), put16(32), put32(imageSize), put32(22);  // planes, bits, size, offset
  put32(40), put32(16), put32(32), put16(1), put16(32);  // BITMAPINFOHEADER, height doubled for the mask
  put32(0), put32(16 * 16 * 4), put32(0), put32(0), put32(0), put32(0);
  for (int i = 0; i < 16 * 16; ++i) put32(0xff2080c0u);
  ico += std::string(16 * 4, '\0');  // AND mask: all drawn
  return ico;
}

// Declare it after the TempFolder it points to: it is then destroyed first, and Windows does not
// remove a folder that is still the current one.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) {
    GetCurrentDirectoryW(MAX_PATH, previous_);
    SetCurrentDirectoryW(Widen(folder).c_str());
  }
  ~CurrentFolder() { SetCurrentDirectoryW(previous_); }

 private:
  wchar_t previous_[MAX_PATH];
};

// Windows paths ignore case and the shell may return another spelling, so both sides are lowered
// before comparing.
std::string Lower(const std::string& text) { return AsciiLower(text); }

TEST(Win32Shell, ResolvesALinkAndKeepsTheStoredPathWhenTheTargetIsGone) {
  // Declared first and so destroyed last, after the shell object that uses COM.
  ComScope com;
  TempFolder folder;
  const std::string target = folder / "Tool.exe";
  ASSERT_TRUE(WriteBytes(target, "MZ"));
  ASSERT_TRUE(MakeLink(folder / "Tool.lnk", target));

  Win32Shell shell;
  EXPECT_EQ(Lower(shell.ResolveShortcut(folder / "Tool.lnk")), Lower(target));
  // With the target gone the shell can no longer find it, and the path stored in the link is the
  // expected answer.
  ASSERT_TRUE(DeleteFileW(Widen(target).c_str()));
  // No UI: a dialog here would hang the test until its timeout.
  EXPECT_EQ(Lower(shell.ResolveShortcut(folder / "Tool.lnk")), Lower(target));
}

TEST(Win32Shell, ResolveGivesEmptyTextForFilesThatAreNoLinks) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "plain.lnk", "not a link"));
  Win32Shell shell;  // and without COM set up by the caller
  // Three ways to fail: a file with the right ending but no link inside, a missing file, and an
  // empty path.
  EXPECT_EQ(shell.ResolveShortcut(folder / "plain.lnk"), "");
  EXPECT_EQ(shell.ResolveShortcut(folder / "missing.lnk"), "");
  EXPECT_EQ(shell.ResolveShortcut(""), "");
}

TEST(Win32Shell, OpenIsTrueOnlyWhenTheShellStartedTheProgram) {
  TempFolder folder;
  Win32Shell shell;
  EXPECT_FALSE(shell.Open(folder / "no such program.exe"));
  // A program that ends by itself at once.
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::string hostname = Narrow(system) + "\\hostname.exe";
  // Where hostname.exe is missing, the successful start is left untested and the test still
  // passes.
  if (GetFileAttributesW(Widen(hostname).c_str()) != INVALID_FILE_ATTRIBUTES) {
    EXPECT_TRUE(shell.Open(hostname));
  }
}

TEST(GetFileIcon, SmallIconOfTheFileElseOfDefaultIcoInTheCurrentFolder) {
  TempFolder folder;
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::string notepad = Narrow(system) + "\\notepad.exe";

  UniqueIcon own = GetFileIcon(notepad);
  ASSERT_TRUE(own);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(own.Get(), &info));
  BITMAP bitmap{};
  // An icon without a colour bitmap has just the mask, whose height is doubled but whose width is
  // right, so only the width is compared.
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXSMICON));
  // GetIconInfo hands over copies of the bitmaps, which the caller has to delete.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);

  // Files without icons of their own: one that is missing, one that is no program.
  ASSERT_TRUE(WriteBytes(folder / "broken.exe", "MZ"));
  {
    CurrentFolder here(folder.Path());
    // The same two calls run before and after default.ico is written, so the later success can
    // only come from the fallback.
    EXPECT_FALSE(GetFileIcon(folder / "missing.exe")) << "no default.ico yet";
    EXPECT_FALSE(GetFileIcon(folder / "broken.exe")) << "no default.ico yet";
    ASSERT_TRUE(WriteBytes(folder / "default.ico", TinyIconFile()));
    EXPECT_TRUE(GetFileIcon(folder / "missing.exe"));
    EXPECT_TRUE(GetFileIcon(folder / "broken.exe"));
  }
}

TEST(Win32Shell, LinksAndIconsAreReachedByLossyPaths) {
  // "Я.lnk" pointing to "Łukasz\tool.exe", and an icon file "Łukasz\Ж.ico".
  ComScope com;
  TempFolder folder;
  // The folder name begins with U+0141, which must turn into "?" in narrow text and not into a
  // plain L.
  const std::wstring realFolder = Widen(folder.Path()) + L"\\\u0141ukasz";
  ASSERT_TRUE(CreateDirectoryW(realFolder.c_str(), nullptr));
  ASSERT_TRUE(wintest::WriteBytesW(realFolder + L"\\tool.exe", "MZ"));
  ASSERT_TRUE(wintest::WriteBytesW(realFolder + L"\\\u0416.ico", TinyIconFile()));
  // Built by hand with wide paths, because the narrow paths that MakeLink is given could not name
  // these files.
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         link.PutVoid())));
  ASSERT_TRUE(SUCCEEDED(link->SetPath((realFolder + L"\\tool.exe").c_str())));
  ASSERT_TRUE(SUCCEEDED(link.As(file)));
  ASSERT_TRUE(SUCCEEDED(file->Save((Widen(folder.Path()) + L"\\\u042f.lnk").c_str(), TRUE)));

  Win32Shell shell;
  // A real file name cannot contain "?", so the shell class has to find the file the lossy path
  // stands for. The resolved target is narrowed too and comes back with its own "?".
  EXPECT_EQ(Lower(shell.ResolveShortcut(folder / "?.lnk")), Lower(folder / "?ukasz\\tool.exe"));
  CurrentFolder here(folder.Path());  // no default.ico to fall back on
  EXPECT_TRUE(GetFileIcon(folder / "?ukasz\\?.ico"));
}

}  // namespace
}  // namespace kv::win
