/*
 * Turns two kinds of findings into entries of the scan: browser extensions and suspicious
 * shortcuts. For extensions, the browser profiles are first read into one list; the policy places
 * are then reported with names and files looked up in that list, and the list itself is reported
 * last. For shortcuts, the shell's folders are resolved, the startup folders are set aside, and
 * one ShortcutWalk visits the rest, so its record of visited folders holds across all the starting
 * points. Each finding takes the same path: fill the entry that scan.Entry() gives, then call
 * scan.Add(). A file, key or folder that cannot be read is passed over, and the remaining places
 * are still scanned.
 */
#include "core/places/user_file_places.h"

#include <array>
#include <set>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/paths.h"
#include "core/places/browser_profiles.h"
#include "core/places/places.h"
#include "core/places/scan.h"
#include "core/scanner.h"
#include "core/text.h"

namespace kv::places {

namespace {

// ---- reading the browsers' files ----

// The whole file when it is no larger than the profile file limit; a huge file
// is not read at all, so a planted one cannot hold the scan.
bool ReadProfileFile(IFileSystem& files, const std::string& path, std::string& text) {
  // The size is checked twice: here, to spare opening a file that is too large, and again while
  // reading, because the identity may be unavailable or the file may grow in between.
  FileIdentity identity;
  const bool sized = files.Identity(path, identity);
  if (sized && identity.size > browser::kMaxProfileFileSize) return false;
  auto stream = files.OpenRead(path);
  if (!stream) return false;
  std::string data;
  // The size has passed the limit check above, so this reservation is bounded by the limit as
  // well.
  if (sized) data.reserve(static_cast<size_t>(identity.size));
  char buffer[64 * 1024];
  size_t got = 0;
  // A successful read of zero bytes marks the end of the file. A failed read gives up the whole
  // file, so the parsers do not see half of one.
  do {
    if (!stream->Read(buffer, sizeof buffer, got)) return false;
    data.append(buffer, got);
    // Tested after each block, so data exceeds the limit by at most one buffer before the read is
    // given up. A file of exactly the limit is still accepted.
    if (data.size() > browser::kMaxProfileFileSize) return false;
  } while (got != 0);
  // The caller's text is assigned here and nowhere earlier, so it keeps its old value on each
  // false return.
  text = std::move(data);
  return true;
}

// True for "C:\x" and for "\\server\x". False for "C:x", which depends on the drive's current
// folder, and for "\x", which lacks the drive.
bool IsAbsolutePath(std::string_view path) {
  return (path.size() >= 3 && path[1] == ':' && IsPathSeparator(path[2])) ||
         (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]));
}

// One extension found in a profile of the user.
struct InstalledExtension {
  // Compared exactly by FindInstalled, so it has to come from the browser table or kFirefox, the
  // same constants the policy lookups pass.
  std::string browser;
  std::string profile;  // the profile's folder
  std::string id;
  std::string name;
  std::string version;
  // Stays empty for a Chromium extension whose settings give no path; no checksum is then taken
  // for it.
  std::string file;     // what the browser loads: the manifest, or Firefox's package
};

// The first match wins: an extension present in two profiles of a browser is described by the
// profile read first. The result points into the vector, so the vector must not be changed while
// the pointer is in use.
const InstalledExtension* FindInstalled(const std::vector<InstalledExtension>& installed, std::string_view browser,
                                        std::string_view id) {
  for (const InstalledExtension& extension : installed) {
    if (extension.browser == browser && EqualsNoCaseAscii(extension.id, id)) return &extension;
  }
  return nullptr;
}

// One row is all a browser of this family needs: the profile search and the policy scan both loop
// over the table.
struct ChromiumBrowser {
  std::string_view name;
  std::string_view userData;   // below %LOCALAPPDATA%
  std::string_view policyKey;  // ExtensionInstallForcelist, machine and user
};

constexpr std::array<ChromiumBrowser, 2> kChromiumBrowsers = {{
    {"Chrome", "%LOCALAPPDATA%\\Google\\Chrome\\User Data",
     "Software\\Policies\\Google\\Chrome\\ExtensionInstallForcelist"},
    {"Edge", "%LOCALAPPDATA%\\Microsoft\\Edge\\User Data",
     "Software\\Policies\\Microsoft\\Edge\\ExtensionInstallForcelist"},
}};

// AddForcelist compares against this name to decide how a policy value is to be read, so Firefox's
// key must be passed together with this constant.
constexpr std::string_view kFirefox = "Firefox";
constexpr std::string_view kFirefoxPolicyKey = "Software\\Policies\\Mozilla\\Firefox\\Extensions\\Install";

// Name and version from the extension's own manifest, its name looked up in
// its default locale when the manifest only names a message.
void ReadManifest(IFileSystem& files, const std::string& folder, InstalledExtension& extension) {
  // The extension arrives with the name and version from the browser's settings, and they stay
  // unless the manifest gives something better. Both extension.file and its folder must be set
  // before the call.
  std::string text;
  browser::ExtensionManifest manifest;
  if (!ReadProfileFile(files, extension.file, text) || !browser::ParseExtensionManifest(text, manifest)) return;
  if (!manifest.version.empty()) extension.version = manifest.version;
  // An empty key means that the manifest's name is plain text and can be used as it stands.
  // Otherwise the name is a placeholder, which is not copied; the name from the settings stays if
  // the lookup below fails.
  const std::string key = browser::MessageKey(manifest.name);
  if (key.empty()) {
    if (!manifest.name.empty()) extension.name = manifest.name;
    return;
  }
  std::string messages;
  std::string localized;
  // The locale becomes part of a path, so one holding a separator or a dot counts as missing.
  // "en_US" leads to _locales\en_US\messages.json, while "..\x" leads to no lookup at all.
  const std::string locale = manifest.defaultLocale.find_first_of("\\/.") == std::string::npos
                                 ? manifest.defaultLocale
                                 : std::string();
  if (!locale.empty() && ReadProfileFile(files, JoinPath(folder, "_locales\\" + locale + "\\messages.json"), messages) &&
      browser::LocalizedMessage(messages, key, localized) && !localized.empty()) {
    extension.name = localized;
  }
}

void ReadChromiumProfile(IFileSystem& files, std::string_view browserName, const std::string& profile,
                         std::vector<InstalledExtension>& installed) {
  std::vector<browser::ChromeExtension> settings;
  bool any = false;
  for (std::string_view name : {"Secure Preferences", "Preferences"}) {
    std::string text;
    // The operator |= does not short-circuit, so the second file is parsed even when the first one
    // already gave settings.
    if (ReadProfileFile(files, JoinPath(profile, name), text)) any |= browser::ParseChromeSettings(text, settings);
  }
  // The caller passes each subfolder of the browser's data folder; those that are no profiles drop
  // out here.
  if (!any) return;
  std::set<std::string> seen;
  for (const browser::ChromeExtension& setting : settings) {
    // Tested before the id is recorded, so a built-in setting does not hide a later one with the
    // same id.
    if (browser::IsBuiltInChromeLocation(setting.location)) continue;
    // The two settings files can both name an extension; the first setting of an id is kept. Ids
    // are lowered because FindInstalled ignores their case too.
    if (!seen.insert(AsciiLower(setting.id)).second) continue;
    InstalledExtension extension{std::string(browserName), profile, setting.id, setting.name, setting.version, {}};
    std::string folder;
    if (!setting.path.empty()) {
      // A relative path such as "abcd\1.0_0" is taken below the profile's Extensions folder; an
      // absolute one is used unchanged.
      folder = IsAbsolutePath(setting.path) ? setting.path : JoinPath(profile, "Extensions\\" + setting.path);
      extension.file = JoinPath(folder, "manifest.json");
      ReadManifest(files, folder, extension);
    }
    if (extension.name.empty()) extension.name = extension.id;
    installed.push_back(std::move(extension));
  }
}

// A missing folder gives an empty list, so a browser that is not installed needs no special case
// in the callers.
std::vector<FolderItem> Subfolders(IFileSystem& files, const std::string& folder) {
  std::vector<FolderItem> items;
  if (!files.FolderExists(folder)) return items;
  files.ListFolder(folder, items);  // a listing cut short still gives what it found
  std::erase_if(items, [](const FolderItem& item) { return (item.attributes & attr::Directory) == 0; });
  return items;
}

void ReadFirefoxProfile(IFileSystem& files, const std::string& profile, std::vector<InstalledExtension>& installed) {
  std::string text;
  std::vector<browser::FirefoxAddon> addons;
  if (!ReadProfileFile(files, JoinPath(profile, "extensions.json"), text) ||
      !browser::ParseFirefoxAddons(text, addons)) {
    return;
  }
  for (const browser::FirefoxAddon& addon : addons) {
    // Add-ons of another type, such as themes, are left out along with the built-in ones.
    if (addon.type != "extension" || browser::IsBuiltInFirefoxLocation(addon.location)) continue;
    InstalledExtension extension{std::string(kFirefox), profile, addon.id, addon.name, addon.version, addon.path};
    if (extension.file.empty()) extension.file = JoinPath(profile, "extensions\\" + addon.id + ".xpi");
    // An unpacked extension is loaded from its manifest.
    if (files.FolderExists(extension.file)) extension.file = JoinPath(extension.file, "manifest.json");
    if (extension.name.empty()) extension.name = extension.id;
    installed.push_back(std::move(extension));
  }
}

// Builds the whole list before anything looks into it, as FindInstalled hands out pointers to its
// elements.
std::vector<InstalledExtension> InstalledExtensions(const Platform& platform) {
  std::vector<InstalledExtension> installed;
  IFileSystem& files = platform.files;
  for (const ChromiumBrowser& browserPlace : kChromiumBrowsers) {
    const std::string userData = platform.system.ExpandEnvironment(browserPlace.userData);
    for (const FolderItem& item : Subfolders(files, userData)) {
      ReadChromiumProfile(files, browserPlace.name, JoinPath(userData, item.name), installed);
    }
  }
  const std::string profiles = platform.system.ExpandEnvironment("%APPDATA%\\Mozilla\\Firefox\\Profiles");
  for (const FolderItem& item : Subfolders(files, profiles)) {
    ReadFirefoxProfile(files, JoinPath(profiles, item.name), installed);
  }
  return installed;
}

// Firefox's program folders: where App Paths says it is (machine, 32-bit view,
// user) and the standard ones, which are the machine's.
std::vector<std::string> FirefoxFolders(const Platform& platform, bool machinePlaces) {
  // Collects candidates from the registry first and the standard folders after, then drops those
  // that do not exist. machinePlaces governs the standard folders; the App Paths keys are read
  // either way.
  static constexpr std::string_view kAppPath = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\firefox.exe";
  std::vector<std::string> folders;
  // Trailing separators and case are ignored, so "C:\Firefox\" and "c:\firefox" count as one
  // folder. Otherwise its distribution entries would be reported twice.
  const auto addFolder = [&folders](std::string_view folder) {
    const std::string_view trimmed = WithoutTrailingSeparators(folder);
    if (trimmed.empty()) return;
    for (const std::string& known : folders) {
      if (EqualsNoCaseAnsi(known, trimmed)) return;
    }
    folders.emplace_back(trimmed);
  };
  const struct {
    RootKey root;
    std::string path;
  } appPaths[] = {{RootKey::LocalMachine, std::string(kAppPath)},
                  {RootKey::LocalMachine, Wow64Twin(kAppPath)},
                  {RootKey::CurrentUser, std::string(kAppPath)}};
  for (const auto& appPath : appPaths) {
    auto key = platform.registry.Open(appPath.root, appPath.path, RegAccess::ReadOnly);
    RegValue program;
    // The key's default value is the path of the program, possibly quoted, so the quotes go before
    // the folder is taken. addFolder stores its own copy, since its argument may refer to a
    // temporary that ends with this statement.
    if (key && key->ReadValue("", program)) addFolder(FolderOf(Unquoted(platform.system.ExpandEnvironment(program.text))));
  }
  for (std::string_view standard : {"%ProgramFiles%\\Mozilla Firefox", "%ProgramFiles(x86)%\\Mozilla Firefox"}) {
    if (!machinePlaces) break;
    const std::string folder = platform.system.ExpandEnvironment(standard);
    // A '%' still in the text means that a variable was not expanded, as with ProgramFiles(x86) on
    // a 32-bit Windows; such a path is no folder to look in.
    if (folder.find('%') == std::string::npos) addFolder(folder);
  }
  std::erase_if(folders, [&platform](const std::string& folder) { return !platform.files.FolderExists(folder); });
  return folders;
}

// Each value of the key becomes an entry, whether or not the extension is found in a profile.
void AddForcelist(Scan& scan, const std::vector<InstalledExtension>& installed, RootKey root,
                  std::string_view keyPath, std::string_view browserName) {
  auto key = scan.Machine().registry.Open(root, keyPath, RegAccess::ReadOnly);
  std::vector<NamedRegValue> values;
  if (!key || !key->Values(values)) return;
  const std::string rootText = RootKeyText(static_cast<uint32_t>(root));
  for (const auto& [name, value] : values) {
    // "id;update address" for Chrome and Edge; an address or a file for Firefox.
    const std::string_view data = value.text;
    // "abcd;address" gives "abcd"; without a semicolon the whole text is the id. For Firefox the
    // id stays empty, which skips the lookup and lets the caption show the value itself.
    const std::string_view id = browserName == kFirefox ? std::string_view() : data.substr(0, data.find(';'));
    const InstalledExtension* extension = id.empty() ? nullptr : FindInstalled(installed, browserName, id);
    std::string file;
    if (extension) {
      file = extension->file;
    } else if (browserName == kFirefox && IsAbsolutePath(data)) {
      // A web address fails the path test and leaves the file empty, so no checksum is attempted
      // for it.
      file = std::string(data);
    }
    TAutostartEntry& e = scan.Entry();
    e.Kind = kRegistryValue;
    e.FileName.Assign(file);
    e.RootOrSection.Assign(rootText);
    e.KeyPath.Assign(keyPath);
    e.ValueName.Assign(name);
    e.Value.Assign(value.text);
    e.Caption.Assign(std::string(browserName) + ": " + (extension ? extension->name : std::string(id.empty() ? data : id)));
    e.Detail.Assign(value.text);
    e.Group = group::BrowserExtensions;
    if (!file.empty()) e.Checksum = scan.ChecksumOnce(file);
    scan.Add();
  }
}

// Reports two independent sources below Firefox's program folder: the policy file and the
// packages. A missing or unreadable policy file does not keep the packages from being listed.
void AddFirefoxDistribution(Scan& scan, const std::vector<InstalledExtension>& installed, const std::string& folder) {
  IFileSystem& files = scan.Machine().files;
  const std::string distribution = JoinPath(folder, "distribution");
  const std::string policyFile = JoinPath(distribution, "policies.json");
  std::string text;
  std::vector<browser::PolicyExtension> forced;
  if (ReadProfileFile(files, policyFile, text) && browser::ParseFirefoxPolicies(text, forced)) {
    // Each extension forced by this policy file has the file itself as its FileName, so one
    // checksum serves them all.
    const uint32_t checksum = scan.ChecksumOnce(policyFile);
    for (const browser::PolicyExtension& extension : forced) {
      const InstalledExtension* known =
          extension.id.empty() ? nullptr : FindInstalled(installed, kFirefox, extension.id);
      // A policy may name an extension by its source alone; the source then stands in for the id,
      // as the value name and as the caption when no installed extension is known.
      const std::string& what = extension.id.empty() ? extension.source : extension.id;
      TAutostartEntry& e = scan.Entry();
      e.Kind = kPolicyFileExtension;
      e.FileName.Assign(policyFile);
      e.RootOrSection.Assign(kFirefox);
      e.KeyPath.Assign(distribution);
      e.ValueName.Assign(what);
      e.Value.Assign(extension.source);
      e.Caption.Assign(std::string(kFirefox) + ": " + (known ? known->name : what));
      e.Detail.Assign(extension.source.empty() ? extension.id : extension.source);
      e.Group = group::BrowserExtensions;
      e.Checksum = checksum;
      scan.Add();
    }
  }
  // Packages in distribution\extensions go into every new profile.
  const std::string packages = JoinPath(distribution, "extensions");
  std::vector<FolderItem> items;
  if (!files.FolderExists(packages)) return;
  files.ListFolder(packages, items);
  for (const FolderItem& item : items) {
    // Subfolders are not entered, but a file is reported whatever its ending.
    if ((item.attributes & attr::Directory) != 0) continue;
    const std::string path = JoinPath(packages, item.name);
    TAutostartEntry& e = scan.Entry();
    e.Kind = kFile;
    e.FileName.Assign(path);
    e.Caption.Assign(std::string(kFirefox) + ": " + item.name);
    e.Detail.Assign(path);
    e.Group = group::BrowserExtensions;
    e.Checksum = scan.ChecksumOnce(path);
    scan.Add();
  }
}

// An extension that a policy also forces gets this entry in addition to the policy's own. The
// detail reads like "abcd 1.2 (Default)", with just the last part of the profile's path, while
// KeyPath holds all of it.
void AddInstalled(Scan& scan, const InstalledExtension& extension) {
  TAutostartEntry& e = scan.Entry();
  e.Kind = kBrowserExtension;
  e.FileName.Assign(extension.file);
  e.RootOrSection.Assign(extension.browser);
  e.KeyPath.Assign(extension.profile);
  e.ValueName.Assign(extension.id);
  e.Value.Assign(extension.version);
  e.Caption.Assign(extension.browser + ": " + extension.name);
  e.Detail.Assign(extension.id + " " + extension.version + " (" + std::string(FileNameOf(extension.profile)) + ")");
  e.Group = group::BrowserExtensions;
  if (!extension.file.empty()) e.Checksum = scan.ChecksumOnce(extension.file);
  scan.Add();
}

// ---- shortcuts ----

constexpr std::string_view kUserShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr std::string_view kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A folder of the shell for the link walk: its User Shell Folders value
// expanded (an empty value counts as none), else for the machine its Shell
// Folders value, else `fallback` expanded. Unlike ShellFolder
// (core/shell_folders.h), the user's Shell Folders is not read.
std::string LinkWalkFolder(const Platform& platform, RootKey root, std::string_view name, std::string_view fallback) {
  // The result is empty when no value is found and no fallback was given. The callers take that as
  // no such folder: the walk returns at once, and the set of skipped folders leaves it out.
  RegValue value;
  auto key = platform.registry.Open(root, kUserShellFolders, RegAccess::ReadOnly);
  if (key && key->ReadValue(name, value) && !value.text.empty()) return platform.system.ExpandEnvironment(value.text);
  if (root == RootKey::LocalMachine) {
    auto known = platform.registry.Open(root, kShellFolders, RegAccess::ReadOnly);
    // Shell Folders holds paths that are already expanded, so the text is returned as it is.
    if (known && known->ReadValue(name, value) && !value.text.empty()) return value.text;
  }
  return fallback.empty() ? std::string() : platform.system.ExpandEnvironment(fallback);
}

std::string FolderKey(std::string_view folder) { return AsciiLower(WithoutTrailingSeparators(folder)); }

// Visits folders depth first and reports the suspicious links in them. Use one object for all
// starting folders, since overlapping ones are kept from being reported twice by the visited set
// it holds.
class ShortcutWalk {
 public:
  ShortcutWalk(Scan& scan, std::set<std::string> skipped) : scan_(scan), skipped_(std::move(skipped)) {}

  void Folder(const std::string& folder, int depth) {
    // The key is recorded on first arrival, so a folder reached again, below another starting
    // folder for example, ends here. A skipped folder is not listed, and so nothing below it is
    // reached through it.
    if (folder.empty() || !visited_.insert(FolderKey(folder)).second || skipped_.contains(FolderKey(folder))) return;
    IFileSystem& files = scan_.Machine().files;
    std::vector<FolderItem> items;
    if (!files.FolderExists(folder)) return;
    files.ListFolder(folder, items);
    for (const FolderItem& item : items) {
      const std::string path = JoinPath(folder, item.name);
      if ((item.attributes & attr::Directory) != 0) {
        if (depth < kMaxDepth) Folder(path, depth + 1);
      } else if (HasLinkExtension(item.name)) {
        Link(path, item.name);
      }
    }
  }

 private:
  // Starting folders have depth 0, so links are read down to eight levels below them. The limit
  // also ends a loop made by a junction, where each round yields a longer path that the visited
  // set does not recognize.
  static constexpr int kMaxDepth = 8;

  void Link(const std::string& path, std::string_view name) {
    const Platform& platform = scan_.Machine();
    std::string target;
    std::string arguments;
    // A link that cannot be read says nothing about what it starts.
    if (!platform.shell.ReadShortcut(path, target, arguments)) return;
    // Expanded for the test alone, because "%TEMP%\x.dll" would not show as an absolute path. The
    // entry below keeps the texts as the link stores them.
    if (!IsSuspiciousShortcut(platform.system.ExpandEnvironment(target), platform.system.ExpandEnvironment(arguments))) return;
    TAutostartEntry& e = scan_.Entry();
    e.Kind = kFile;
    e.FileName.Assign(path);
    e.Value.Assign(arguments);
    e.Caption.Assign(name);
    // The target alone, as for a link in a startup folder: it is what Undo checks a link copy against.
    e.Detail.Assign(target);
    e.Group = group::Shortcuts;
    // The checksum is that of the program the link starts, although FileName is the link.
    e.Checksum = scan_.ChecksumOnce(scan_.ProgramFile(target));
    scan_.Add();
  }

  Scan& scan_;
  // Holds keys made by FolderKey, not plain paths; a path put in as it stands might not match.
  std::set<std::string> skipped_;
  std::set<std::string> visited_;
};

}  // namespace

// Judges by file name alone, wherever the program lies: "C:\Windows\System32\CMD.exe" is reduced
// to "CMD" and matches. A bare "powershell" matches too, while "cmd.bat" does not, its ending
// being neither .exe nor .com.
bool IsScriptHost(std::string_view program) {
  static constexpr std::string_view kHosts[] = {"cmd", "powershell", "pwsh", "wscript", "cscript",
                                                "mshta", "rundll32", "regsvr32"};
  const std::string unquoted = Unquoted(program);
  // This is a view into the unquoted text, which therefore has to be a named variable that
  // outlives the loop below.
  std::string_view name = FileNameOf(unquoted);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view extension = name.substr(dot);
    if (!EqualsNoCaseAscii(extension, ".exe") && !EqualsNoCaseAscii(extension, ".com")) return false;
    name = name.substr(0, dot);
  }
  for (std::string_view host : kHosts) {
    if (EqualsNoCaseAscii(name, host)) return true;
  }
  return false;
}

// Two things make a link suspicious: a target that is a script host, or an argument naming an
// absolute path outside the target's own folder. Arguments with relative paths do not count.
bool IsSuspiciousShortcut(std::string_view target, std::string_view arguments) {
  if (IsScriptHost(target)) return true;
  // Empty when the target has no folder part; any absolute path in the arguments then counts as
  // outside.
  const std::string_view home = WithoutTrailingSeparators(FolderOf(target));
  for (const std::string& token : ArgumentTokens(arguments)) {
    // A path may follow a switch ("/load:C:\x.dll", "--file=\\server\x").
    size_t start = std::string::npos;
    // Stops at the first drive or share path in the token. In "/load:C:\x.dll" that is position 6:
    // the "d:" before it is followed by "C", not by a separator.
    for (size_t at = 0; at + 1 < token.size() && start == std::string::npos; ++at) {
      const char c = token[at];
      const bool drive = at + 2 < token.size() && token[at + 1] == ':' && IsPathSeparator(token[at + 2]) &&
                         ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
      const bool share = c == '\\' && token[at + 1] == '\\';
      if (drive || share) start = at;
    }
    if (start == std::string::npos) continue;
    const std::string_view path = std::string_view(token).substr(start);
    // Inside means in the target's folder or below it; ".." could lead anywhere.
    const std::string_view folder = WithoutTrailingSeparators(FolderOf(path));
    // The character after the common beginning must be a separator. With home "C:\App", the folder
    // "C:\App\lib" is inside, but "C:\Apps" is not, although it begins with the same text.
    const bool inside = !home.empty() && path.find("..") == std::string_view::npos && folder.size() >= home.size() &&
                        EqualsNoCaseAnsi(folder.substr(0, home.size()), home) &&
                        (folder.size() == home.size() || IsPathSeparator(folder[home.size()]));
    if (!inside) return true;
  }
  return false;
}

void ScanBrowserExtensions(Scan& scan) {
  const Platform& platform = scan.Machine();
  const std::vector<InstalledExtension> installed = InstalledExtensions(platform);
  // Forced by policy: machine first, then the user's.
  for (const RootKey root : {RootKey::LocalMachine, RootKey::CurrentUser}) {
    for (const ChromiumBrowser& browserPlace : kChromiumBrowsers) {
      AddForcelist(scan, installed, root, browserPlace.policyKey, browserPlace.name);
    }
    AddForcelist(scan, installed, root, kFirefoxPolicyKey, kFirefox);
  }
  for (const std::string& folder : FirefoxFolders(platform, scan.MachinePlaces())) {
    AddFirefoxDistribution(scan, installed, folder);
  }
  // Last, so that the policy entries come before the plain list of what is installed.
  for (const InstalledExtension& extension : installed) AddInstalled(scan, extension);
}

void ScanShortcuts(Scan& scan) {
  const Platform& platform = scan.Machine();
  const std::string userStartMenu =
      LinkWalkFolder(platform, RootKey::CurrentUser, "Start Menu", "%APPDATA%\\Microsoft\\Windows\\Start Menu");
  // There is no fallback here, so this may be empty; joining the startup subfolder to it would
  // then give a wrong path, hence the test in the list below.
  const std::string commonStartMenu = LinkWalkFolder(platform, RootKey::LocalMachine, "Common Start Menu", {});
  // The startup folders are a place of their own (group 5).
  std::set<std::string> skipped;
  // Both the registry's startup folders and the usual ones below the Start menus are set aside, as
  // the two differ when a startup folder has been moved.
  for (const std::string& startup :
       {LinkWalkFolder(platform, RootKey::CurrentUser, "Startup", {}),
        LinkWalkFolder(platform, RootKey::LocalMachine, "Common Startup", {}),
        JoinPath(userStartMenu, "Programs\\Startup"), commonStartMenu.empty() ? std::string()
                                                                               : JoinPath(commonStartMenu, "Programs\\Startup")}) {
    if (!startup.empty()) skipped.insert(FolderKey(startup));
  }
  // The set is moved into the walk, so it has to be complete by now.
  ShortcutWalk walk(scan, std::move(skipped));
  walk.Folder(LinkWalkFolder(platform, RootKey::CurrentUser, "Desktop", "%USERPROFILE%\\Desktop"), 0);
  // Quick Launch holds the taskbar's and the Start menu's pins below it.
  walk.Folder(platform.system.ExpandEnvironment("%APPDATA%\\Microsoft\\Internet Explorer\\Quick Launch"), 0);
  // The walk descends from here into the Start menu's subfolders and leaves out the startup folder
  // on its way, by the set built above.
  walk.Folder(userStartMenu, 0);
  walk.Folder(LinkWalkFolder(platform, RootKey::LocalMachine, "Common Desktop", {}), 0);
  walk.Folder(commonStartMenu, 0);
}

}  // namespace kv::places
