// The browsers' profile files (Preferences, manifest.json, messages.json,
// extensions.json, policies.json), read from any profile of the user.
#include "core/places/browser_profiles.h"
#include "core/places/user_file_places.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kv::fuzz::AsText(data, size);
  namespace browser = kv::browser;
  // A failed read leaves what was there.
  std::vector<browser::ChromeExtension> chrome(1);
  if (!browser::ParseChromeSettings(text, chrome)) KV_FUZZ_CHECK(chrome.size() == 1);
  for (const browser::ChromeExtension& extension : chrome) KV_FUZZ_CHECK(extension.location >= 0);
  std::vector<browser::FirefoxAddon> addons(1);
  if (!browser::ParseFirefoxAddons(text, addons)) KV_FUZZ_CHECK(addons.size() == 1);
  for (size_t i = 1; i < addons.size(); ++i) KV_FUZZ_CHECK(!addons[i].id.empty());
  std::vector<browser::PolicyExtension> policies(1);
  if (!browser::ParseFirefoxPolicies(text, policies)) KV_FUZZ_CHECK(policies.size() == 1);
  browser::ExtensionManifest manifest{"kept", {}, {}};
  if (!browser::ParseExtensionManifest(text, manifest)) KV_FUZZ_CHECK(manifest.name == "kept");
  std::string message;
  browser::LocalizedMessage(text, browser::MessageKey(manifest.name), message);
  // One ANSI byte per character: never longer than the UTF-8 it came from.
  KV_FUZZ_CHECK(browser::Utf8ToAnsi(text).size() <= text.size());
  // The link rule takes a target and its arguments.
  const std::vector<std::string_view> link = kv::fuzz::Parts(text, 2);
  kv::places::IsSuspiciousShortcut(link[0], link[1]);
  return 0;
}
