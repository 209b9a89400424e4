// The guard's costs: one timer tick on a realistic machine, and the snapshot
// comparison at the table's full size. In-memory platform; CPU time.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/surveillance.h"
#include "core/ui/guard_model.h"
#include "core/ui/guard_services.h"
#include "core/ui/prompts.h"
#include "tests/fakes/fake_platform.h"

namespace {

class QuietPrompts : public kv::ui::IPrompts {
 public:
  bool Confirm(const std::string&) override { return true; }
  bool WarnOkCancel(const std::string&) override { return true; }
  void Inform(const std::string&) override {}
  void Error(const std::string&) override { ++errors; }
  int errors = 0;
};

// Both surveillances on; an alert would stop the benchmark.
class QuietView : public kv::ui::IGuardView {
 public:
  bool SurvAutostartOn() override { return true; }
  bool SurvProcessesOn() override { return true; }
  void SetTimer(bool) override {}
  void ShowAutostartAlert(kv::ui::AseAlertModel&) override { ++alerts; }
  void ShowProcessAlert(kv::ui::ProcAlertModel&) override { ++alerts; }
  bool Ending() override { return alerts > 0; }
  int alerts = 0;
};

// About 300 entries: Run keys of both roots, open commands, ini lines, and
// 20 start-up links whose targets hold 200 MB together; 120 processes, 20 of
// them watched.
void BuildMachine(kv::fake::FakePlatform& pc) {
  using kv::RootKey;
  const std::string base = "Software\\Microsoft\\Windows\\CurrentVersion\\";
  const char* const runKeys[] = {"Run", "RunOnce", "RunServices"};
  for (int i = 0; i < 270; ++i) {
    const auto root = i % 2 ? RootKey::CurrentUser : RootKey::LocalMachine;
    pc.registry.SetString(root, base + runKeys[i % 3], "Program " + std::to_string(i),
                          "\"C:\\Program Files\\Vendor " + std::to_string(i) + "\\program.exe\" /background");
  }
  pc.registry.SetString(RootKey::CurrentUser, base + "Explorer\\Shell Folders", "Startup", "C:\\Startup");
  pc.files.AddFolder("C:\\WINDOWS\\system32");
  pc.files.AddFile("C:\\WINDOWS\\win.ini", "[windows]\r\nload=\r\nrun=\r\n");
  pc.files.AddFile("C:\\WINDOWS\\system.ini", "[boot]\r\nshell=explorer.exe\r\n");
  const std::string content(10 * 1000 * 1000, 'x');
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    pc.files.AddFile("C:\\Startup\\tool" + n + ".lnk", "link");
    pc.files.AddFile("C:\\Tools\\tool" + n + ".exe", content);
    pc.shell.AddLink("C:\\Startup\\tool" + n + ".lnk", "C:\\Tools\\tool" + n + ".exe");
  }
  std::string watched;
  for (uint32_t pid = 1; pid <= 120; ++pid) {
    const std::string path = "C:\\PROGRAM FILES\\APP" + std::to_string(pid) + "\\APP.EXE";
    pc.processes.AddProcess(pid * 4, "app.exe", path);
    if (pid % 6 == 0) watched += "c:\\program files\\app" + std::to_string(pid) + "\\app.exe\r\n";
  }
  pc.files.AddFolder("C:\\Program Files\\Kelvane");
  pc.files.AddFile("C:\\Program Files\\Kelvane\\procsurv.dat", watched);
  pc.system.moduleFileName = "C:\\Program Files\\Kelvane\\kvguard.exe";
}

// What a Windows 10 or 11 machine adds in the later places: 100 task programs
// drawn from 30 program files of 0.5 MB each, 280 services (186 of them
// automatic) of which 20 lie outside the Windows folder, each of the 260 svchost
// services with its DLL of 0.3 MB in System32, 180 drivers of 0.1 MB in
// System32\drivers (150 of them boot, system or automatic), the Winlogon values,
// 40 debugger option keys (two with a debugger), a policy Run value and two
// Task Manager switches.
void AddLaterPlaces(kv::fake::FakePlatform& pc) {
  using kv::RootKey;
  const std::string program(500 * 1000, 'p');
  for (int i = 0; i < 30; ++i) pc.files.AddFile("C:\\Program Files\\Task" + std::to_string(i) + "\\t.exe", program);
  for (int i = 0; i < 100; ++i) {
    pc.tasks.Add("\\Vendor\\Task " + std::to_string(i), i % 7 != 0,
                 {{"\"C:\\Program Files\\Task" + std::to_string(i % 30) + "\\t.exe\"", "/run " + std::to_string(i)}});
  }
  const std::string dll(300 * 1000, 'd');
  for (int i = 0; i < 280; ++i) {
    const std::string n = std::to_string(i);
    const bool outside = i % 14 == 0;
    pc.services.Add("svc" + n, "Service " + n,
                    outside ? "\"C:\\Program Files\\Svc" + n + "\\s.exe\" -k"
                            : "C:\\WINDOWS\\system32\\svchost.exe -k group" + std::to_string(i % 20),
                    i % 3 == 0 ? kv::service_start::Manual : kv::service_start::Automatic);
    if (outside) continue;
    pc.registry.SetExpandString(RootKey::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\svc" + n + "\\Parameters",
                                "ServiceDll", "%SystemRoot%\\System32\\svc" + n + ".dll");
    pc.files.AddFile("C:\\WINDOWS\\System32\\svc" + n + ".dll", dll);
  }
  const std::string driver(100 * 1000, 'k');
  for (int i = 0; i < 180; ++i) {
    const std::string n = std::to_string(i);
    pc.services.Add("drv" + n, "Driver " + n, "\\SystemRoot\\System32\\drivers\\drv" + n + ".sys",
                    i < 150 ? static_cast<uint32_t>(i % 3) : kv::service_start::Manual, true);
    pc.files.AddFile("C:\\WINDOWS\\System32\\drivers\\drv" + n + ".sys", driver);
  }
  const std::string winlogon = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
  pc.registry.SetString(RootKey::LocalMachine, winlogon, "Shell", "explorer.exe");
  pc.registry.SetString(RootKey::LocalMachine, winlogon, "Userinit", "C:\\WINDOWS\\system32\\userinit.exe,");
  const std::string ifeo = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\";
  for (int i = 0; i < 40; ++i) {
    pc.registry.SetString(RootKey::LocalMachine, ifeo + "prog" + std::to_string(i) + ".exe",
                          i % 20 == 0 ? "Debugger" : "MitigationOptions", "C:\\dbg.exe");
  }
  pc.registry.SetString(RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run",
                        "Policy", "C:\\policy.exe");
  const std::string approved = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
  pc.registry.SetBinary(RootKey::CurrentUser, approved, "Program 1", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  pc.registry.SetBinary(RootKey::CurrentUser, approved, "Program 3", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// everyFile: each tick takes every checksum again, as the guard did before it
// kept them across rounds by file identity; otherwise a backstop round five
// seconds after the last.
void GuardTick(benchmark::State& state, bool laterPlaces, bool everyFile = false) {
  kv::fake::FakePlatform pc;
  BuildMachine(pc);
  if (laterPlaces) AddLaterPlaces(pc);
  std::vector<std::string> lines(185, "text");
  const kv::LanguageStrings language(lines);
  kv::ui::GuardServices services(pc.platform(), "C:\\Program Files\\Kelvane\\", language);
  QuietPrompts prompts;
  services.SetPrompts(&prompts);
  kv::ui::GuardModel model(pc.platform(), services, language, pc.system.moduleFileName);
  std::string error;
  model.StartSurveillance(language, error);
  QuietView view;
  uint64_t now = 0;
  for (auto _ : state) {
    now += everyFile ? kv::ChecksumCache::kMaxAgeMs : kv::ui::kSurvTimerMs;
    model.BeginRound(now);
    model.Tick(view, prompts);
  }
  if (view.alerts != 0 || prompts.errors != 0) state.SkipWithError("the tick was not quiet");
  std::string snapshot;
  pc.files.ReadWhole(model.SnapshotPath(), snapshot);
  state.counters["entries"] = static_cast<double>(snapshot.size() / kv::kRecordSize);
}

void BM_GuardTick(benchmark::State& state) { GuardTick(state, false); }
void BM_GuardTickWithLaterPlaces(benchmark::State& state) { GuardTick(state, true); }
void BM_GuardTickEveryChecksum(benchmark::State& state) { GuardTick(state, false, true); }

std::vector<kv::TAutostartEntry> RandomEntries(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<kv::TAutostartEntry> list;
  list.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    kv::TAutostartEntry e = kv::ZeroEntry();
    e.Kind = kv::kRegistryValue;
    e.RootOrSection.Assign("2147483649");
    e.KeyPath.Assign("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    e.ValueName.Assign("Program " + std::to_string(i));
    e.Value.Assign("\"C:\\Program Files\\Vendor " + std::to_string(random()) + "\\program.exe\" /background");
    list.push_back(e);
  }
  return list;
}

// 65,536 entries on each side, a hundred of them changed.
void BM_CompareSnapshot65536(benchmark::State& state) {
  const std::vector<kv::TAutostartEntry> snapshot = RandomEntries(kv::kMaxEntries, 1);
  std::vector<kv::TAutostartEntry> scan = snapshot;
  for (size_t i = 0; i < scan.size(); i += scan.size() / 100) scan[i].Checksum = 1;
  size_t differences = 0;
  for (auto _ : state) {
    const kv::AlertEntries alert = kv::CompareWithSnapshot(scan, snapshot);
    differences = alert.added.size() + alert.vanished.size();
    benchmark::DoNotOptimize(differences);
  }
  state.counters["differences"] = static_cast<double>(differences);
}

// The same, with the scan in reverse order: every entry goes through the hashed set.
void BM_CompareSnapshot65536Reordered(benchmark::State& state) {
  const std::vector<kv::TAutostartEntry> snapshot = RandomEntries(kv::kMaxEntries, 1);
  std::vector<kv::TAutostartEntry> scan(snapshot.rbegin(), snapshot.rend());
  for (size_t i = 0; i < scan.size(); i += scan.size() / 100) scan[i].Checksum = 1;
  size_t differences = 0;
  for (auto _ : state) {
    const kv::AlertEntries alert = kv::CompareWithSnapshot(scan, snapshot);
    differences = alert.added.size() + alert.vanished.size();
    benchmark::DoNotOptimize(differences);
  }
  state.counters["differences"] = static_cast<double>(differences);
}

}  // namespace

BENCHMARK(BM_CompareSnapshot65536Reordered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuardTick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuardTickEveryChecksum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuardTickWithLaterPlaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareSnapshot65536)->Unit(benchmark::kMillisecond);
