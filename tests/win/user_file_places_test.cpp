// Browser extensions and the shortcuts the user clicks, against the real
// registry, files and shell links: planted, listed, deactivated and back.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/inactive_list.h"
#include "core/language.h"
#include "core/places/places.h"
#include "core/places/scan.h"
#include "core/scanner.h"
#include "core/text.h"
#include "tests/fakes/scripted_prompts.h"
#include "win32/handles.h"
#include "win32/platform.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::ReadBytes;
using wintest::TempFolder;

// Plants a policy value, browser profiles and shell links in the current user's real registry and
// folders, scans them and compares the listed entries with what was planted. Switching an entry
// starts each time from a new scan and an inactive list loaded from the test's own application
// folder, so what a deactivation saved reaches the reactivation through the disk and not through
// memory. What comes back is compared with the original data, character by character or byte by
// byte. Guard objects remove the planted folders even when an assertion ends the test early.
const wchar_t kChromeForcelist[] = L"Software\\Policies\\Google\\Chrome\\ExtensionInstallForcelist";

// The source folder as Wine sees the host's root (Z:).
std::string SourceFolder() {
  std::string path = KV_SOURCE_DIR;
  // For example /src/kv becomes Z:\src\kv. The path has to be absolute, because "Z:" before a
  // relative path means the current folder of that drive.
  for (char& c : path) c = c == '/' ? '\\' : c;
  return "Z:" + path;
}

std::string Expand(const char* text) {
  Win32Platform machine;
  return machine.Get().system.ExpandEnvironment(text);
}

// Matches a value name exactly, or a file path without regard to ASCII case, and returns the first
// hit or null. The pointer leads into the table, so it is valid only while the table lives and is
// not changed in size.
const TAutostartEntry* Find(const AutostartTable& table, uint8_t group, std::string_view valueNameOrFile) {
  for (const TAutostartEntry& e : table) {
    if (e.Group == group &&
        (e.ValueName.View() == valueNameOrFile || EqualsNoCaseAscii(e.FileName.View(), valueNameOrFile))) {
      return &e;
    }
  }
  return nullptr;
}

// Subtracting pointers works because the table's entries lie next to each other. The entry must
// belong to this very table and not to a copy of it.
size_t IndexOf(const AutostartTable& table, const TAutostartEntry* e) { return static_cast<size_t>(e - table.data()); }

// RRF_NOEXPAND returns the text as stored, with percent variables left alone. The buffer holds 512
// characters, and a longer value fails and reads as missing. The result of a string value keeps
// its closing null.
std::wstring RawValue(const std::wstring& key, const std::wstring& name, DWORD& type) {
  std::wstring data(512, L'\0');
  DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  type = REG_NONE;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(),
                   &size) != ERROR_SUCCESS) {
    return L"<missing>";
  }
  // The size is in bytes: "kv" with its closing null is 6 bytes, so 3 characters.
  data.resize(size / sizeof(wchar_t));
  return data;
}

// Copies a folder of the tree, with everything below it, to `to`; false when a file fails.
bool CopyTree(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  // Makes missing parent folders too, which the copy below would not do. The error_code overloads
  // return failures as values, so the caller's assertion reports them instead of an exception.
  std::filesystem::create_directories(to, error);
  if (error) return false;
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
  return !error;
}

// GoogleTest builds a new object for each test, so each has its own application folder and starts
// without the inactive entries of another. Members are built in the order written: `platform` is
// taken from `machine`, which must stay above it.
class UserFilePlaces : public ::testing::Test {
 protected:
  UserFilePlaces() {
    paths.AppPath = app.Path() + "\\";
  }

  AutostartTable Scan() {
    AutostartTable table;
    ScanAutostart(platform, paths, table, nullptr);
    return table;
  }

  // Deactivates or reactivates the entry found by `name` in a fresh scan with its inactive list.
  SetActiveResult Switch(uint8_t group, std::string_view name, bool on) {
    AutostartTable table = Scan();
    InactiveList inactive;
    // Load also puts the deactivated entries into the table, so the search has to come after it.
    // When switching back on, the entry is no longer at its place and is found only through this
    // step.
    if (!inactive.Load(platform.files, paths.AppPath, table)) return SetActiveResult::Failed;
    const TAutostartEntry* e = Find(table, group, name);
    if (!e) return SetActiveResult::Failed;
    const EntryStateContext context{platform, paths, language, prompts, {}};
    return SetEntryActive(context, table, inactive, IndexOf(table, e), on);
  }

  TempFolder app;
  Win32Platform machine;
  Platform platform = machine.Get();
  AutostartPaths paths;
  // Every string is "x", because the tests look at entries and results and not at wording.
  LanguageStrings language{std::vector<std::string>(282, "x")};
  fake::ScriptedPrompts prompts;
};

TEST_F(UserFilePlaces, APolicyValueIsListedDeactivatedAndWrittenBackExactly) {
  const std::wstring name = Widen(wintest::UniqueName("kv"));
  // A character outside the code page: only the exact copy brings it back.
  const std::wstring data = L"kbfnbcaeplbcioakkpcpgfkobkghlhen;https://\u0141od\u017a.example/update";
  auto planted = wintest::OwnedRegValue::Text(HKEY_CURRENT_USER, kChromeForcelist, name, data);
  const std::string valueName = Narrow(name);
  {
    const AutostartTable table = Scan();
    const TAutostartEntry* e = Find(table, group::BrowserExtensions, valueName);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Kind, kRegistryValue);
    // Only the extension id before the semicolon goes into the caption; the update address after
    // it does not.
    EXPECT_EQ(e->Caption.Str(), "Chrome: kbfnbcaeplbcioakkpcpgfkobkghlhen");
    EXPECT_EQ(e->RootOrSection.Str(), RootKeyText(static_cast<uint32_t>(RootKey::CurrentUser)));
  }
  ASSERT_EQ(Switch(group::BrowserExtensions, valueName, false), SetActiveResult::Done);
  DWORD type = 0;
  EXPECT_EQ(RawValue(kChromeForcelist, name, type), L"<missing>");
  {
    AutostartTable table = Scan();
    InactiveList inactive;
    ASSERT_TRUE(inactive.Load(platform.files, paths.AppPath, table));
    const TAutostartEntry* e = Find(table, group::BrowserExtensions, valueName);
    ASSERT_NE(e, nullptr) << "the inactive list holds it";
    EXPECT_EQ(e->Active, 0);
  }
  ASSERT_EQ(Switch(group::BrowserExtensions, valueName, true), SetActiveResult::Done);
  std::wstring back = RawValue(kChromeForcelist, name, type);
  EXPECT_EQ(type, DWORD{REG_SZ});
  // RawValue keeps the closing null, so the expected text gets one as well.
  EXPECT_EQ(back, data + L'\0');
}

TEST_F(UserFilePlaces, TheFixtureProfileIsListedFromTheUsersFolders) {
  const std::string local = Expand("%LOCALAPPDATA%");
  const std::string roaming = Expand("%APPDATA%");
  // A percent sign left over means the variable was not expanded, and the fixture would be copied
  // to a relative path.
  ASSERT_EQ(local.find('%'), std::string::npos);
  const std::filesystem::path fixture = SourceFolder() + "\\tests\\fixtures\\browser-profile";
  // Only into browsers' folders this prefix does not have, removed afterwards.
  const std::string chrome = local + "\\Google\\Chrome";
  const std::string edge = local + "\\Microsoft\\Edge";
  const std::string firefox = roaming + "\\Mozilla\\Firefox";
  for (const std::string& folder : {chrome, edge, firefox}) {
    // The test skips when a browser folder is already there: the fixture would mix with a real
    // profile, and the cleanup would then delete that profile.
    if (GetFileAttributesW(Widen(folder).c_str()) != INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << folder << " exists";
  }
  // Set up after the check above, so it deletes nothing that was there before, and ahead of the
  // first copy, so a copy that fails halfway is still removed.
  struct Remove {
    std::vector<std::string> folders;
    ~Remove() {
      for (const std::string& folder : folders) wintest::RemoveTree(Widen(folder));
    }
  } remove{{chrome, edge, firefox}};
  ASSERT_TRUE(CopyTree(fixture / "Local\\Google\\Chrome", chrome));
  ASSERT_TRUE(CopyTree(fixture / "Local\\Microsoft\\Edge", edge));
  ASSERT_TRUE(CopyTree(fixture / "Roaming\\Mozilla\\Firefox", firefox));

  // The first scan reads the files cold; the guard's rounds find them cached.
  AutostartTable table;
  for (int round = 1; round <= 3; ++round) {
    // Without clearing, the three rounds would pile up and each extension would be listed three
    // times below.
    table.clear();
    places::Scan scan(platform, paths, table);
    const auto start = std::chrono::steady_clock::now();
    places::ScanBrowserExtensions(scan);
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The time is printed and not checked, since it depends on the machine.
    std::printf("Browser extensions of the fixture profile, scan %d: %.2f ms\n", round, took);
  }

  std::vector<std::string> installed;
  for (const TAutostartEntry& e : table) {
    // Policy values share the group but have the kind kRegistryValue; the filter keeps those of
    // this machine out of the comparison.
    if (e.Kind == kBrowserExtension) installed.push_back(e.Caption.Str() + " " + e.Value.Str());
  }
  // Profiles come in the order the file system lists them.
  std::sort(installed.begin(), installed.end());
  // The escape \xfc ends before the r, which is no hex digit, so it is one byte: the u-umlaut in
  // the narrow text.
  EXPECT_EQ(installed, (std::vector<std::string>{"Chrome: Google Docs Offline 1.81.1", "Chrome: Grammarly 14.1.0",
                                                 "Chrome: Honey 3.0", "Chrome: uBlock Origin 1.58.0",
                                                 "Edge: uBlock Origin f\xfcr Edge 1.57.0",
                                                 "Firefox: uBlock Origin 1.58.0"}));
  // An installed extension is found by its id as value name, while its FileName is the manifest
  // read below.
  const TAutostartEntry* grammarly = Find(table, group::BrowserExtensions, "kbfnbcaeplbcioakkpcpgfkobkghlhen");
  ASSERT_NE(grammarly, nullptr);
  const std::string manifest = ReadBytes(grammarly->FileName.Str());
  ASSERT_NE(manifest, "<missing>");
  // The expected checksum is computed here from the manifest's bytes. The entry comes from the
  // third round, so files found cached must give the right value too.
  EXPECT_EQ(grammarly->Checksum, crc32(0, reinterpret_cast<const Bytef*>(manifest.data()),
                                       static_cast<uInt>(manifest.size())));
}

// A shell link saved with its target and arguments.
bool SaveLink(const std::string& path, const std::string& target, const std::wstring& arguments) {
  // Declared first and so destroyed last: both interface pointers are released before COM is
  // closed.
  ComScope com;
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  // One object, two interfaces: IShellLinkW takes the target and the arguments, IPersistFile
  // writes the file. The chain stops at the first failure, so no later call uses a pointer that
  // was not set.
  return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())) &&
         SUCCEEDED(link->SetPath(Widen(target).c_str())) && SUCCEEDED(link->SetArguments(arguments.c_str())) &&
         SUCCEEDED(link.As(file)) && SUCCEEDED(file->Save(Widen(path).c_str(), TRUE));
}

TEST_F(UserFilePlaces, ALinkToAShellIsListedAndMovesIntoInactiveAndBack) {
  const std::string programs = Expand("%APPDATA%") + "\\Microsoft\\Windows\\Start Menu\\Programs";
  const std::string folder = programs + "\\" + wintest::UniqueName("KelvaneLinks");
  ASSERT_TRUE(CreateDirectoryW(Widen(folder).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  // Stands before the assertions that follow, so the links leave the user's real Start menu even
  // when one of them fails.
  struct Remove {
    std::string folder;
    ~Remove() { wintest::RemoveTree(Widen(folder)); }
  } remove{folder};
  TempFolder programFolder;
  const std::string own = programFolder / "tool.exe";
  ASSERT_TRUE(wintest::WriteBytes(own, "MZ tool"));
  ASSERT_TRUE(wintest::WriteBytes(programFolder / "tool.cfg", "cfg"));
  const std::string cmd = Expand("%SystemRoot%") + "\\system32\\cmd.exe";
  const std::string shellLink = folder + "\\Browser.lnk";
  const std::string plainLink = folder + "\\Tool.lnk";
  // The first link hands a command line to the shell and must be listed. The second opens a file
  // beside its own program and must not be.
  ASSERT_TRUE(SaveLink(shellLink, cmd, L"/c start \"\" \"C:\\users\\x.js\""));
  ASSERT_TRUE(SaveLink(plainLink, own, Widen("\"" + (programFolder / "tool.cfg") + "\"")));

  const AutostartTable table = Scan();
  const TAutostartEntry* listed = Find(table, group::Shortcuts, shellLink);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->Kind, kFile);
  // The target may come back in another letter case, such as System32 for system32, so both sides
  // are lowered.
  EXPECT_EQ(AsciiLower(listed->Detail.View()), AsciiLower(cmd));
  EXPECT_EQ(listed->Value.Str(), "/c start \"\" \"C:\\users\\x.js\"");
  EXPECT_EQ(Find(table, group::Shortcuts, plainLink), nullptr) << "a program with a file of its own folder";

  // Read before the first switch. Comparing whole files also catches a link that is merely made
  // anew with the same target.
  const std::string bytes = ReadBytes(shellLink);
  ASSERT_EQ(Switch(group::Shortcuts, shellLink, false), SetActiveResult::Done);
  EXPECT_EQ(ReadBytes(shellLink), "<missing>");
  ASSERT_EQ(Switch(group::Shortcuts, shellLink, true), SetActiveResult::Done);
  EXPECT_EQ(ReadBytes(shellLink), bytes);
}

}  // namespace
}  // namespace kv::win
