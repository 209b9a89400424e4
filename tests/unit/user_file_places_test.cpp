// Browser extensions and the shortcuts the user clicks: the readers of the
// browsers' files, what the scan lists from a fixture profile, and what Delete,
// the check mark and the guard do with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/entry_ops.h"
#include "core/language.h"
#include "core/places/browser_profiles.h"
#include "core/places/user_file_places.h"
#include "core/scanner.h"
#include "core/surveillance.h"
#include "core/ui/autostart_page_model.h"
#include "tests/fakes/autostart_page.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/entry_rows.h"

namespace kv {
namespace {

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;
constexpr char kLocal[] = "C:\\Users\\u\\AppData\\Local";
constexpr char kRoaming[] = "C:\\Users\\u\\AppData\\Roaming";
// The fixture parts are copied below kLocal and kRoaming, so this path and kFirefoxProfile must
// agree with those two and with the folder names inside the fixture. Tests build paths from them
// to look up a fixture file or to put another in its place.
constexpr char kChromeDefault[] = "C:\\Users\\u\\AppData\\Local\\Google\\Chrome\\User Data\\Default";
constexpr char kFirefoxProfile[] = "C:\\Users\\u\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\x1y2z3.default-release";
constexpr char kFirefoxFolder[] = "C:\\Program Files\\Mozilla Firefox";
constexpr char kChromeForcelist[] = "Software\\Policies\\Google\\Chrome\\ExtensionInstallForcelist";
constexpr char kEdgeForcelist[] = "Software\\Policies\\Microsoft\\Edge\\ExtensionInstallForcelist";
// The same id stands in Chrome's policy and in the Chrome profile, so one extension gives two
// entries: one forced by policy, one installed.
constexpr char kGrammarly[] = "kbfnbcaeplbcioakkpcpgfkobkghlhen";

using testing_rows::Crc;

// Binary mode keeps line ends as they are on disk, so checksums are taken over the exact bytes of
// the fixture. A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One part of tests/fixtures/browser-profile ("Local", "Roaming") copied below `into`.
void LoadFixture(fake::FakeFileSystem& files, const char* part, const std::string& into) {
  // KV_SOURCE_DIR is set by the build, which makes the fixture independent of the working
  // directory. If the folder is missing, the directory iterator throws, so a test cannot go on
  // with an empty profile.
  const std::filesystem::path base = std::filesystem::path(KV_SOURCE_DIR) / "tests/fixtures/browser-profile" / part;
  for (const auto& item : std::filesystem::recursive_directory_iterator(base)) {
    if (!item.is_regular_file()) continue;
    // generic_string() gives forward slashes on every host, and the loop below turns them into the
    // separators the scanned paths use: Google/Chrome/User Data becomes Google\Chrome\User Data
    // below `into`.
    std::string relative = item.path().lexically_relative(base).generic_string();
    for (char& c : relative) c = c == '/' ? '\\' : c;
    files.AddFile(into + "\\" + relative, ReadBytes(item.path()));
  }
}

// The names are stored in lower case, while registry values may spell them otherwise, as
// %USERPROFILE% does in the shortcut test. The values must match kLocal, kRoaming and
// kFirefoxFolder, or the scan looks beside the files the tests add.
void SetUserFolders(fake::FakePlatform& pc) {
  pc.system.environment["localappdata"] = kLocal;
  pc.system.environment["appdata"] = kRoaming;
  pc.system.environment["userprofile"] = "C:\\Users\\u";
  pc.system.environment["programfiles"] = "C:\\Program Files";
}

// Keeps the table's order, which the tests compare. The result points into the table, so the table
// must be a named object that outlives it and is not changed meanwhile.
std::vector<const TAutostartEntry*> GroupOf(const AutostartTable& table, uint8_t group) {
  std::vector<const TAutostartEntry*> entries;
  for (const TAutostartEntry& e : table) {
    if (e.Group == group) entries.push_back(&e);
  }
  return entries;
}

// Kind, caption, value name and value: enough to tell every entry of the group.
std::vector<std::string> Summary(const std::vector<const TAutostartEntry*>& entries) {
  std::vector<std::string> lines;
  for (const TAutostartEntry* e : entries) {
    lines.push_back(std::to_string(e->Kind) + " " + e->Caption.Str() + " | " + e->ValueName.Str() + " | " +
                    e->Value.Str());
  }
  return lines;
}

TEST(BrowserProfileReaders, BadInputGivesNothingAndNeverThrows) {
  struct Case {
    const char* name;
    std::string json;
  };
  // Each text goes to all five readers. The deep case has 100000 brackets on each side and is well
  // formed, so it has to be refused for its depth, before recursion can use up the stack.
  const Case cases[] = {
      {"empty", ""},
      {"cut short", "{\"extensions\": {\"settings\": {"},
      {"not an object", "[1, 2, 3]"},
      {"a string", "\"text\""},
      {"nested too deep", std::string(100000, '[') + std::string(100000, ']')},
      {"bad UTF-8", "{\"a\": \"\xff\xfe\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<browser::ChromeExtension> chrome;
    std::vector<browser::FirefoxAddon> addons;
    std::vector<browser::PolicyExtension> policies;
    // The two outputs start out filled, so a reader that clears or half-fills its output before it
    // fails is caught by the "kept" checks below.
    browser::ExtensionManifest manifest{"kept", "1", ""};
    std::string message = "kept";
    EXPECT_FALSE(browser::ParseChromeSettings(c.json, chrome));
    EXPECT_FALSE(browser::ParseFirefoxAddons(c.json, addons));
    EXPECT_FALSE(browser::ParseFirefoxPolicies(c.json, policies));
    EXPECT_FALSE(browser::ParseExtensionManifest(c.json, manifest));
    EXPECT_FALSE(browser::LocalizedMessage(c.json, "name", message));
    EXPECT_EQ(manifest.name, "kept");
    EXPECT_EQ(message, "kept");
  }
  // Members of the wrong type are passed over; the rest is read.
  std::vector<browser::ChromeExtension> chrome;
  // "a" is no object and "b" has a number as its path, so both are dropped. "c" has a usable path
  // and stays: its location is text and becomes 0, its name is an array and becomes empty, and the
  // version beside them is still read.
  ASSERT_TRUE(browser::ParseChromeSettings(
      R"({"extensions": {"settings": {"a": 5, "b": {"path": 7}, "c": {"path": "c\\1", "location": "x",
          "manifest": {"name": ["n"], "version": "2"}}}}})",
      chrome));
  ASSERT_EQ(chrome.size(), 1u);
  EXPECT_EQ(chrome[0].id, "c");
  EXPECT_EQ(chrome[0].location, 0);
  EXPECT_EQ(chrome[0].name, "");
  EXPECT_EQ(chrome[0].version, "2");
  std::vector<browser::FirefoxAddon> addons;
  // The bare 1 and the numeric id are dropped, since an add-on needs a text id. "yes" is not a
  // JSON true, so the add-on that remains counts as inactive.
  ASSERT_TRUE(browser::ParseFirefoxAddons(R"({"addons": [1, {"id": 3}, {"id": "x@y", "active": "yes"}]})", addons));
  ASSERT_EQ(addons.size(), 1u);
  EXPECT_FALSE(addons[0].active);
}

TEST(BrowserProfileReaders, TextsComeInTheAnsiCodePage) {
  const struct {
    std::string utf8, ansi;
  } cases[] = {
      {"plain", "plain"},
      {"f\xc3\xbcr \xc3\x84rger", "f\xfcr \xc4rger"},  // Latin-1 letters as Windows-1252 holds them
      {"\xc5\x81ukasz", "?ukasz"},                       // none of the code page
      {"\xe2\x82\xac \xf0\x9f\x98\x80", "? ?"},         // three and four bytes, one '?' each
      {"cut \xc3", "cut ?"},
      {"\x80 stray", "? stray"},
  };
  // The result is one byte per character: the two bytes C3 BC become the single byte FC. A
  // sequence cut off at the end, or a continuation byte without a lead byte, costs one '?' and
  // leaves the rest of the text intact.
  for (const auto& c : cases) EXPECT_EQ(browser::Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
  std::string text;
  // The key is found without regard to case: "appname" finds "AppName".
  EXPECT_TRUE(browser::LocalizedMessage(R"({"AppName": {"message": "Docs"}})", "appname", text));
  EXPECT_EQ(text, "Docs");
  // The key is what stands between "__MSG_" and the closing "__", with its case kept. "__MSG___"
  // is just those two parts with nothing between them, and "Plain" is no reference at all; both
  // give an empty key.
  EXPECT_EQ(browser::MessageKey("__MSG_appName__"), "appName");
  EXPECT_EQ(browser::MessageKey("__MSG___"), "");
  EXPECT_EQ(browser::MessageKey("Plain"), "");
}

// Every test gets a new object and so a fresh fake computer: the fixture's profiles plus two
// registry policies, a Firefox policy file and a bundled add-on. Changes one test makes to the
// files do not reach the next.
class BrowserExtensions : public ::testing::Test {
 protected:
  BrowserExtensions() {
    SetUserFolders(pc);
    LoadFixture(pc.files, "Local", kLocal);
    LoadFixture(pc.files, "Roaming", kRoaming);
    // The value is the extension id, a semicolon and the update address. This id is also installed
    // in the profile, so the policy entry can show a name and a manifest. The Edge id below is
    // installed nowhere, so its entry shows the bare id and no file.
    pc.registry.SetString(HKLM, kChromeForcelist, "1",
                          std::string(kGrammarly) + ";https://clients2.google.com/service/update2/crx");
    pc.registry.SetString(HKCU, kEdgeForcelist, "1", "aaaabbbbccccddddeeeeffffgggghhhh;https://edge.example/crx");
    // Of the ExtensionSettings only the force_installed add-on is expected in the list; the "*"
    // default and the allowed one install nothing. The Install list has no ids, so there the
    // address serves as caption, value name and value.
    pc.files.AddFile(std::string(kFirefoxFolder) + "\\distribution\\policies.json", R"({"policies": {
        "Extensions": {"Install": ["https://addons.example/helper.xpi"]},
        "ExtensionSettings": {"*": {"installation_mode": "blocked"},
          "uBlock0@raymondhill.net": {"installation_mode": "force_installed", "install_url": "https://amo.example/u.xpi"},
          "quiet@example": {"installation_mode": "allowed"}}}})");
    pc.files.AddFile(std::string(kFirefoxFolder) + "\\distribution\\extensions\\bundled@vendor.xpi", "bundled");
  }

  // Uses new paths and a new table for each call and reads pc as it is at that moment. Files must
  // therefore be changed before the call, and two scans can be compared with each other.
  AutostartTable Scan() {
    AutostartPaths paths;
    AutostartTable table;
    ScanAutostart(pc.platform(), paths, table, nullptr);
    return table;
  }

  fake::FakePlatform pc;
};

TEST_F(BrowserExtensions, ListsPoliciesAndEveryProfilesExtensionsWithTheirFiles) {
  // Held in a variable because GroupOf returns pointers into it; passing Scan() straight to
  // GroupOf would leave them dangling.
  const AutostartTable table = Scan();
  const auto entries = GroupOf(table, group::BrowserExtensions);
  // Policies first (machine, user), then Firefox's folder, then each profile;
  // component and built-in extensions and a setting without a path are left out.
  EXPECT_EQ(Summary(entries),
            (std::vector<std::string>{
                "0 Chrome: Grammarly | 1 | kbfnbcaeplbcioakkpcpgfkobkghlhen;https://clients2.google.com/service/update2/crx",
                "0 Edge: aaaabbbbccccddddeeeeffffgggghhhh | 1 | aaaabbbbccccddddeeeeffffgggghhhh;https://edge.example/crx",
                "13 Firefox: https://addons.example/helper.xpi | https://addons.example/helper.xpi | "
                "https://addons.example/helper.xpi",
                "13 Firefox: uBlock Origin | uBlock0@raymondhill.net | https://amo.example/u.xpi",
                "2 Firefox: bundled@vendor.xpi |  | ",
                "12 Chrome: uBlock Origin | cjpalhdlnbpafiamejdnhcphjbkeiagm | 1.58.0",
                "12 Chrome: Grammarly | kbfnbcaeplbcioakkpcpgfkobkghlhen | 14.1.0",
                "12 Chrome: Google Docs Offline | ghbmnnjooekpmoecnnnilnnbdlolhkhi | 1.81.1",
                "12 Chrome: Honey | bmnlcjabgnpnenekpadlanbbkooimhnj | 3.0",
                "12 Edge: uBlock Origin f\xfcr Edge | odfafepnkmbhccpbejgmiehpchacaeak | 1.57.0",
                "12 Firefox: uBlock Origin | uBlock0@raymondhill.net | 1.58.0",
            }));
  // The comparison above only records a failure and goes on, so this stops the test before the
  // fixed indexes below, up to 10, could run past the end.
  ASSERT_EQ(entries.size(), 11u);
  // Each names the file that would be loaded, with its checksum.
  const std::string grammarly = std::string(kChromeDefault) + "\\Extensions\\" + kGrammarly + "\\14.1.0_0\\manifest.json";
  std::string manifest;
  ASSERT_TRUE(pc.files.ReadWhole(grammarly, manifest));
  // Entries 0 and 6 are the forced and the installed Grammarly. Both must lead to the same
  // manifest, although one comes from the registry and the other from the profile.
  EXPECT_EQ(entries[0]->FileName.Str(), grammarly);
  EXPECT_EQ(entries[0]->Checksum, Crc(manifest));
  EXPECT_EQ(entries[6]->FileName.Str(), grammarly);
  EXPECT_EQ(entries[6]->KeyPath.Str(), kChromeDefault);
  EXPECT_EQ(entries[1]->FileName.Str(), "") << "not installed: nothing to load yet";
  // An add-on forced by Firefox's policy names the policy file, not the package, even when the
  // add-on is installed as here. The refusal message for it shows this same path.
  EXPECT_EQ(entries[3]->FileName.Str(), std::string(kFirefoxFolder) + "\\distribution\\policies.json");
  EXPECT_EQ(entries[4]->Checksum, Crc("bundled"));
  EXPECT_EQ(entries[10]->FileName.Str(), std::string(kFirefoxProfile) + "\\extensions\\uBlock0@raymondhill.net.xpi");
  EXPECT_EQ(entries[10]->Checksum, Crc("PK fixture package of uBlock Origin\n"));
}

TEST_F(BrowserExtensions, AHugeOrBrokenProfileFileListsWhatCanBeRead) {
  // Preferences beyond the limit: Secure Preferences still gives its extensions.
  const std::string preferences = std::string(kChromeDefault) + "\\Preferences";
  // The text is still valid JSON and passes the limit by just the nine bytes around the filler, so
  // only the size check can turn it away. Google Docs Offline drops out of the list with it.
  pc.files.AddFile(preferences, "{\"x\": \"" + std::string(browser::kMaxProfileFileSize, 'a') + "\"}");
  // Takes the place of the fixture's file. Cut off in the middle of the array, it gives no
  // add-ons, so no installed Firefox entry is expected below.
  pc.files.AddFile(std::string(kFirefoxProfile) + "\\extensions.json", "{\"addons\": [");
  // An unreadable manifest must not hide the extension. It stays in the list with its id as
  // caption and an empty version, hence the blank at the end of its expected line.
  pc.files.SetUnreadable(std::string(kChromeDefault) + "\\Extensions\\" + kGrammarly + "\\14.1.0_0\\manifest.json");
  std::vector<std::string> installed;
  const AutostartTable table = Scan();
  for (const TAutostartEntry* e : GroupOf(table, group::BrowserExtensions)) {
    // Policy entries and the bundled file have other kinds and would only blur what the damaged
    // profile files change.
    if (e->Kind == kBrowserExtension) installed.push_back(e->Caption.Str() + " " + e->Value.Str());
  }
  EXPECT_EQ(installed, (std::vector<std::string>{"Chrome: uBlock Origin 1.58.0",
                                                 "Chrome: kbfnbcaeplbcioakkpcpgfkobkghlhen ",
                                                 "Chrome: Honey 3.0", "Edge: uBlock Origin f\xfcr Edge 1.57.0"}));
}

// Only texts 242 and 243 differ from the filler and take a %s, so a message shows both which text
// was chosen and what was put into it.
LanguageStrings Language() {
  std::vector<std::string> lines(282, "line");
  lines[242] = "remove %s in the browser";
  lines[243] = "change %s";
  return LanguageStrings(std::move(lines));
}

TEST_F(BrowserExtensions, DeleteAndTheCheckMarkAreRefusedWithWhereToChangeIt) {
  pc.files.AddFolder("C:\\Program Files\\Kelvane");
  const Platform platform = pc.platform();
  const LanguageStrings language = Language();
  fake::ScriptedPrompts prompts;
  fake::QuietGuard guard;
  ui::AutostartPageModel model{platform, language, prompts, guard};
  model.SetAppPath("C:\\Program Files\\Kelvane\\");
  model.ScanAutostart();
  std::string error;
  ASSERT_TRUE(model.LoadDatabase(error)) << error;
  ASSERT_TRUE(model.LoadInactiveList(error)) << error;
  const ui::EntryListFill& fill = model.Fill(group::BrowserExtensions);
  // Two rows share the caption "Firefox: uBlock Origin", so the start of the detail tells them
  // apart: the add-on's id for the installed one, the install address for the forced one. If
  // nothing matches, the failure is recorded and row 0 is returned, so later failures may only
  // follow from that one.
  const auto rowOf = [&](std::string_view caption, std::string_view detailStart) {
    for (size_t row = 0; row < fill.rows.size(); ++row) {
      if (fill.rows[row].caption == caption && fill.rows[row].detail.starts_with(detailStart)) return row;
    }
    ADD_FAILURE() << caption;
    return size_t{0};
  };
  const size_t installed = rowOf("Firefox: uBlock Origin", "uBlock0");
  const size_t forced = rowOf("Firefox: uBlock Origin", "https://");
  // Counted after the model has scanned and loaded, so that anything written up to here does not
  // matter; the four actions below must add nothing.
  const size_t before = pc.files.writeWholeCalls;
  EXPECT_EQ(model.CheckChanged(installed, false), ui::CheckOutcome::Revert);
  // True does not mean that the entry is gone: the checks below find the package and the policy
  // file still in place.
  EXPECT_TRUE(model.DeleteRow(installed));
  EXPECT_EQ(model.CheckChanged(forced, false), ui::CheckOutcome::Revert);
  EXPECT_TRUE(model.DeleteRow(forced));
  const std::string policyFile = std::string(kFirefoxFolder) + "\\distribution\\policies.json";
  // Each of the four calls above gives exactly one message, in call order. An installed add-on is
  // named by its caption, a forced one by the file that holds the policy.
  EXPECT_EQ(prompts.Texts(fake::ScriptedPrompts::Kind::Inform),
            (std::vector<std::string>{"remove Firefox: uBlock Origin in the browser",
                                      "remove Firefox: uBlock Origin in the browser", "change " + policyFile,
                                      "change " + policyFile}));
  EXPECT_EQ(pc.files.writeWholeCalls, before) << "nothing written";
  EXPECT_TRUE(pc.files.FileExists(policyFile));
  EXPECT_TRUE(pc.files.FileExists(std::string(kFirefoxProfile) + "\\extensions\\uBlock0@raymondhill.net.xpi"));

  // The guard cannot undo them either.
  for (const TAutostartEntry* e : GroupOf(model.Entries(), group::BrowserExtensions)) {
    if (!IsListedOnlyExtension(*e)) continue;
    const DeleteContext context{platform, model.Paths(), language, prompts};
    // Calls the operation directly, past the model, so the refusal has to come from DeleteEntry
    // itself and not only from the page.
    EXPECT_EQ(DeleteEntry(context, *e, true), DeleteResult::Refused);
    EXPECT_FALSE(CanRestoreEntry(platform, "C:\\Program Files\\Kelvane\\", *e, nullptr));
  }
}

TEST_F(BrowserExtensions, AnUpdatedExtensionIsTheSameEntryChanged) {
  // Taken before the files change; the entries are copied out of both tables and compared at the
  // end.
  AutostartTable before = Scan();
  const std::string folder = std::string(kChromeDefault) + "\\Extensions\\" + kGrammarly;
  std::string manifest;
  pc.files.ReadWhole(folder + "\\14.1.0_0\\manifest.json", manifest);
  // The name stays the same, so the caption does too and `find` can pick the entry out of both
  // scans.
  pc.files.AddFile(folder + "\\14.2.0_0\\manifest.json", R"({"name": "Grammarly", "version": "14.2.0"})");
  const std::string secure = std::string(kChromeDefault) + "\\Secure Preferences";
  std::string settings;
  pc.files.ReadWhole(secure, settings);
  // This path decides which version folder counts, as the old folder stays on disk beside the new
  // one. Both names are eight characters long. Should the fixture no longer contain the old one,
  // find() gives npos and replace() throws, so the test cannot pass without an update.
  settings.replace(settings.find("14.1.0_0"), 8, "14.2.0_0");
  pc.files.AddFile(secure, settings);
  AutostartTable after = Scan();
  // Returns a copy. If the entry is missing from both scans, both copies are zero entries with the
  // same file name, and the EXPECT_NE below fails.
  const auto find = [](const AutostartTable& table, uint8_t kind) {
    for (const TAutostartEntry& e : table) {
      if (e.Kind == kind && e.Group == group::BrowserExtensions && e.Caption.View() == "Chrome: Grammarly") return e;
    }
    return ZeroEntry();
  };
  // The policy entry is checked too: its registry value is unchanged, but the manifest it points
  // to moves with the update.
  for (const uint8_t kind : {uint8_t{kBrowserExtension}, uint8_t{kRegistryValue}}) {
    SCOPED_TRACE(int{kind});
    const TAutostartEntry old = find(before, kind);
    const TAutostartEntry updated = find(after, kind);
    EXPECT_NE(old.FileName.Str(), updated.FileName.Str());
    // The version folder is part of the file name, so the location must not depend on that name.
    // Otherwise an update would look like one entry gone and a new one added.
    EXPECT_TRUE(SameLocation(old, updated));
  }
}

// ---- shortcuts ----

TEST(Shortcuts, WhatALinkStartsDecidesWhetherItIsListed) {
  // Two rules are tested. A shell or script host is listed whatever its arguments, by its whole
  // file name and in any case: POWERSHELL.EXE counts, cmdkey.exe does not. Any other program is
  // listed only if its arguments name a full path outside its own folder, also when the path
  // follows an option, as in /load:\\server\share\x.dll.
  const struct {
    const char* target;
    const char* arguments;
    bool listed;
  } cases[] = {
      {"C:\\Windows\\System32\\cmd.exe", "", true},
      {"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\POWERSHELL.EXE", "-nop", true},
      {"C:\\Program Files\\PowerShell\\7\\pwsh.exe", "", true},
      {"C:\\Windows\\System32\\mshta.exe", "", true},
      {"C:\\Windows\\System32\\rundll32.exe", "shell32.dll,Control_RunDLL", true},
      {"C:\\Windows\\System32\\cmdkey.exe", "", false},          // not a shell
      {"C:\\Windows\\System32\\cmd.txt", "", false},             // not a program
      {"C:\\Program Files\\App\\app.exe", "", false},
      {"C:\\Program Files\\App\\app.exe", "--profile-directory=Default", false},
      {"C:\\Program Files\\App\\app.exe", "\"C:\\Program Files\\App\\data\\start.cfg\"", false},  // below its folder
      {"C:\\Program Files\\Browser\\browser.exe", "C:\\Users\\u\\AppData\\Roaming\\x.js", true},
      {"C:\\Program Files\\Browser\\browser.exe", "--load-extension=c:\\temp\\ext", true},
      {"C:\\Program Files\\Browser\\browser.exe", "/load:\\\\server\\share\\x.dll", true},
      {"C:\\Program Files\\App\\app.exe", "C:\\Program Files\\App\\..\\Evil\\x.dll", true},
      {"C:\\Program Files\\App\\app.exe", "\"C:\\Program Files\\Application\\x.dll\"", true},  // a longer name
      {"", "C:\\x.exe", true},
  };
  for (const auto& c : cases) {
    // The folder test needs resolved paths and whole names: App\..\Evil\x.dll begins with the
    // program's folder but ends up in C:\Program Files\Evil, and "Application" merely starts with
    // the same letters as "App". With an empty target there is no folder to be inside, so a path
    // in the arguments is enough.
    EXPECT_EQ(places::IsSuspiciousShortcut(c.target, c.arguments), c.listed) << c.target << " " << c.arguments;
  }
}

TEST(Shortcuts, ListsTheLinksOfEveryFolderThatStartSomethingElse) {
  fake::FakePlatform pc;
  SetUserFolders(pc);
  pc.system.environment["public"] = "C:\\Users\\Public";
  constexpr char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  // The folders come from different sources: both desktops from expandable values, the common
  // Start Menu from the plain Shell Folders key. The user's own Start Menu and the taskbar pins
  // have no value here and must be found below the roaming folder.
  pc.registry.SetExpandString(HKCU, kUserShellFolders, "Desktop", "%USERPROFILE%\\Desktop");
  pc.registry.SetExpandString(HKLM, kUserShellFolders, "Common Desktop", "%PUBLIC%\\Desktop");
  pc.registry.SetString(HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                        "Common Start Menu", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu");
  // The only target that exists as a file. The other links are listed all the same, so a missing
  // program does not hide a shortcut.
  pc.files.AddFile("C:\\WINDOWS\\system32\\cmd.exe", "the shell");
  const std::string startMenu = std::string(kRoaming) + "\\Microsoft\\Windows\\Start Menu";
  const std::string pins = std::string(kRoaming) + "\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar";
  // A readable link needs both the file and its target in the fake shell. The arguments are kept
  // under the lower-case path, so the key must go through Lower. Broken.lnk below has only the
  // file and so cannot be resolved.
  const auto link = [&](const std::string& path, const char* target, const char* arguments) {
    pc.files.AddFile(path, "link");
    pc.shell.AddLink(path, target);
    pc.shell.linkArguments[fake::Lower(path)] = arguments;
  };
  link("C:\\Users\\u\\Desktop\\Browser.lnk", "C:\\WINDOWS\\system32\\cmd.exe", "/c start evil.js");
  link("C:\\Users\\u\\Desktop\\Editor.lnk", "C:\\Program Files\\Editor\\editor.exe", "");
  pc.files.AddFile("C:\\Users\\u\\Desktop\\Broken.lnk", "not a link");  // cannot be read: left out
  pc.files.AddFile("C:\\Users\\u\\Desktop\\notes.txt", "not a link");
  link(pins + "\\Browser.lnk", "C:\\Program Files\\Browser\\browser.exe", "C:\\Users\\u\\AppData\\x.js");
  // Lies two folders down, so the scan has to go into subfolders. The target is expected in the
  // list as the link stores it, with %windir% not expanded, yet mshta.exe must still be
  // recognised.
  link(startMenu + "\\Programs\\Tools\\Deep.lnk", "%windir%\\system32\\mshta.exe", "http://x");
  link(startMenu + "\\Programs\\Startup\\Own.lnk", "C:\\WINDOWS\\system32\\cmd.exe", "");  // a startup folder
  link("C:\\Users\\Public\\Desktop\\Shared.lnk", "C:\\WINDOWS\\system32\\wscript.exe", "C:\\p\\a.vbs");
  // Its folder is scanned, but an ordinary program without arguments gives no reason to list it.
  link("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\App.lnk", "C:\\Program Files\\App\\app.exe", "");

  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  std::vector<std::string> listed;
  for (const TAutostartEntry* e : GroupOf(table, group::Shortcuts)) {
    EXPECT_EQ(e->Kind, kFile);
    // The entry's file is the link itself; the target stands in Detail and the arguments in Value.
    listed.push_back(e->FileName.Str() + " -> " + e->Detail.Str() + " " + e->Value.Str());
  }
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "C:\\Users\\u\\Desktop\\Browser.lnk -> C:\\WINDOWS\\system32\\cmd.exe /c start evil.js",
                        pins + "\\Browser.lnk -> C:\\Program Files\\Browser\\browser.exe C:\\Users\\u\\AppData\\x.js",
                        startMenu + "\\Programs\\Tools\\Deep.lnk -> %windir%\\system32\\mshta.exe http://x",
                        "C:\\Users\\Public\\Desktop\\Shared.lnk -> C:\\WINDOWS\\system32\\wscript.exe C:\\p\\a.vbs",
                    }));
  ASSERT_FALSE(listed.empty());
  // Links are stored with the content "link", so this checksum can only come from cmd.exe. A
  // change to the program thus shows even when the shortcut stays the same.
  EXPECT_EQ(GroupOf(table, group::Shortcuts)[0]->Checksum, Crc("the shell")) << "the program it starts";
}

}  // namespace
}  // namespace kv
