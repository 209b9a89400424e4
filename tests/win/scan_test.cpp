// The scanner against the real registry, ini files and startup folder.
#include "core/scanner.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "core/inactive_list.h"
#include "core/language.h"
#include "core/text.h"
#include "core/ui/prompts.h"
#include "tests/fakes/scripted_prompts.h"
#include "win32/handles.h"
#include "win32/platform.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::MakeLink;
using wintest::OwnedFile;
using wintest::OwnedRegValue;
using wintest::ReadBytes;
using wintest::TempFolder;
using wintest::WriteBytes;

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Scans the machine as it stands, so the table also holds whatever else starts on it. Tests
// therefore look up entries by names of their own and don't count the whole table.
AutostartTable Scan() {
  Win32Platform machine;
  AutostartPaths paths;
  AutostartTable entries;
  ScanAutostart(machine.Get(), paths, entries, nullptr);
  return entries;
}

// Returns positions rather than entries, so a test can check both how often a name is listed and
// in what order. The match is exact, case included.
std::vector<size_t> Where(const AutostartTable& entries, uint8_t group, std::string_view valueNameOrCaption) {
  std::vector<size_t> found;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TAutostartEntry& e = entries[i];
    // Group 0 holds the Run values, known by their value name; entries of other groups are matched
    // by caption.
    const std::string_view key = group == 0 ? e.ValueName.View() : e.Caption.View();
    if (e.Group == group && key == valueNameOrCaption) found.push_back(i);
  }
  return found;
}

std::string Lower(std::string_view text) { return AsciiLower(text); }

TEST(ScanAutostartOnWindows, SameRunValueNameUnderUserAndMachineGivesTwoEntries) {
  OwnedRegValue user = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvSameName", L"C:\\cu.exe /x");
  OwnedRegValue machine = OwnedRegValue::Text(HKEY_LOCAL_MACHINE, kRunKey, L"KvSameName", L"C:\\lm.exe");
  const AutostartTable entries = Scan();
  const std::vector<size_t> found = Where(entries, 0, "KvSameName");
  ASSERT_EQ(found.size(), 2u);
  const TAutostartEntry& first = entries[found[0]];
  const TAutostartEntry& second = entries[found[1]];
  // The root is kept as the decimal text of its handle value: 0x80000001 for HKCU is 2147483649,
  // and HKLM is one more. The user's entry comes before the machine's.
  EXPECT_EQ(first.RootOrSection.View(), "2147483649");
  EXPECT_EQ(second.RootOrSection.View(), "2147483650");
  EXPECT_EQ(first.KeyPath.View(), "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(second.KeyPath.View(), first.KeyPath.View());
  EXPECT_EQ(first.Value.View(), "C:\\cu.exe /x");
  EXPECT_EQ(first.Detail.View(), "C:\\cu.exe /x");
  EXPECT_EQ(first.Caption.View(), "KvSameName");
  EXPECT_EQ(second.Value.View(), "C:\\lm.exe");
  EXPECT_EQ(first.Kind, kRegistryValue);
  EXPECT_EQ(first.Active, 1);
}

TEST(ScanAutostartOnWindows, ANumberInARunKeyIsListedAsTextAndTheValuesAfterItFollow) {
  const DWORD number = 42;
  OwnedRegValue dword(HKEY_CURRENT_USER, kRunKey, L"KvNumber", REG_DWORD, &number, sizeof number);
  // Values enumerate in name order here, so this one comes after the number.
  OwnedRegValue after = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvNumberZ", L"after.exe");
  const AutostartTable entries = Scan();
  const std::vector<size_t> numberAt = Where(entries, 0, "KvNumber");
  const std::vector<size_t> afterAt = Where(entries, 0, "KvNumberZ");
  ASSERT_EQ(numberAt.size(), 1u);
  ASSERT_EQ(afterAt.size(), 1u);
  EXPECT_EQ(entries[numberAt[0]].Value.View(), "42");
  EXPECT_EQ(entries[afterAt[0]].Value.View(), "after.exe");
  EXPECT_LT(numberAt[0], afterAt[0]);
}

// The user's startup folder as the registry names it, created for the test when missing.
class UserStartupFolder {
 public:
  // Leaves path_ empty when the key or value can't be read, which the tests check before they use
  // the folder.
  UserStartupFolder() {
    wchar_t folder[MAX_PATH] = {};
    // One character less than the buffer is offered, 518 of 520 bytes. Registry text may be stored
    // without a terminator, and the zeroed last character then ends it.
    DWORD size = sizeof folder - sizeof(wchar_t);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
      if (RegQueryValueExW(key, L"Startup", nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &size) ==
          ERROR_SUCCESS)
        path_ = Narrow(folder);
      RegCloseKey(key);
    }
    if (!path_.empty() && GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
      made_ = SHCreateDirectoryExW(nullptr, folder, nullptr) == ERROR_SUCCESS;
  }
  ~UserStartupFolder() {
    // Only a folder made here is removed, and RemoveDirectoryW succeeds only on an empty one. The
    // links placed in it must go first, so their guards are declared after this object and
    // destroyed before it.
    if (made_) RemoveDirectoryW(Widen(path_).c_str());
  }
  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "\\" + std::string(name); }

 private:
  std::string path_;
  bool made_ = false;
};

// Deletes one file or empty folder when the scope ends, after a failed ASSERT too. A path already
// gone does no harm, since a failure to delete is ignored.
class RemovedAtEnd {
 public:
  explicit RemovedAtEnd(const std::string& path) : path_(Widen(path)) {}
  explicit RemovedAtEnd(std::wstring path) : path_(std::move(path)) {}
  ~RemovedAtEnd() {
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    // DeleteFileW fails on a folder, and that failure is what leads to RemoveDirectoryW. It also
    // refuses a read-only file, which is why the attributes are reset first.
    if (!DeleteFileW(path_.c_str())) RemoveDirectoryW(path_.c_str());
  }

 private:
  std::wstring path_;
};

TEST(ScanAutostartOnWindows, StartupFolderListsLinksHiddenFilesAndSubfolders) {
  // COM has to be ready before the first link is made and stay so through the scan. Declared
  // first, it ends last.
  ComScope com;
  UserStartupFolder startup;
  ASSERT_FALSE(startup.Path().empty()) << "no Startup value under Shell Folders";
  TempFolder targets;
  const std::string tool = targets / "tool.exe";
  ASSERT_TRUE(WriteBytes(tool, "123456789"));  // its CRC-32 is CBF43926

  ASSERT_TRUE(MakeLink(startup / "KvTool.lnk", tool));
  RemovedAtEnd link(startup / "KvTool.lnk");
  // The odd case of the extension checks that .Lnk is followed to its target like .lnk.
  ASSERT_TRUE(MakeLink(startup / "KvMixed.Lnk", tool));
  RemovedAtEnd mixed(startup / "KvMixed.Lnk");
  OwnedFile desktopIni(startup / "desktop.ini", "[.ShellClassInfo]\r\n");
  // Attributes are changed only on a file this test made. The checksum further down is checked
  // under the same condition, since only then is the content known.
  if (desktopIni.Made())
    SetFileAttributesW(Widen(startup / "desktop.ini").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  ASSERT_TRUE(CreateDirectoryW(Widen(startup / "KvSubfolder").c_str(), nullptr));
  RemovedAtEnd subfolder(startup / "KvSubfolder");

  const AutostartTable entries = Scan();
  for (const char* name : {"KvTool.lnk", "KvMixed.Lnk"}) {
    SCOPED_TRACE(name);
    const std::vector<size_t> found = Where(entries, 5, name);
    ASSERT_EQ(found.size(), 1u);
    const TAutostartEntry& e = entries[found[0]];
    EXPECT_EQ(e.Kind, kFile);
    EXPECT_EQ(e.FileName.Str(), startup / name);
    // For a link the detail is the target's path, and the checksum is taken over the target's nine
    // bytes, not over the link file.
    EXPECT_EQ(Lower(e.Detail.View()), Lower(tool));
    EXPECT_EQ(e.Checksum, 0xCBF43926u);
  }
  const std::vector<size_t> ini = Where(entries, 5, "desktop.ini");
  ASSERT_EQ(ini.size(), 1u);
  EXPECT_EQ(entries[ini[0]].Detail.View(), "desktop.ini");
  // Checksummed where it lies, not by its bare name in the current folder.
  if (desktopIni.Made()) {
    // Must repeat the text written above; sizeof content - 1 leaves out the literal's terminator,
    // which is not in the file.
    const char content[] = "[.ShellClassInfo]\r\n";
    EXPECT_EQ(entries[ini[0]].Checksum, crc32(0, reinterpret_cast<const Bytef*>(content), sizeof content - 1));
  }
  const std::vector<size_t> sub = Where(entries, 5, "KvSubfolder");
  ASSERT_EQ(sub.size(), 1u);
  // A folder has no content to sum. All bits set keeps it apart from 0, which is the CRC-32 of an
  // empty file.
  EXPECT_EQ(entries[sub[0]].Checksum, 0xFFFFFFFFu);
}

// A key of HKLM made for the test, deleted with its subkeys at the end (only if we made it).
class OwnedMachineKey {
 public:
  explicit OwnedMachineKey(std::wstring path) : path_(std::move(path)) {
    DWORD disposition = 0;
    // RegCreateKeyExW also succeeds on a key that exists, and only the disposition tells the cases
    // apart. An existing key is opened, but made_ stays false and the destructor won't delete it.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                        &key_, &disposition) != ERROR_SUCCESS)
      key_ = nullptr;
    made_ = key_ && disposition == REG_CREATED_NEW_KEY;
  }
  ~OwnedMachineKey() {
    if (key_) RegCloseKey(key_);
    if (!made_) return;
    // RegDeleteTreeW has no parameter for the registry view; RegDeleteKeyExW has one but refuses a
    // key with subkeys. Results are ignored, as the key may be gone after the first call.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, path_.c_str());
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), KEY_WOW64_64KEY, 0);
  }
  // A copy would close the handle twice and could delete the key while the other object still uses
  // it.
  OwnedMachineKey(const OwnedMachineKey&) = delete;
  OwnedMachineKey& operator=(const OwnedMachineKey&) = delete;
  bool Made() const { return made_; }
  // An empty name sets the key's default value. The size counts the terminator, so "c:\stub.exe"
  // takes 12 characters, 24 bytes.
  bool SetText(const std::wstring& name, const std::wstring& text) {
    return RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  bool HasValue(const std::wstring& name) const {
    return RegQueryValueExW(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }

 private:
  std::wstring path_;
  HKEY key_ = nullptr;
  bool made_ = false;
};

bool HasRunValue(HKEY root, const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kRunKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return false;
  const bool has = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return has;
}

TEST(ScanAutostartOnWindows, EntriesNamedOutsideTheCodePageAreListedAndReachedByTheirRecords) {
  // A Run value "HiddenЖx", an Active Setup component "KvЖSetup" and a startup
  // link "KvЯ.lnk" whose target lies in a folder "Łukasz".
  ComScope com;
  // U+0416 isn't in a Western code page, so narrow text shows '?' in its place. The wide name is
  // kept for checking the registry directly at the end.
  const std::wstring hidden = L"KvHidden\u0416x";
  OwnedRegValue run = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, hidden, L"c:\\evil.exe");
  OwnedMachineKey setup(L"Software\\Microsoft\\Active Setup\\Installed Components\\Kv\u0416Setup");
  // Stops here if the key existed already, so the SetText calls can't change a real component.
  ASSERT_TRUE(setup.Made());
  ASSERT_TRUE(setup.SetText(L"StubPath", L"c:\\stub.exe"));
  // This is the default value of the component's key; the scan reports it as the entry's detail.
  ASSERT_TRUE(setup.SetText(L"", L"Component \u0429"));
  UserStartupFolder startup;
  ASSERT_FALSE(startup.Path().empty()) << "no Startup value under Shell Folders";
  TempFolder targets;
  const std::wstring realTarget = Widen(targets.Path()) + L"\\\u0141ukasz\\tool.exe";
  ASSERT_TRUE(CreateDirectoryW((Widen(targets.Path()) + L"\\\u0141ukasz").c_str(), nullptr));
  ASSERT_TRUE(wintest::WriteBytesW(realTarget, "123456789"));  // its CRC-32 is CBF43926
  const std::wstring realLink = Widen(startup.Path()) + L"\\Kv\u042f.lnk";
  {
    // Built through the shell interfaces directly, because a narrow path could not name this
    // target or link. The inner scope releases both objects before the scan.
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           link.PutVoid())));
    ASSERT_TRUE(SUCCEEDED(link->SetPath(realTarget.c_str())) && SUCCEEDED(link.As(file)) &&
                SUCCEEDED(file->Save(realLink.c_str(), TRUE)));
  }
  RemovedAtEnd link(realLink);  // the test deletes it; this cleans up after a failure

  const AutostartTable entries = Scan();
  const std::vector<size_t> runAt = Where(entries, 0, "KvHidden?x");
  const std::vector<size_t> setupAt = Where(entries, 2, "Kv?Setup");
  const std::vector<size_t> linkAt = Where(entries, 5, "Kv?.lnk");
  ASSERT_EQ(runAt.size(), 1u);
  ASSERT_EQ(setupAt.size(), 1u);
  ASSERT_EQ(linkAt.size(), 1u);
  const TAutostartEntry& runEntry = entries[runAt[0]];
  const TAutostartEntry& setupEntry = entries[setupAt[0]];
  const TAutostartEntry& linkEntry = entries[linkAt[0]];
  EXPECT_EQ(runEntry.Value.View(), "c:\\evil.exe");
  EXPECT_EQ(runEntry.Detail.View(), "c:\\evil.exe");
  // This key path begins with a backslash, while those of the Run entries do not; both forms have
  // to open below.
  EXPECT_EQ(setupEntry.KeyPath.View(), "\\Software\\Microsoft\\Active Setup\\Installed Components\\Kv?Setup");
  EXPECT_EQ(setupEntry.Value.View(), "c:\\stub.exe");
  EXPECT_EQ(setupEntry.Detail.View(), "Component ?");
  EXPECT_EQ(linkEntry.FileName.Str(), startup / "Kv?.lnk");
  EXPECT_EQ(Lower(linkEntry.Detail.View()), Lower(targets / "?ukasz\\tool.exe"));
  EXPECT_EQ(linkEntry.Checksum, 0xCBF43926u) << "taken over the real target";

  // Each record reaches its real value, key or file.
  Win32Platform machine;
  const Platform platform = machine.Get();
  for (const TAutostartEntry* e : {&runEntry, &setupEntry}) {
    SCOPED_TRACE(e->Caption.Str());
    // Turns the root back from decimal text: "2147483649" gives 0x80000001. That is above the
    // range of a signed 32-bit number, so std::stoi would throw.
    auto key = platform.registry.Open(static_cast<RootKey>(std::stoul(e->RootOrSection.Str())), e->KeyPath.View(),
                                      RegAccess::ReadWrite);
    ASSERT_TRUE(key);
    RegValue value;
    ASSERT_TRUE(key->ReadValue(e->ValueName.View(), value));
    EXPECT_EQ(value.text, e->Value.Str());
    EXPECT_TRUE(key->DeleteValue(e->ValueName.View()));
  }
  // Checked under the real names through the plain API, so a delete that reported success without
  // reaching the value would show.
  EXPECT_FALSE(HasRunValue(HKEY_CURRENT_USER, hidden));
  EXPECT_FALSE(setup.HasValue(L"StubPath"));
  EXPECT_TRUE(platform.files.FileExists(linkEntry.FileName.View()));
  EXPECT_TRUE(platform.files.Delete(linkEntry.FileName.View()));
  EXPECT_EQ(GetFileAttributesW(realLink.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ScanAutostartOnWindows, MachineRunValuesOf32BitProgramsAreListedUnderTheirOwnKeyPath) {
  // Wow6432Node is the 32-bit half of Software as seen from the 64-bit view. Spelled out in the
  // path, it can be reached without the 32-bit view flag.
  OwnedRegValue value = OwnedRegValue::Text(
      HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", L"KvWow32",
      L"c:\\x86\\tool.exe");
  const AutostartTable entries = Scan();
  const std::vector<size_t> found = Where(entries, 0, "KvWow32");
  ASSERT_EQ(found.size(), 1u);
  const TAutostartEntry& e = entries[found[0]];
  EXPECT_EQ(e.RootOrSection.View(), "2147483650");
  EXPECT_EQ(e.KeyPath.View(), "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(e.Value.View(), "c:\\x86\\tool.exe");
}

// win.ini replaced for the test and put back byte for byte.
class WinIniReplaced {
 public:
  explicit WinIniReplaced(std::string_view content) {
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    path_ = Narrow(windows) + "\\win.ini";
    // The order matters: whether the file exists and what it holds must be taken down before it is
    // overwritten, or the destructor would have nothing to restore.
    existed_ = GetFileAttributesW(Widen(path_).c_str()) != INVALID_FILE_ATTRIBUTES;
    if (existed_) original_ = ReadBytes(path_);
    written_ = WriteBytes(path_, content);
  }
  ~WinIniReplaced() {
    if (existed_)
      WriteBytes(path_, original_);
    else
      DeleteFileW(Widen(path_).c_str());
    // With section, key and text all null, the call makes Windows drop its cached copy of the
    // file, so later profile reads see the restored one.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, Widen(path_).c_str());
  }
  bool Written() const { return written_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string original_;
  bool existed_ = false;
  bool written_ = false;
};

TEST(ScanAutostartOnWindows, WinIniWithEmptyLoadAndRunGivesTwoEmptyEntries) {
  WinIniReplaced winIni("[windows]\r\nload=\r\nrun=\r\ndevice=x\r\n");
  ASSERT_TRUE(winIni.Written());
  const AutostartTable entries = Scan();
  std::vector<const TAutostartEntry*> fromWinIni;
  // Filtered by file as well as group, as other ini files may share group 6.
  for (const TAutostartEntry& e : entries)
    if (e.Group == 6 && Lower(e.FileName.View()) == Lower(winIni.Path())) fromWinIni.push_back(&e);
  ASSERT_EQ(fromWinIni.size(), 2u);
  EXPECT_EQ(fromWinIni[0]->Caption.View(), "[WIN.INI] [WINDOWS] LOAD");
  EXPECT_EQ(fromWinIni[0]->ValueName.View(), "load");
  EXPECT_EQ(fromWinIni[1]->Caption.View(), "[WIN.INI] [WINDOWS] RUN");
  EXPECT_EQ(fromWinIni[1]->ValueName.View(), "run");
  // A key that is present but empty still makes an entry; the next test covers keys that are
  // absent.
  for (const TAutostartEntry* e : fromWinIni) {
    EXPECT_EQ(e->Kind, kIniValue);
    EXPECT_EQ(e->RootOrSection.View(), "windows");
    EXPECT_EQ(e->Value.View(), "");
    EXPECT_EQ(e->Detail.View(), "");
  }
}

TEST(ScanAutostartOnWindows, WinIniWithoutTheKeysGivesNoEntries) {
  // The load key sits in [other], which shows that it counts only under [windows].
  WinIniReplaced winIni("[windows]\r\ndevice=x\r\n[other]\r\nload=x\r\n");
  ASSERT_TRUE(winIni.Written());
  const AutostartTable entries = Scan();
  for (const TAutostartEntry& e : entries)
    EXPECT_NE(Lower(e.FileName.View()), Lower(winIni.Path())) << e.Caption.Str();
}

}  // namespace
}  // namespace kv::win

namespace kv::win {
namespace {

// Returns a pointer into entries, or null; it is good only until the table grows. The group is
// checked because a Run value may bear the same name as a service.
const TAutostartEntry* ServiceEntry(const AutostartTable& entries, const std::string& name) {
  for (const TAutostartEntry& e : entries) {
    if (e.Group == group::Services && e.ValueName.View() == name) return &e;
  }
  return nullptr;
}

// The service manager works under Wine, so the whole path runs against it:
// listed by the scan, set to manual by clearing the tick, given back its
// automatic start from the inactive list.
TEST(ScanAutostartOnWindows, AnAutomaticServiceOutsideTheWindowsFolderIsListedAndGoesManualAndBack) {
  const std::wstring image = L"\"C:\\Program Files\\Kelvane Test\\svc.exe\" -run";
  wintest::OwnedService listed(Widen(wintest::UniqueName("KelvaneAuto")), L"Kelvane Auto Service",
                               SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, image);
  wintest::OwnedService inWindows(Widen(wintest::UniqueName("KelvaneHosted")), L"Kelvane Hosted",
                                  SERVICE_WIN32_SHARE_PROCESS, SERVICE_AUTO_START,
                                  L"%SystemRoot%\\system32\\svchost.exe -k kelvane");
  // Apart from its names it differs from the first service only in the start type, so its absence
  // from the table comes from that alone.
  wintest::OwnedService manual(Widen(wintest::UniqueName("KelvaneManual")), L"Kelvane Manual",
                               SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, image);
  ASSERT_TRUE(listed.Made() && inWindows.Made() && manual.Made());

  TempFolder folder;
  Win32Platform machine;
  const Platform platform = machine.Get();
  AutostartPaths paths;
  // The trailing backslash belongs to the path; the list file read at the end is aseinactive.dat
  // in this folder.
  paths.AppPath = folder.Path() + "\\";
  AutostartTable table;
  ScanAutostart(platform, paths, table, nullptr);
  // Inside the Windows folder too: setting Windows' own aside is the signature filter's job.
  const TAutostartEntry* hosted = ServiceEntry(table, inWindows.Name());
  ASSERT_NE(hosted, nullptr);
  EXPECT_TRUE(EqualsNoCaseAscii(hosted->FileName.View(),
                                JoinPath(platform.system.SystemFolder(), "svchost.exe")))
      << hosted->FileName.Str();
  EXPECT_EQ(ServiceEntry(table, manual.Name()), nullptr);
  const TAutostartEntry* entry = ServiceEntry(table, listed.Name());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Kind, kService);
  EXPECT_EQ(entry->Caption.Str(), "Kelvane Auto Service");
  EXPECT_EQ(entry->Detail.Str(), Narrow(image));
  EXPECT_EQ(entry->FileName.Str(), "C:\\Program Files\\Kelvane Test\\svc.exe");
  EXPECT_EQ(entry->RootOrSection.Str(), "2");
  EXPECT_EQ(entry->Active, 1);

  const LanguageStrings language(std::vector<std::string>(185, "x"));
  fake::ScriptedPrompts prompts;  // answers OK
  const EntryStateContext context{platform, paths, language, prompts, {}};
  InactiveList inactive;
  ASSERT_TRUE(inactive.Load(platform.files, paths.AppPath, table));
  // The entry is passed by its index, found as the distance from the table's start. false clears
  // the tick, which for a service means setting it to start on demand.
  ASSERT_EQ(SetEntryActive(context, table, inactive, static_cast<size_t>(entry - table.data()), false),
            SetActiveResult::Done);
  EXPECT_EQ(wintest::StoredStartType(Widen(listed.Name())), DWORD{SERVICE_DEMAND_START});

  AutostartTable again;
  ScanAutostart(platform, paths, again, nullptr);
  EXPECT_EQ(ServiceEntry(again, listed.Name()), nullptr) << "a manual service is not scanned";
  // A new list object reads the file, so finding the entry shows that it was saved to disk and not
  // just held in memory.
  InactiveList reloaded;
  ASSERT_TRUE(reloaded.Load(platform.files, paths.AppPath, again));
  // Looked up after Load, which is what puts the kept entry into the table.
  const TAutostartEntry* kept = ServiceEntry(again, listed.Name());
  ASSERT_NE(kept, nullptr) << "the inactive list holds it";
  EXPECT_EQ(kept->Active, 0);
  ASSERT_EQ(SetEntryActive(context, again, reloaded, static_cast<size_t>(kept - again.data()), true),
            SetActiveResult::Done);
  EXPECT_EQ(wintest::StoredStartType(Widen(listed.Name())), DWORD{SERVICE_AUTO_START});
  // With the service given back, no entry is left in the list file.
  EXPECT_EQ(ReadBytes(folder.Path() + "\\aseinactive.dat"), "");
}

}  // namespace
}  // namespace kv::win
