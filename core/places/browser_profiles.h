// Readers of the browsers' own files: what a Chrome or Edge profile, a Firefox
// profile and Firefox's policy file say about extensions. Portable and free of
// any file access: the scanner reads the files (at most kMaxProfileFileSize
// bytes) and hands their text here. Texts come back in the ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::browser {

// Larger files are not read: a real Preferences file stays far below it.
constexpr uint64_t kMaxProfileFileSize = 16u * 1024u * 1024u;
// Deeper nesting is refused before parsing: no browser writes it.
constexpr int kMaxJsonDepth = 128;

// One extension of a Chrome or Edge profile, from `extensions.settings` of
// Preferences or Secure Preferences.
struct ChromeExtension {
  std::string id;
  std::string path;     // below the profile's Extensions folder ("id\version"), or absolute when unpacked
  int location = 0;     // Chrome's install location number
  std::string name;     // from a manifest kept in the settings, when there is one
  std::string version;
};

// Whether Chrome installed the extension itself (component extensions, part of the browser).
bool IsBuiltInChromeLocation(int location);

// Appends the extensions of a Preferences text. False when it is no JSON object
// (or nests too deep); `extensions` is then untouched.
bool ParseChromeSettings(std::string_view json, std::vector<ChromeExtension>& extensions);

struct ExtensionManifest {
  std::string name;
  std::string version;
  std::string defaultLocale;
};

// An extension's manifest.json. False when it is no JSON object.
bool ParseExtensionManifest(std::string_view json, ExtensionManifest& manifest);

// The key of a localised name ("__MSG_appName__" gives "appName"); empty when the name is plain.
std::string MessageKey(std::string_view name);

// The text of `key` in a _locales\<locale>\messages.json text; keys compare
// without regard to ASCII case, as Chrome compares them. False when not there.
bool LocalizedMessage(std::string_view messagesJson, std::string_view key, std::string& text);

// One add-on of a Firefox profile's extensions.json.
struct FirefoxAddon {
  std::string id;
  std::string name;
  std::string version;
  std::string path;      // the .xpi file or the folder it was unpacked to
  std::string location;  // "app-profile", "app-system-defaults", ...
  std::string type;      // "extension", "theme", "locale", "dictionary"
  bool active = false;
};

// Whether Firefox brings the add-on itself (its built-in and system add-ons).
bool IsBuiltInFirefoxLocation(std::string_view location);

// Appends the add-ons of an extensions.json text. False when it is no JSON
// object; `addons` is then untouched.
bool ParseFirefoxAddons(std::string_view json, std::vector<FirefoxAddon>& addons);

// An extension that Firefox's policies.json installs: its id, and where it
// comes from (an address or a file) when the policy says.
struct PolicyExtension {
  std::string id;
  std::string source;
};

// Appends the extensions `policies.Extensions.Install` and the force- or
// normal-installed ones of `policies.ExtensionSettings` name. False when it is
// no JSON object; `extensions` is then untouched.
bool ParseFirefoxPolicies(std::string_view json, std::vector<PolicyExtension>& extensions);

// UTF-8 as ANSI text: ASCII and Latin-1 letters as the code page holds them, any other character '?'.
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace kv::browser
