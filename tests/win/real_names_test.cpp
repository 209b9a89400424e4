// Names outside the ANSI code page: what the core sees of them ('?'), and that
// every registry and file operation still reaches the real object by that name.
#include "win32/real_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/strconv.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::ReadBytesW;
using wintest::TempFolder;
using wintest::TestKey;
using wintest::WriteBytesW;

// Ж, Щ and Я are Cyrillic; Ł is Polish: none is in code page 1252.
constexpr wchar_t kZhe = L'\u0416';
constexpr wchar_t kShcha = L'\u0429';
constexpr wchar_t kStrokeL = L'\u0141';

// Puts one character between two pieces of text: W(L"Hidden", kZhe, L"x") is an eight-character
// name with the Cyrillic letter in seventh place. Without the last piece the character ends the
// text.
std::wstring W(std::wstring_view a, wchar_t c, std::wstring_view b = {}) {
  std::wstring text(a);
  text.push_back(c);
  text.append(b);
  return text;
}

TEST(Narrow, LosesCharactersOutsideTheCodePageAsQuestionMarksNeverAsLookAlikes) {
  struct Case {
    std::wstring wide;
    std::string ansi;
  };
  const Case cases[] = {
      {W(L"Hidden", kZhe, L"x"), "Hidden?x"},
      {W(L"", kStrokeL, L"ukasz"), "?ukasz"},     // best fit would say "Lukasz"
      {std::wstring(1, L'\u0100'), "?"},          // best fit would say "A"
      {L"caf\u00e9", "caf\xe9"},                  // in the code page: kept
      {L"", ""},
  };
  // The expected bytes hold for a system whose ANSI code page is 1252; there E9 is the e with an
  // acute accent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ansi);
    EXPECT_EQ(Narrow(c.wide), c.ansi);
    // Must agree with Narrow on whether a wide name has this ANSI spelling, also when the spelling
    // is a lossy one.
    EXPECT_TRUE(HasAnsiForm(c.wide, c.ansi));
  }
}

// A value of the fixture key as the wide API sees it; "<missing>" when it is not there.
std::wstring RawText(HKEY key, const std::wstring& name) {
  wchar_t data[256] = {};
  // Offers 510 of the 512 bytes. The last character stays zero, so the text is terminated even if
  // the stored data is not.
  DWORD size = sizeof data - sizeof(wchar_t);
  if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
    return L"<missing>";
  return data;
}

// The size is in bytes and includes the terminating null, as REG_SZ wants it. A failed ASSERT
// leaves just this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
void SetText(HKEY key, const std::wstring& name, const std::wstring& text) {
  ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// The values are planted and inspected with the wide API and worked on through Win32Registry by
// their narrowed names. That shows which real value an operation reached, which the narrowed name
// alone cannot tell.
TEST(RealNames, RegistryValuesAreReadWrittenAndDeletedByTheirLossyNames) {
  TestKey fixture;
  const std::wstring hidden = W(L"Hidden", kZhe, L"x");
  ASSERT_NO_FATAL_FAILURE(SetText(fixture.Get(), hidden, L"c:\\evil.exe"));
  ASSERT_NO_FATAL_FAILURE(SetText(fixture.Get(), L"What?", L"literal"));  // a real '?' is taken as spelled

  Win32Registry registry;
  auto key = registry.Open(RootKey::CurrentUser, fixture.Path(), RegAccess::ReadWrite);
  ASSERT_TRUE(key);
  RegValue value;
  ASSERT_TRUE(key->ReadValue("Hidden?x", value));
  EXPECT_EQ(value.text, "c:\\evil.exe");
  EXPECT_TRUE(key->HasValue("Hidden?x"));
  ASSERT_TRUE(key->ReadValue("What?", value));
  EXPECT_EQ(value.text, "literal");
  // A '?' that matches no value is a plain miss.
  EXPECT_FALSE(key->HasValue("Nothing?"));

  // The write has to find the existing value first. Setting it by the narrowed spelling would
  // leave the old data in place and add a second value, which the next two checks would show.
  ASSERT_TRUE(key->WriteString("Hidden?x", "c:\\edited.exe"));
  EXPECT_EQ(RawText(fixture.Get(), hidden), L"c:\\edited.exe");
  EXPECT_EQ(RawText(fixture.Get(), L"Hidden?x"), L"<missing>") << "no second value by the lossy name";

  ASSERT_TRUE(key->DeleteValue("Hidden?x"));
  EXPECT_EQ(RawText(fixture.Get(), hidden), L"<missing>");
  // With the real value gone nothing matches any more, and the '?' must not reach out to "What?"
  // either.
  EXPECT_FALSE(key->DeleteValue("Hidden?x"));
  EXPECT_EQ(RawText(fixture.Get(), L"What?"), L"literal");
}

// Both names narrow to "A?", so a listing that fetched the data again by the narrowed name could
// return the same value twice. The data has to come from the value being listed.
TEST(RealNames, TwinValueNamesAreEachListedWithTheirOwnData) {
  TestKey fixture;
  ASSERT_NO_FATAL_FAILURE(SetText(fixture.Get(), W(L"A", kZhe), L"zhe.exe"));
  ASSERT_NO_FATAL_FAILURE(SetText(fixture.Get(), W(L"A", kShcha), L"shcha.exe"));
  Win32Registry registry;
  auto key = registry.Open(RootKey::CurrentUser, fixture.Path(), RegAccess::ReadOnly);
  ASSERT_TRUE(key);
  std::vector<NamedRegValue> values;
  ASSERT_TRUE(key->Values(values));
  ASSERT_EQ(values.size(), 2u);
  std::vector<std::string> data;
  for (const NamedRegValue& v : values) {
    EXPECT_EQ(v.first, "A?");
    data.push_back(v.second.text);
  }
  // The registry promises no order for its values, so the data is sorted before comparing.
  std::sort(data.begin(), data.end());
  EXPECT_EQ(data, (std::vector<std::string>{"shcha.exe", "zhe.exe"}));
}

TEST(RealNames, KeyPathsWithLossyComponentsOpenTheRealKeys) {
  TestKey fixture;
  // Three levels with the first and last lossy, so the search has to go on below a component it
  // has already resolved. RegCreateKeyExW makes the missing keys in between.
  const std::wstring deep = W(L"", kZhe, L"sub") + L"\\deep\\" + W(L"", kShcha);
  HKEY made = nullptr;
  ASSERT_EQ(RegCreateKeyExW(fixture.Get(), deep.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
            ERROR_SUCCESS);
  ASSERT_NO_FATAL_FAILURE(SetText(made, L"v", L"found"));
  RegCloseKey(made);

  // The backslash at the start is accepted and does not appear in the result.
  EXPECT_EQ(RealKeyPath(HKEY_CURRENT_USER, "\\" + fixture.Path() + "\\?sub\\deep\\?"),
            fixture.PathW() + L"\\" + deep);
  EXPECT_EQ(RealKeyPath(HKEY_CURRENT_USER, fixture.Path() + "\\?sub\\none?\\x"),
            fixture.PathW() + L"\\" + W(L"", kZhe, L"sub") + L"\\none?\\x")
      << "from the first component that matches nothing on, as spelled";

  Win32Registry registry;
  auto key = registry.Open(RootKey::CurrentUser, fixture.Path() + "\\?sub\\deep\\?", RegAccess::ReadOnly);
  ASSERT_TRUE(key);
  RegValue value;
  ASSERT_TRUE(key->ReadValue("v", value));
  EXPECT_EQ(value.text, "found");
  // Opening for reading does not create a key: a path that leads nowhere gives null.
  EXPECT_FALSE(registry.Open(RootKey::CurrentUser, fixture.Path() + "\\?sub\\none", RegAccess::ReadOnly));

  // Creating below a lossy component creates below the real key.
  auto created = registry.Open(RootKey::CurrentUser, fixture.Path() + "\\?sub\\new", RegAccess::Create);
  ASSERT_TRUE(created);
  HKEY check = nullptr;
  // Checked from the fixture key with the wide name, so a new key made under a literal "?sub"
  // would not pass.
  EXPECT_EQ(RegOpenKeyExW(fixture.Get(), (W(L"", kZhe, L"sub") + L"\\new").c_str(), 0, KEY_READ, &check),
            ERROR_SUCCESS);
  if (check) RegCloseKey(check);
}

// A folder "Łukasz" holding "appЖ.exe" (content "123456789", CRC-32 CBF43926).
class LossyFolder {
 public:
  // temp_ is declared first and so exists before the paths are built on it. A constructor cannot
  // use ASSERT, so the outcome is kept in made_ and the tests check Made() before anything else.
  LossyFolder() {
    realFolder_ = Widen(temp_.Path()) + L"\\" + W(L"", kStrokeL, L"ukasz");
    realFile_ = realFolder_ + L"\\" + W(L"app", kZhe, L".exe");
    made_ = CreateDirectoryW(realFolder_.c_str(), nullptr) && WriteBytesW(realFile_, "123456789");
  }
  bool Made() const { return made_; }
  // The path as the core sees it. Windows allows no '?' in a file name, so on disk this spelling
  // cannot name a folder of its own.
  std::string Folder() const { return temp_ / "?ukasz"; }
  std::string File() const { return temp_ / "?ukasz\\app?.exe"; }
  const std::wstring& RealFolder() const { return realFolder_; }
  const std::wstring& RealFile() const { return realFile_; }
  const TempFolder& Temp() const { return temp_; }

 private:
  TempFolder temp_;
  std::wstring realFolder_;
  std::wstring realFile_;
  bool made_ = false;
};

TEST(RealNames, FilePathsResolveEachLossyComponentAndKeepTheirRoots) {
  LossyFolder fixture;
  ASSERT_TRUE(fixture.Made());
  const std::wstring temp = Widen(fixture.Temp().Path());
  struct Case {
    std::string path;
    std::wstring real;
  };
  const Case cases[] = {
      {fixture.File(), fixture.RealFile()},
      {fixture.Temp().Path() + "/?ukasz/app?.exe", temp + L"/" + W(L"", kStrokeL, L"ukasz/app") + kZhe + L".exe"},
      {"\\\\?\\" + fixture.File(), L"\\\\?\\" + fixture.RealFile()},
      {fixture.Folder() + "\\", fixture.RealFolder() + L"\\"},
      {fixture.Temp() / "?nothing\\app?.exe", temp + L"\\?nothing\\app?.exe"},  // no match: as spelled
      {fixture.Temp() / "plain.txt", temp + L"\\plain.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RealFilePath(c.path), c.real);
  }
}

// The steps build on one another: the attribute is set and cleared, the content replaced, and the
// file deleted last. Where it matters the result is read back through the wide path, which does
// not depend on the name search being tested.
TEST(RealNames, EveryFileOperationReachesTheRealFileByItsLossyPath) {
  LossyFolder fixture;
  ASSERT_TRUE(fixture.Made());
  Win32FileSystem files;
  EXPECT_TRUE(files.FileExists(fixture.File()));
  EXPECT_TRUE(files.FolderExists(fixture.Folder()));
  EXPECT_EQ(FileCrc32(files, fixture.File()), 0xCBF43926u);
  std::string data;
  ASSERT_TRUE(files.ReadWhole(fixture.File(), data));
  EXPECT_EQ(data, "123456789");

  std::vector<FolderItem> items;
  ASSERT_TRUE(files.ListFolder(fixture.Folder(), items));
  ASSERT_EQ(items.size(), 1u);
  // A listing gives the narrowed name, the same spelling that the other operations accept.
  EXPECT_EQ(items[0].name, "app?.exe");

  ASSERT_TRUE(files.SetAttributes(fixture.File(), attr::ReadOnly));
  EXPECT_EQ(GetFileAttributesW(fixture.RealFile().c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  uint32_t attributes = 0;
  ASSERT_TRUE(files.GetAttributes(fixture.File(), attributes));
  EXPECT_TRUE(attributes & attr::ReadOnly);
  // Clears the read-only bit again, since the write and the delete further down would fail on a
  // read-only file.
  ASSERT_TRUE(files.SetAttributes(fixture.File(), 0));

  const std::string copy = fixture.Temp() / "copy.exe";
  ASSERT_TRUE(files.CopyNew(fixture.File(), copy));
  // CopyNew does not replace an existing target, so it must notice the real file behind the lossy
  // path.
  EXPECT_FALSE(files.CopyNew(copy, fixture.File())) << "the real file is there";
  ASSERT_TRUE(files.WriteWhole(fixture.File(), "replaced"));
  EXPECT_EQ(ReadBytesW(fixture.RealFile()), "replaced");
  // Two new levels at once, and both must appear under the real folder.
  ASSERT_TRUE(files.CreateFolders(fixture.Folder() + "\\sub\\deeper"));
  EXPECT_NE(GetFileAttributesW((fixture.RealFolder() + L"\\sub\\deeper").c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(files.Delete(fixture.File()));
  EXPECT_EQ(GetFileAttributesW(fixture.RealFile().c_str()), INVALID_FILE_ATTRIBUTES);
  // Nothing matches the lossy path now, so a second delete reports failure.
  EXPECT_FALSE(files.Delete(fixture.File()));
}

TEST(RealNames, TwinFileNamesAreEachListed) {
  TempFolder folder;
  const std::wstring base = Widen(folder.Path()) + L"\\";
  ASSERT_TRUE(WriteBytesW(base + W(L"", kZhe, L"x.txt"), "1"));
  ASSERT_TRUE(WriteBytesW(base + W(L"", kShcha, L"x.txt"), "22"));
  Win32FileSystem files;
  std::vector<FolderItem> items;
  ASSERT_TRUE(files.ListFolder(folder.Path(), items));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "?x.txt");
  EXPECT_EQ(items[1].name, "?x.txt");
  // The files hold one and two bytes, so 3 means that each came with its own size; one file listed
  // twice would give 2 or 4. The sum also leaves the order of the two open.
  EXPECT_EQ(items[0].size + items[1].size, 3u);
}

}  // namespace
}  // namespace kv::win
