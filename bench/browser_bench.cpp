// The scan on a realistic user profile: Chrome, Edge and Firefox with 20
// extensions each, in the in-memory file system, against the guard's 50 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "core/scanner.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Applies to each Chromium browser; AddFirefox lists ten more than this, and those have no file on
// disk.
constexpr int kExtensions = 20;
constexpr char kLocal[] = "C:\\Users\\u\\AppData\\Local";
constexpr char kRoaming[] = "C:\\Users\\u\\AppData\\Roaming";

// Builds a 32-letter id whose first letter tells the browsers apart and whose last two write n in
// base 16 with a for 0 and p for 15. Id(1, 19) starts with b, ends in bd (19 = 1 * 16 + 3) and has
// a in between. Ids stay distinct and within a to p for n below 256.
std::string Id(int browser, int n) {
  std::string id(32, 'a');
  id[0] = static_cast<char>('a' + browser);
  id[30] = static_cast<char>('a' + n / 16);
  id[31] = static_cast<char>('a' + n % 16);
  return id;
}

// About what Chrome keeps per extension: permissions, hosts, state.
std::string Setting(const std::string& id) {
  std::string hosts;
  for (int i = 0; i < 40; ++i) hosts += "\"https://*.site" + std::to_string(i) + ".example/*\",";
  // Drops the comma after the last host, which JSON does not allow.
  hosts.pop_back();
  return "\"" + id + "\": {\"location\": 1, \"path\": \"" + id + "\\\\1.2.3_0\", \"from_webstore\": true, " +
         "\"active_permissions\": {\"api\": [\"storage\", \"tabs\", \"webRequest\"], \"explicit_host\": [" + hosts +
         "]}, \"granted_permissions\": {\"api\": [\"storage\", \"tabs\"], \"explicit_host\": [" + hosts + "]}, " +
         "\"install_time\": \"13300000000000000\", \"state\": 1, \"was_installed_by_default\": false}";
}

// Returns one JSON member of at least the given size, overshooting by less than one inner pair.
// The final comma is overwritten by the closing brace, so bytes must be more than 10, the length
// of the opening text; otherwise no pair is added and the opening brace itself is lost.
std::string Filler(size_t bytes) {
  std::string text = "\"other\": {";
  for (int i = 0; text.size() < bytes; ++i) text += "\"k" + std::to_string(i) + "\": \"" + std::string(40, 'v') + "\",";
  text.back() = '}';
  return text;
}

// Gives one browser a Default profile whose three parts must agree: the ids in the settings, the
// folders under Extensions and the version folder named in each path. The extension settings go
// into Secure Preferences, while Preferences holds only bulk.
void AddChromium(kv::fake::FakePlatform& pc, int browser, const std::string& userData) {
  const std::string profile = userData + "\\Default";
  std::string settings;
  for (int n = 0; n < kExtensions; ++n) {
    const std::string id = Id(browser, n);
    settings += (n ? "," : "") + Setting(id);
    const std::string folder = profile + "\\Extensions\\" + id + "\\1.2.3_0";
    // Half name themselves through their default locale.
    const bool localized = n % 2 == 0;
    pc.files.AddFile(folder + "\\manifest.json",
                     "{\"manifest_version\": 3, \"name\": \"" + std::string(localized ? "__MSG_appName__" : "Tool") +
                         "\", \"default_locale\": \"en\", \"version\": \"1.2.3\", \"description\": \"" +
                         std::string(1500, 'd') + "\"}");
    if (localized) {
      // The key appName and the folder en have to match the manifest's __MSG_appName__ and
      // default_locale, or the name could not be resolved.
      pc.files.AddFile(folder + "\\_locales\\en\\messages.json",
                       "{\"appName\": {\"message\": \"Tool " + std::to_string(n) + "\"}, " + Filler(4000) + "}");
    }
  }
  pc.files.AddFile(profile + "\\Secure Preferences",
                   "{\"extensions\": {\"settings\": {" + settings + "}}, \"protection\": {" + Filler(20000) + "}}");
  pc.files.AddFile(profile + "\\Preferences", "{" + Filler(400000) + "}");
}

// Lists 30 add-ons: 0 to 19 are in the profile, each with a 200,000-byte package, and 20 to 29 are
// marked built-in and get no package.
void AddFirefox(kv::fake::FakePlatform& pc) {
  const std::string profile = std::string(kRoaming) + "\\Mozilla\\Firefox\\Profiles\\abc.default-release";
  std::string addons;
  for (int n = 0; n < kExtensions + 10; ++n) {
    const std::string id = "addon" + std::to_string(n) + "@example.org";
    addons += std::string(n ? "," : "") + "{\"id\": \"" + id + "\", \"version\": \"2.0\", \"type\": \"extension\", " +
              "\"location\": \"" + (n < kExtensions ? "app-profile" : "app-builtin") + "\", \"active\": true, " +
              "\"defaultLocale\": {\"name\": \"Add-on " + std::to_string(n) + "\", \"description\": \"" +
              std::string(600, 'd') + "\"}, \"userPermissions\": {\"permissions\": [\"tabs\"], \"origins\": [\"" +
              std::string(800, 'o') + "\"]}, \"path\": null}";
    if (n < kExtensions) pc.files.AddFile(profile + "\\extensions\\" + id + ".xpi", std::string(200000, 'x'));
  }
  pc.files.AddFile(profile + "\\extensions.json", "{\"schemaVersion\": 36, \"addons\": [" + addons + "]}");
}

void BM_ScanBrowserProfiles(benchmark::State& state) {
  kv::fake::FakePlatform pc;
  // These two folders must be the same roots the profiles are built under below.
  pc.system.environment["localappdata"] = kLocal;
  pc.system.environment["appdata"] = kRoaming;
  AddChromium(pc, 0, std::string(kLocal) + "\\Google\\Chrome\\User Data");
  AddChromium(pc, 1, std::string(kLocal) + "\\Microsoft\\Edge\\User Data");
  AddFirefox(pc);
  const kv::Platform platform = pc.platform();
  kv::AutostartPaths paths;
  kv::AutostartTable table;
  // Only the scan is timed, as the machine is built before the loop. The table is reused from one
  // pass to the next, so the counter below shows the size after the last scan.
  for (auto _ : state) {
    kv::ScanAutostart(platform, paths, table, nullptr);
    benchmark::DoNotOptimize(table.data());
  }
  state.counters["entries"] = static_cast<double>(table.size());
}

}  // namespace

BENCHMARK(BM_ScanBrowserProfiles)->Unit(benchmark::kMillisecond);
