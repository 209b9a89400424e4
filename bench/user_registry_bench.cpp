// The user-side registry places on a realistic profile: 2,000 COM classes of
// the user (a tenth of them also the machine's), a thousand classes of the
// machine, Explorer's load points with their handlers, Office add-ins.
// In-memory platform; CPU time of a whole scan.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/entry.h"
#include "core/scanner.h"
#include "tests/fakes/fake_platform.h"

namespace {

using kv::RootKey;

std::string Clsid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-0000-4000-8000-%012X}", n, n);
  return text;
}

void BuildProfile(kv::fake::FakePlatform& pc, int userClasses) {
  pc.files.AddFolder("C:\\WINDOWS\\system32");
  pc.system.environment["appdata"] = "C:\\Users\\ann\\AppData\\Roaming";
  pc.system.environment["userprofile"] = "C:\\Users\\ann";
  const std::string dll(200 * 1000, 'd');
  for (int i = 0; i < 40; ++i) pc.files.AddFile("C:\\Program Files\\Vendor\\v" + std::to_string(i) + ".dll", dll);
  // The machine's classes, each with a server and a ProgID as Windows registers them.
  for (int i = 0; i < 1000; ++i) {
    const std::string key = "Software\\Classes\\CLSID\\" + Clsid(i);
    pc.registry.SetString(RootKey::LocalMachine, key, "", "Class " + std::to_string(i));
    pc.registry.SetExpandString(RootKey::LocalMachine, key + "\\InprocServer32", "",
                                "%SystemRoot%\\system32\\lib" + std::to_string(i % 50) + ".dll");
    pc.registry.SetString(RootKey::LocalMachine, key + "\\InprocServer32", "ThreadingModel", "Apartment");
  }
  // The user's classes: per-user installs register many; the first 200 share the machine's CLSIDs.
  for (int i = 0; i < userClasses; ++i) {
    const int n = i < 200 ? i * 5 : 100000 + i;
    const std::string key = "Software\\Classes\\CLSID\\" + Clsid(n);
    pc.registry.SetString(RootKey::CurrentUser, key, "", "User class " + std::to_string(i));
    pc.registry.SetString(RootKey::CurrentUser, key + "\\InprocServer32", "",
                          "C:\\Program Files\\Vendor\\v" + std::to_string(i % 40) + ".dll");
    pc.registry.SetString(RootKey::CurrentUser, key + "\\ProgID", "", "Vendor.Class." + std::to_string(i));
    if (i % 100 == 0) pc.registry.SetString(RootKey::CurrentUser, key + "\\TreatAs", "", Clsid(i + 1));
  }
  // Explorer's load points: what a Windows machine with a few tools holds.
  const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
  for (int i = 0; i < 10; ++i) {
    pc.registry.SetString(RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\ShellServiceObjectDelayLoad",
                          "Object " + std::to_string(i), Clsid(i * 7));
    pc.registry.SetString(RootKey::LocalMachine, explorer + "ShellIconOverlayIdentifiers\\ Overlay" + std::to_string(i),
                          "", Clsid(i * 11));
    pc.registry.AddKey(RootKey::LocalMachine, explorer + "Browser Helper Objects\\" + Clsid(i * 13));
  }
  for (const char* type : {"*", "AllFilesystemObjects", "Directory", "Folder"}) {
    for (int i = 0; i < 15; ++i) {
      const std::string handlers = std::string("Software\\Classes\\") + type + "\\shellex\\";
      pc.registry.SetString(RootKey::LocalMachine, handlers + "ContextMenuHandlers\\Handler" + std::to_string(i), "",
                            Clsid(i * 17));
      pc.registry.AddKey(RootKey::LocalMachine, handlers + "PropertySheetHandlers\\" + Clsid(i * 19));
    }
  }
  for (int i = 0; i < 20; ++i) {
    const std::string addin = "Software\\Microsoft\\Office\\" + std::string(i % 2 ? "Excel" : "Word") + "\\Addins\\Vendor.Addin" +
                              std::to_string(i);
    pc.registry.SetDword(RootKey::CurrentUser, addin, "LoadBehavior", 3);
    pc.registry.SetString(RootKey::CurrentUser, addin, "FriendlyName", "Add-in " + std::to_string(i));
  }
}

void BM_ScanUserProfile2000Classes(benchmark::State& state) {
  kv::fake::FakePlatform pc;
  BuildProfile(pc, static_cast<int>(state.range(0)));
  kv::AutostartPaths paths;
  kv::AutostartTable table;
  for (auto _ : state) {
    kv::ScanAutostart(pc.platform(), paths, table, nullptr);
    benchmark::DoNotOptimize(table.data());
  }
  state.counters["entries"] = static_cast<double>(table.size());
}

}  // namespace

BENCHMARK(BM_ScanUserProfile2000Classes)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);
