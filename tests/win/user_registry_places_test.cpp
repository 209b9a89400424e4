// The user-side places against the real registry and profile: each planted
// entry is listed, deactivated (the guard's comparison reports it vanished)
// and reactivated byte for byte, type included.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/inactive_list.h"
#include "core/language.h"
#include "core/scanner.h"
#include "core/surveillance.h"
#include "core/text.h"
#include "tests/fakes/scripted_prompts.h"
#include "win32/platform.h"
#include "win32/strconv.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::OwnedRegValue;
using wintest::ReadBytes;
using wintest::TempFolder;
using wintest::UniqueName;
using wintest::WriteBytes;

// Plants autostart entries in the real registry and profile and puts each through the same round
// trip: scan, deactivate, compare with the first scan, reload the inactive list, reactivate,
// compare again. A place tells how to recognise the entry, and a reader function fetches its
// stored type and bytes, or a file's bytes, before, between and after the switches. Guard objects
// note which keys and folders were missing and clear them away, so they have to be declared before
// anything is written into those paths.
constexpr char kCU[] = "2147483649";
// Entries hold their root key as decimal text: 2147483649 is 0x80000001, HKEY_CURRENT_USER, and
// 2147483650 is 0x80000002, HKEY_LOCAL_MACHINE.
constexpr char kLM[] = "2147483650";

// A CLSID of this process and call.
std::string UniqueClsid() {
  // The last twelve hex digits are the process id in eight and the counter in four: process 0x1A2C
  // ends its first one in 00001A2C0001. With the braces that makes 38 characters, which fit the
  // buffer with the closing null.
  static unsigned counter = 0;
  char text[40];
  std::snprintf(text, sizeof text, "{4B560000-0000-4000-8000-%08lX%04X}", GetCurrentProcessId(), ++counter);
  return text;
}

// The keys of a path that were missing, deleted with their subkeys at the end:
// a key left behind changes what the system reads (an empty Windows key hides
// win.ini's lines).
class KeysMadeHere {
 public:
  // Opens the path part by part from the top and keeps the first part that does not open. For
  // A\B\C with only A present it keeps A\B, and deleting that takes C along. It creates nothing
  // itself, so it must run before the values are written; declared earlier, it is also destroyed
  // after them.
  KeysMadeHere(HKEY root, const std::string& path) : root_(root) {
    for (size_t at = path.find('\\');; at = path.find('\\', at + 1)) {
      const std::wstring part = Widen(path.substr(0, at));
      HKEY key = nullptr;
      if (RegOpenKeyExW(root, part.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        first_ = part;
        break;
      }
      RegCloseKey(key);
      // The last part has no further backslash, so `at` is npos and substr gave the whole path.
      // Leaving here also keeps npos + 1 from restarting the search at the beginning.
      if (at == std::string::npos) break;
    }
  }
  ~KeysMadeHere() {
    // Empty when the whole path was there already: then nothing is deleted.
    if (first_.empty()) return;
    // A plain key delete refuses a key that has subkeys, so the branch below is cleared first.
    RegDeleteTreeW(root_, first_.c_str());
    // Names the 64-bit view, the one the constructor looked in. If the key is already gone, the
    // call just fails and the result is ignored.
    RegDeleteKeyExW(root_, first_.c_str(), KEY_WOW64_64KEY, 0);
  }
  KeysMadeHere(const KeysMadeHere&) = delete;
  KeysMadeHere& operator=(const KeysMadeHere&) = delete;

 private:
  HKEY root_;
  std::wstring first_;
};

// Folders made where missing, removed at the end only if made here and empty again.
class OwnedFolders {
 public:
  // The search starts at index 3, behind the drive: C:\a\b tries C:\a and then C:\a\b.
  // CreateDirectoryW fails for a folder that exists, so only new ones are noted, each put in front
  // so that the deepest is removed first.
  explicit OwnedFolders(const std::string& path) {
    for (size_t at = path.find('\\', 3); ; at = path.find('\\', at + 1)) {
      const std::wstring part = Widen(path.substr(0, at));
      if (CreateDirectoryW(part.c_str(), nullptr)) made_.insert(made_.begin(), part);
      if (at == std::string::npos) break;
    }
  }
  ~OwnedFolders() {
    // RemoveDirectoryW refuses a folder that is not empty, so a folder that has received other
    // files stays.
    for (const std::wstring& folder : made_) RemoveDirectoryW(folder.c_str());
  }
  OwnedFolders(const OwnedFolders&) = delete;
  OwnedFolders& operator=(const OwnedFolders&) = delete;

 private:
  std::vector<std::wstring> made_;
};

// A value's type and bytes as the registry holds them; none when it is not there.
std::optional<std::pair<DWORD, std::string>> RawValue(HKEY root, const std::string& keyPath, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, Widen(keyPath).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::pair<DWORD, std::string>> result;
  const std::wstring wideName = Widen(name);
  // Asks for the size first and then reads the data. An empty name means the key's default value,
  // which the class servers below use. A value without data gives an empty string, which is not
  // the same as no value.
  if (RegQueryValueExW(key, wideName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::string bytes(size, '\0');
    if (RegQueryValueExW(key, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) ==
        ERROR_SUCCESS) {
      bytes.resize(size);
      result = std::make_pair(type, bytes);
    }
  }
  RegCloseKey(key);
  return result;
}

// The size is in bytes and includes the closing null: 10 characters make 22 bytes.
OwnedRegValue Expandable(HKEY root, const std::string& keyPath, const std::wstring& name, const std::wstring& text) {
  return OwnedRegValue(root, Widen(keyPath), name, REG_EXPAND_SZ, text.c_str(),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Where an entry is: a registry value (root text, key path, value name) or a file.
struct Place {
  uint8_t group;
  std::string root;
  std::string keyPath;
  std::string valueName;
  std::string file;  // a file entry's path; for a value, the file it names

  // An empty root marks a file place, compared by path without regard to ASCII case. A registry
  // value must agree in root, key path and name exactly; its `file` is not compared here but in
  // RoundTrip.
  bool Matches(const TAutostartEntry& e) const {
    if (e.Group != group) return false;
    if (root.empty()) return e.Kind == kFile && EqualsNoCaseAscii(e.FileName.View(), file);
    return e.Kind == kRegistryValue && e.RootOrSection.View() == root && e.KeyPath.View() == keyPath &&
           e.ValueName.View() == valueName;
  }
};

class UserPlacesOnWindows : public ::testing::Test {
 protected:
  AutostartTable Scan() {
    AutostartTable table;
    ScanAutostart(platform, paths, table, nullptr);
    return table;
  }
  // Looks for entries in place by default; 0 finds the deactivated one that the inactive list
  // adds. It returns an index and not a pointer, so the result can also be used on a copy of the
  // table.
  static std::optional<size_t> Find(const AutostartTable& table, const Place& place, uint8_t active = 1) {
    for (size_t i = 0; i < table.size(); ++i) {
      if (place.Matches(table[i]) && table[i].Active == active) return i;
    }
    return std::nullopt;
  }

  // Lists the place, deactivates it (the guard's comparison reports it
  // vanished), reactivates it after a new scan; `state` reads the place as
  // stored, which must come back byte for byte.
  template <typename State>
  void RoundTrip(const Place& place, State state) {
    const AutostartTable before = Scan();
    const auto at = Find(before, place);
    ASSERT_TRUE(at) << place.keyPath << place.file;
    EXPECT_TRUE(EqualsNoCaseAscii(before[*at].FileName.View(), place.file)) << before[*at].FileName.Str();
    const auto stored = state();
    // Without this check, a place that was never there would pass the last comparison, as two
    // empty optionals are equal.
    ASSERT_TRUE(stored);

    AutostartTable table = before;
    InactiveList inactive;
    ASSERT_TRUE(inactive.Load(platform.files, paths.AppPath, table));
    const LanguageStrings language(std::vector<std::string>(200, "x"));
    fake::ScriptedPrompts prompts;  // answers OK
    const EntryStateContext context{platform, paths, language, prompts, {}};
    // The index was found in `before`. It fits here because `table` is a copy of it, and it relies
    // on Load leaving the scanned entries at their positions.
    ASSERT_EQ(SetEntryActive(context, table, inactive, *at, false), SetActiveResult::Done);
    EXPECT_FALSE(state()) << "still in place";

    AutostartTable after = Scan();
    // `before` serves as the snapshot: an entry it holds and the new scan lacks is reported as
    // vanished.
    const AlertEntries alert = CompareWithSnapshot(after, before);
    // win.ini's [windows] lines are kept in the user's Windows key: their ini view vanishes with it.
    size_t matching = 0;
    for (const TAutostartEntry& e : alert.vanished) {
      if (place.Matches(e)) {
        ++matching;
      } else {
        EXPECT_TRUE(e.Kind == kIniValue && EqualsNoCaseAscii(e.ValueName.View(), place.valueName))
            << e.KeyPath.Str() << " " << e.ValueName.Str() << " " << e.FileName.Str();
      }
    }
    // Exactly one: 0 would mean that the removal went unnoticed, 2 that the place was listed
    // twice.
    EXPECT_EQ(matching, 1u);

    InactiveList reloaded;
    // A second list object reads what the first one saved. The new scan no longer holds the entry
    // as active, so the hit with Active 0 comes from the saved list.
    ASSERT_TRUE(reloaded.Load(platform.files, paths.AppPath, after));
    const auto kept = Find(after, place, 0);
    ASSERT_TRUE(kept) << "the inactive list holds it";
    ASSERT_EQ(SetEntryActive(context, after, reloaded, *kept, true), SetActiveResult::Done);
    // For a value this compares type and bytes, so a REG_EXPAND_SZ that came back as REG_SZ fails.
    EXPECT_EQ(state(), stored);
    EXPECT_TRUE(CompareWithSnapshot(Scan(), before).Empty()) << "the guard sees it as it was";
  }

  // Gives back a reader and not a result, because RoundTrip needs the state at three moments. The
  // arguments are captured by copy, so the reader does not depend on the caller's strings.
  auto ValueState(HKEY root, const std::string& keyPath, const std::string& name) {
    return [=] { return RawValue(root, keyPath, name); };
  }
  static auto FileState(const std::string& path) {
    return [=]() -> std::optional<std::string> {
      const std::string bytes = ReadBytes(path);
      // Turns the marker text of ReadBytes into an empty optional, so that files and values report
      // absence in the same way.
      if (bytes == "<missing>") return std::nullopt;
      return bytes;
    };
  }

  std::string Expand(const std::string& text) { return platform.system.ExpandEnvironment(text); }

  TempFolder app;
  Win32Platform machine;
  Platform platform = machine.Get();
  // Built after `app`, whose path it needs; members are initialised in the order written.
  AutostartPaths paths{app.Path() + "\\", {}, {}};
};

TEST_F(UserPlacesOnWindows, AUserClassThatTakesOverTheMachinesComesBackWithItsExpandablePath) {
  const std::string clsid = UniqueClsid();
  const std::string classes = "Software\\Classes\\CLSID\\" + clsid;
  KeysMadeHere userClass(HKEY_CURRENT_USER, classes + "\\InprocServer32");
  KeysMadeHere machineClass(HKEY_LOCAL_MACHINE, classes + "\\InprocServer32");
  TempFolder files;
  const std::string dll = files / "hijack.dll";
  ASSERT_TRUE(WriteBytes(dll, "user's dll"));
  // The machine's class must exist too, or the user's would take over nothing. The DLL it names is
  // not created, as only its path is checked. Writing under HKEY_LOCAL_MACHINE needs administrator
  // rights.
  OwnedRegValue machineServer = Expandable(HKEY_LOCAL_MACHINE, classes + "\\InprocServer32", L"",
                                     L"%SystemRoot%\\system32\\kvmachine.dll");
  OwnedRegValue userServer = Expandable(HKEY_CURRENT_USER, classes + "\\InprocServer32", L"", Widen(dll));
  const Place place{group::ComHijacks, kCU, classes + "\\InprocServer32", "", dll};
  const AutostartTable table = Scan();
  const auto at = Find(table, place);
  ASSERT_TRUE(at);
  // Detail shows the machine's server with its variable expanded, although the value stores
  // %SystemRoot%.
  EXPECT_EQ(table[*at].Detail.Str(), "HKLM: " + Expand("%SystemRoot%") + "\\system32\\kvmachine.dll");
  RoundTrip(place, ValueState(HKEY_CURRENT_USER, place.keyPath, ""));
}

TEST_F(UserPlacesOnWindows, ExplorersLoadPointsAreSwitchedByTheValueThatNamesTheClass) {
  const std::string hookClsid = UniqueClsid();
  const std::string bhoClsid = UniqueClsid();
  KeysMadeHere hookClass(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\" + hookClsid + "\\InprocServer32");
  KeysMadeHere bhoClass(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\" + bhoClsid + "\\InprocServer32");
  const std::string bhoKey =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\" + bhoClsid;
  KeysMadeHere bho(HKEY_LOCAL_MACHINE, bhoKey);
  TempFolder files;
  ASSERT_TRUE(WriteBytes(files / "hook.dll", "hook"));
  ASSERT_TRUE(WriteBytes(files / "bho.dll", "bho"));
  OwnedRegValue hookServer = OwnedRegValue::Text(
      HKEY_LOCAL_MACHINE, Widen("Software\\Classes\\CLSID\\" + hookClsid + "\\InprocServer32"), L"",
      Widen(files / "hook.dll"));
  // Expandable, unlike the hook's server: this value is itself switched below, so its type has to
  // survive.
  OwnedRegValue bhoServer = Expandable(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\" + bhoClsid + "\\InprocServer32",
                                       L"", Widen(files / "bho.dll"));
  const std::string hooks = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellExecuteHooks";
  KeysMadeHere hooksKey(HKEY_CURRENT_USER, hooks);
  OwnedRegValue hook = OwnedRegValue::Text(HKEY_CURRENT_USER, Widen(hooks), Widen(hookClsid), L"Kelvane hook");
  // Writing a default value also creates the helper's key, whose name carries the class id.
  OwnedRegValue bhoName = OwnedRegValue::Text(HKEY_LOCAL_MACHINE, Widen(bhoKey), L"", L"Kelvane BHO");

  // The hook is named by a value of the load point, the BHO by its key's name:
  // its switch is the class's server value.
  const Place hookPlace{group::ShellExtensions, kCU, hooks, hookClsid, files / "hook.dll"};
  RoundTrip(hookPlace, ValueState(HKEY_CURRENT_USER, hooks, hookClsid));
  const std::string server = "Software\\Classes\\CLSID\\" + bhoClsid + "\\InprocServer32";
  const Place bhoPlace{group::ShellExtensions, kLM, server, "", files / "bho.dll"};
  RoundTrip(bhoPlace, ValueState(HKEY_LOCAL_MACHINE, server, ""));
}

TEST_F(UserPlacesOnWindows, AnOfficeAddinsLoadBehaviourComesBackAsANumber) {
  const std::string addin = "Software\\Microsoft\\Office\\Excel\\Addins\\" + UniqueName("Kelvane.Addin");
  KeysMadeHere key(HKEY_CURRENT_USER, addin);
  // A number is stored as the four bytes 03 00 00 00 with type REG_DWORD, so a value restored as
  // the text "3" would fail.
  const DWORD loadBehavior = 3;
  OwnedRegValue behaviour(HKEY_CURRENT_USER, Widen(addin), L"LoadBehavior", REG_DWORD, &loadBehavior,
                          sizeof loadBehavior);
  TempFolder files;
  // The entry must name the path without the suffix after the bar. The file itself is never
  // written, so the add-in has to be listed even though its file is missing.
  OwnedRegValue manifest = OwnedRegValue::Text(HKEY_CURRENT_USER, Widen(addin), L"Manifest",
                                               Widen(files / "addin.vsto") + L"|vstolocal");
  const Place place{group::OfficeAddins, kCU, addin, "LoadBehavior", files / "addin.vsto"};
  RoundTrip(place, ValueState(HKEY_CURRENT_USER, addin, "LoadBehavior"));
}

TEST_F(UserPlacesOnWindows, OfficeAndPowerShellStartFilesOfTheProfileMoveToInactiveAndBack) {
  const std::string startup = Expand("%APPDATA%") + "\\Microsoft\\Word\\STARTUP";
  OwnedFolders wordFolders(startup);
  const std::string macros = startup + "\\" + UniqueName("kelvane") + ".dotm";
  // The length is given because the text contains a zero byte, where a plain C string would end:
  // six letters and three more bytes make 9.
  ASSERT_TRUE(WriteBytes(macros, std::string("macros\0\x01\xff", 9)));
  RoundTrip(Place{group::OfficeAddins, "", "", "", macros}, FileState(macros));
  // Reached even when RoundTrip fails, since its assertions leave only that function. The file has
  // to go before `wordFolders` is destroyed, which removes only empty folders.
  DeleteFileW(Widen(macros).c_str());

  wchar_t documents[MAX_PATH];
  // The system is asked for the Documents folder because it can be redirected, so its path cannot
  // be put together from the profile folder.
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents), S_OK);
  const std::string profileFolder = Narrow(documents) + "\\WindowsPowerShell";
  OwnedFolders powerShellFolders(profileFolder);
  const std::string profile = profileFolder + "\\profile.ps1";
  // Stops before the write below would replace a profile that is already there and the end of the
  // test would delete it.
  ASSERT_EQ(GetFileAttributesW(Widen(profile).c_str()), INVALID_FILE_ATTRIBUTES) << "the prefix has a profile";
  ASSERT_TRUE(WriteBytes(profile, "Start-Process calc\r\n"));
  RoundTrip(Place{group::ScriptsAndSettings, "", "", "", profile}, FileState(profile));
  DeleteFileW(Widen(profile).c_str());
}

TEST_F(UserPlacesOnWindows, TheScreensaverAndTheUsersWindowsRunValueComeBackExactly) {
  TempFolder files;
  // The file name has a space and the value no quotes, so the entry must name the whole path and
  // not the part before the space.
  const std::string saver = files / "kelvane saver.scr";
  ASSERT_TRUE(WriteBytes(saver, "saver"));
  KeysMadeHere desktop(HKEY_CURRENT_USER, "Control Panel\\Desktop");
  OwnedRegValue screensaver =
      OwnedRegValue::Text(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"SCRNSAVE.EXE", Widen(saver));
  RoundTrip(Place{group::ScriptsAndSettings, kCU, "Control Panel\\Desktop", "SCRNSAVE.EXE", saver},
            ValueState(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE"));

  const std::string windows = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
  KeysMadeHere windowsKey(HKEY_CURRENT_USER, windows);
  const std::string program = files / "run.exe";
  ASSERT_TRUE(WriteBytes(program, "run"));
  // Two programs in one value: the entry names the first, and the whole text, other.exe included,
  // has to come back.
  OwnedRegValue run = OwnedRegValue::Text(HKEY_CURRENT_USER, Widen(windows), L"Run", Widen(program) + L" other.exe");
  RoundTrip(Place{group::ScriptsAndSettings, kCU, windows, "Run", program}, ValueState(HKEY_CURRENT_USER, windows, "Run"));
}

TEST_F(UserPlacesOnWindows, ARedirectedStartupFolderIsListedAtItsRealPathNotAtTheStaleCache) {
  const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
  const std::string name = UniqueName("kvstartup");
  const std::string redirected = Expand("%TEMP%") + "\\" + name;
  OwnedFolders folder(redirected);
  const std::string file = redirected + "\\start.bat";
  ASSERT_TRUE(WriteBytes(file, "@echo redirected\r\n"));
  TempFolder stale;
  // The stale folder holds a file of its own, so that a scan following the cache would list
  // something.
  ASSERT_TRUE(WriteBytes(stale / "stale.bat", "stale"));
  KeysMadeHere userShellKey(HKEY_CURRENT_USER, explorer + "User Shell Folders");
  KeysMadeHere cacheKey(HKEY_CURRENT_USER, explorer + "Shell Folders");
  // The value keeps %TEMP% as text, while the entry is expected at the expanded path.
  OwnedRegValue userShell = Expandable(HKEY_CURRENT_USER, explorer + "User Shell Folders", L"Startup",
                                       L"%TEMP%\\" + Widen(name));
  OwnedRegValue cache =
      OwnedRegValue::Text(HKEY_CURRENT_USER, Widen(explorer + "Shell Folders"), L"Startup", Widen(stale.Path()));
  const AutostartTable table = Scan();
  EXPECT_FALSE(Find(table, Place{group::StartupFolders, "", "", "", stale / "stale.bat"}));
  RoundTrip(Place{group::StartupFolders, "", "", "", file}, FileState(file));
  // Deleted by hand so that `folder` finds its directory empty and can remove it.
  DeleteFileW(Widen(file).c_str());
}

}  // namespace
}  // namespace kv::win
