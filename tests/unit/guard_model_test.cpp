/*
 * Runs the guard's surveillance against a fake machine: a snapshot of the autostart entries is
 * taken, something on the machine is changed, and Tick compares again and raises an alert whose
 * Accept or Undo is then verified. GuardRig joins the parts: FakeServices records calls and hands
 * most of them to the real GuardServices, ScriptedView answers each alert with the next queued
 * action, and ScriptedPrompts collects the messages. Start has to come before the change, since a
 * change shows only against an existing snapshot. A queue that is not empty after Tick means an
 * expected alert did not come.
 */
#include "core/ui/guard_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/places/task_cache.h"
#include "core/scanner.h"
#include "core/text.h"
#include "core/ui/guard_services.h"
#include "core/ui/prompts.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/shipped_language.h"

namespace kv::ui {
namespace {

// ASCII letters fold: enough to stand in for the system's comparison here.
int CompareAsciiNoCase(std::string_view a, std::string_view b) { return AsciiLower(a).compare(AsciiLower(b)); }

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;
constexpr char kRun[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Has to lie in kApp: the model is built from this path, while the tests look for the snapshot,
// the watch list and the backup copies under kApp.
constexpr char kProgram[] = "C:\\Program Files\\Kelvane\\kvguard.exe";
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";

// The real entry operations on the fake machine, each call recorded by the
// entry's ValueName; the process names are scripted.
class FakeServices : public IGuardServices {
 public:
  // The real services get the private prompts_, so whatever they say there stays out of
  // GuardRig::prompts, the log the tests assert on.
  FakeServices(fake::FakePlatform& pc, const LanguageStrings& language) : real_(pc.platform(), kApp, language) {
    real_.SetPrompts(&prompts_);
  }
  bool ReadProcesses(std::vector<ProcessRecord>& records) override {
    if (processesFail) return false;
    records = fake::RecordsNamed(processes);
    return true;
  }
  bool DeleteEntrySilent(const TAutostartEntry& e) override {
    // Recorded before the real call, so deleted also lists attempts that failed. An empty list
    // therefore proves that no deletion was even tried.
    deleted.push_back(e.ValueName.Str());
    return real_.DeleteEntrySilent(e);
  }
  bool CanRestoreEntry(const TAutostartEntry& e, const ExactValue* exact) override {
    return real_.CanRestoreEntry(e, exact);
  }
  bool RestoreEntry(const TAutostartEntry& e, const ExactValue* exact) override {
    restored.push_back(e.ValueName.Str());
    // With restoreFails set the short circuit skips the real restore: the attempt is in the list,
    // but the machine stays as it was.
    return !restoreFails && real_.RestoreEntry(e, exact);
  }
  bool RemoveTaskProgram(const TAutostartEntry& e) override {
    programsRemoved.push_back(e.KeyPath.Str() + " " + e.ValueName.Str());
    return real_.RemoveTaskProgram(e);
  }
  void BackupStartupFiles() override { ++backups; }
  void KeepAcceptedCopy(const TAutostartEntry& e) override { real_.KeepAcceptedCopy(e); }
  void DropAcceptedCopiesExcept(const std::vector<TAutostartEntry>& snapshot) override {
    real_.DropAcceptedCopiesExcept(snapshot);
  }

  std::vector<std::string> processes;
  bool processesFail = false;
  bool restoreFails = false;
  std::vector<std::string> deleted, restored, programsRemoved;
  int backups = 0;

 private:
  // Declared before real_, so it is destroyed after the services that were given its address.
  fake::ScriptedPrompts prompts_;
  GuardServices real_;
};

// The windows of the guard, scripted: each alert runs the next action.
class ScriptedView : public IGuardView {
 public:
  bool SurvAutostartOn() override { return autostart; }
  bool SurvProcessesOn() override { return processes; }
  // Keeps each switch in order. A finished round leaves {false, true}: off while the checks and
  // their alerts run, on again at the end.
  void SetTimer(bool on) override { timer.push_back(on); }
  void ShowAutostartAlert(AseAlertModel& alert) override {
    if (onAutostart.empty()) {
      ending = true;  // the round would come back to the same alert forever
      FAIL() << "unexpected autostart alert";
    }
    // Copied, not referenced: the erase destroys the queued function, and the copy has to live on
    // while it runs. Taking it out first also leaves the queue holding just the alerts still
    // expected.
    auto action = onAutostart.front();
    onAutostart.erase(onAutostart.begin());
    action(alert);
  }
  void ShowProcessAlert(ProcAlertModel& alert) override {
    if (onProcess.empty()) {
      ending = true;
      FAIL() << "unexpected process alert";
    }
    auto action = onProcess.front();
    onProcess.erase(onProcess.begin());
    action(alert);
  }
  bool Ending() override { return ending; }

  bool autostart = true;
  bool processes = false;
  // While this is false, Tick compares again after an alert closes and shows the next one if a
  // difference is left. An action sets it to stop the round after its own alert; the test has to
  // reset it before the next Tick.
  bool ending = false;
  std::vector<bool> timer;
  std::vector<std::function<void(AseAlertModel&)>> onAutostart;
  std::vector<std::function<void(ProcAlertModel&)>> onProcess;
};

// Lines the tests name by number read "line N"; the guard's messages
// (kLineGuardFileNotCreated and after) as shipped in English, so an assertion
// reads the text the user sees.
LanguageStrings Language() {
  std::vector<std::string> lines(170);
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = "line " + std::to_string(i);
  const std::vector<std::string> english = test::ShippedEnglishKv6();
  lines.resize(english.size());
  for (size_t i = kLineGuardFileNotCreated; i < english.size(); ++i) lines[i] = english[i];
  return LanguageStrings(lines);
}

std::vector<std::string> Captions(const std::vector<AseAlertModel::Row>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.caption);
  return out;
}

// A guard on a fake machine with two Run values.
struct GuardRig {
  GuardRig() {
    pc.system.moduleFileName = kProgram;
    pc.files.AddFolder("C:\\Program Files\\Kelvane");
    pc.files.AddFolder("C:\\WINDOWS\\system32");
    pc.registry.SetString(HKCU, kRun, "Tool", "c:\\tool.exe");
    pc.registry.SetString(HKLM, kRun, "Other", "c:\\other.exe");
    // The guard and Explorer are the running programs. Explorer later serves as the watched file
    // that is present and so raises no process alert.
    services.processes = {"C:\\PROGRAM FILES\\KELVANE\\KVGUARD.EXE", "C:\\WINDOWS\\EXPLORER.EXE"};
  }
  // The guard after its start: a snapshot of the machine as it is now.
  void Start() {
    model.ReadSettings();
    std::string error;
    // An ASSERT leaves only this function, not the test that called it. Callers wrap Start in
    // ASSERT_NO_FATAL_FAILURE, or they would run on without a snapshot.
    ASSERT_TRUE(model.StartSurveillance(language, error)) << error;
    ASSERT_NE(pc.files.Find(model.SnapshotPath()), nullptr);
  }
  // Needs an existing snapshot file, since Find's pointer is used unchecked. The text is returned
  // by value, so a test can hold it and compare it with a later state.
  std::string Snapshot() { return pc.files.Find(model.SnapshotPath())->content; }
  bool Accept(AseAlertModel& alert) {
    // The error text is dropped here; a test that checks the wording calls alert.Accept itself.
    std::string error;
    return alert.Accept(services, pc.files, language, model.SnapshotPath(), error);
  }
  // One round whose alert is undone; Undo's answer (false also without an alert).
  bool UndoAlert() {
    bool undone = false;
    view.onAutostart.push_back([&](AseAlertModel& alert) {
      undone = alert.Undo(services, language, prompts);
      // Ends the round after this one alert. A failed undo leaves the difference in place, and the
      // next comparison would raise an alert for which no action is queued.
      view.ending = true;
    });
    model.Tick(view, prompts);
    view.ending = false;
    EXPECT_TRUE(view.onAutostart.empty()) << "no alert";
    return undone;
  }

  // Order matters: services takes pc and language, and model takes pc's platform, services and
  // language. The entries are filled in by the constructor body, after model exists, so a test can
  // still add to the machine until it calls Start.
  fake::FakePlatform pc;
  LanguageStrings language = Language();
  FakeServices services{pc, language};
  GuardModel model{pc.platform(), services, language, kProgram};
  ScriptedView view;
  fake::ScriptedPrompts prompts;
};

// One rig per test. The case tables further down are plain TESTs that build a GuardRig for each
// case instead, so nothing one case leaves behind reaches the next.
class GuardModelTest : public ::testing::Test, protected GuardRig {};

TEST_F(GuardModelTest, SettingsAtStartShowTheStateAndKeepTheSnapshot) {
  pc.registry.SetString(HKLM, kRun, kRunValueName, kProgram);
  // Seven, not one, and still expected to read as on: the switch is not compared with 1.
  pc.registry.SetDword(HKLM, kSettingsKey, kSurvAutostartValue, 7);
  pc.registry.SetString(HKLM, kSettingsKey, kSurvProcessesValue, "1");  // not a number: off
  // Filler of exactly one record. The start does not look for sense in it: a whole record is
  // enough for the file to be kept, while the 100 bytes of the next test are replaced.
  pc.files.AddFile(std::string(kApp) + "asesurv.dat", std::string(kRecordSize, 'x'));
  const GuardSettings s = model.ReadSettings();
  EXPECT_TRUE(s.startWithWindows);
  EXPECT_TRUE(s.survAutostart);
  EXPECT_FALSE(s.survProcesses);
  std::string error;
  EXPECT_TRUE(model.StartSurveillance(language, error));
  EXPECT_EQ(Snapshot(), std::string(kRecordSize, 'x')) << "the start deletes and retakes nothing";
  EXPECT_EQ(services.backups, 1);

  // Another folder's guard, other case: not ours. No settings key: created, both off.
  pc.registry.SetString(HKLM, kRun, kRunValueName, "C:\\PROGRAM FILES\\KELVANE\\KVGUARD.EXE");
  pc.registry.FindKey(HKLM, "\\Software\\Kelvane")->subkeys.clear();
  const GuardSettings other = model.ReadSettings();
  // The Run value names the same file in upper case and still does not count. This comparison goes
  // by exact text, unlike the one for process rows, which match the guard's folder in upper case.
  EXPECT_FALSE(other.startWithWindows);
  EXPECT_FALSE(other.survAutostart);
  EXPECT_NE(pc.registry.FindKey(HKLM, kSettingsKey), nullptr);
}

TEST_F(GuardModelTest, SnapshotWithoutAWholeRecordIsRetakenAtStart) {
  pc.files.AddFile(std::string(kApp) + "asesurv.dat", std::string(100, 'x'));
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Snapshot().size() % kRecordSize, 0u);
  // The remainder alone would also pass for an empty file, as 0 % kRecordSize is 0, hence the
  // lower bound.
  EXPECT_GE(Snapshot().size(), kRecordSize);
}

TEST_F(GuardModelTest, StartWithWindowsWritesTheRunValueAndDropsTheSnapshot) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The result is the state the box should show, not success: true after ticking, false after a
  // successful untick. When the registry refuses, it is the old state, so a failed tick gives
  // false and a failed untick gives true.
  EXPECT_TRUE(model.SetStartWithWindows(true, prompts));
  ASSERT_NE(pc.registry.FindValue(HKLM, kRun, kRunValueName), nullptr);
  EXPECT_EQ(pc.registry.FindValue(HKLM, kRun, kRunValueName)->text, kProgram);
  // The guard's own Run value is an autostart entry too. Against the old snapshot it would show as
  // a difference at the next round; with the snapshot gone, that round takes a new one without an
  // alert.
  EXPECT_EQ(pc.files.Find(model.SnapshotPath()), nullptr);
  EXPECT_FALSE(model.SetStartWithWindows(false, prompts));
  EXPECT_EQ(pc.registry.FindValue(HKLM, kRun, kRunValueName), nullptr);
  EXPECT_TRUE(prompts.shown.empty());
}

// A registry that refuses every key opened for writing, as without rights.
class ReadOnlyRegistry : public IRegistry {
 public:
  explicit ReadOnlyRegistry(IRegistry& inner) : inner_(inner) {}
  std::unique_ptr<IRegistryKey> Open(RootKey root, std::string_view path, RegAccess access) override {
    // A refused open is answered with nullptr. Reading still reaches the inner registry, so the
    // guard sees the machine as it is and only its writes fail.
    if (access != RegAccess::ReadOnly) return nullptr;
    return inner_.Open(root, path, access);
  }

 private:
  IRegistry& inner_;
};

TEST_F(GuardModelTest, RunValueThatCannotBeWrittenUnticksTheBoxAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ReadOnlyRegistry readOnly(pc.registry);
  // The same machine with only the registry exchanged. The braces fill by position, so the order
  // has to follow that of Platform.
  Platform limited{readOnly,    pc.profiles, pc.files,    pc.shell, pc.system,
                   pc.processes, pc.tasks,   pc.services, pc.exact, pc.ownPriority,
                   pc.wmi,       pc.bits,     pc.signatures};
  // Built with the same kProgram, so it works on the snapshot that the rig's own model wrote in
  // Start.
  GuardModel guard(limited, services, language, kProgram);
  EXPECT_FALSE(guard.SetStartWithWindows(true, prompts));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.Log()[0], "error: Failed to set data for 'Kelvane 6 Guard'");
  EXPECT_NE(pc.files.Find(model.SnapshotPath()), nullptr) << "nothing changed, nothing to forget";
  prompts.shown.clear();
  EXPECT_FALSE(guard.WriteSwitches(true, true, prompts));
  EXPECT_EQ(prompts.shown.size(), 2u) << "one error per switch";
}

// A failing switch is reported by its own name, the other one still written.
TEST_F(GuardModelTest, EachSwitchThatCannotBeWrittenShowsItsOwnError) {
  struct Case {
    // Written in lower case, because the check below folds each value name with fake::Lower before
    // comparing it with this one.
    const char* refused;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"surveillance processes", {"error: Failed to set data for 'Surveillance Processes'"}},
      {"surveillance autostart", {"error: Failed to set data for 'Surveillance Autostart'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    fake::FakeRegistry::Key& key = pc.registry.AddKey(HKLM, kSettingsKey);
    key.refusedDwords = {c.refused};
    prompts.shown.clear();
    // True only if both switches were written; one refusal makes the answer false although the
    // other value is stored.
    EXPECT_EQ(model.WriteSwitches(true, true, prompts), c.errors.empty());
    EXPECT_EQ(prompts.Log(), c.errors);
    for (const char* name : {kSurvAutostartValue, kSurvProcessesValue}) {
      const RegValue* value = pc.registry.FindValue(HKLM, kSettingsKey, name);
      EXPECT_EQ(value != nullptr, fake::Lower(name) != c.refused) << name;
    }
    // The key outlives the case. Without lifting the refusal and erasing both values, a switch
    // written in one case would pass for one written in the next.
    key.refusedDwords.clear();
    for (const char* name : {kSurvAutostartValue, kSurvProcessesValue}) key.Erase(name);
  }
}

// The window's start steps, recorded; LoadLanguage may fail.
struct RecordedStart : IGuardStartSteps {
  void ShowSettings(const GuardSettings&) override { steps.push_back("settings"); }
  // The comma operator records the step first and then returns languageExists.
  bool LanguageFileExists() override { return steps.push_back("exists?"), languageExists; }
  void ReportMissingLanguageFile() override { steps.push_back("missing"); }
  void LoadLanguage() override {
    steps.push_back("load");
    // The text has to come back through ShowError word for word, which shows that RunStart catches
    // the exception and passes on its message.
    if (languageUnreadable) throw std::runtime_error("Cannot open file \"kv6.lng\".");
  }
  void ApplyLanguage() override { steps.push_back("apply"); }
  void StartTimer() override { steps.push_back("timer"); }
  void ShowError(const std::string& text) override { steps.push_back("error: " + text); }
  bool languageExists = true;
  bool languageUnreadable = false;
  std::vector<std::string> steps;
};

TEST_F(GuardModelTest, StartRunsItsStepsAndShowsEachErrorOnce) {
  using Steps = std::vector<std::string>;
  RecordedStart start;
  EXPECT_EQ(model.RunStart(start, language), GuardStart::Running);
  // The first snapshot is not a step of the window, so it does not show in this list. Its place is
  // between "apply" and "timer", as the failing start further down reveals.
  EXPECT_EQ(start.steps, (Steps{"settings", "exists?", "load", "apply", "timer"}));
  EXPECT_NE(pc.files.Find(model.SnapshotPath()), nullptr) << "a first snapshot";
  EXPECT_EQ(pc.ownPriority.sets, std::vector<uint32_t>{priority::Idle});

  RecordedStart missing;
  missing.languageExists = false;
  EXPECT_EQ(model.RunStart(missing, language), GuardStart::MustEnd);
  // Nothing follows the report: no load, no timer, and no change of priority.
  EXPECT_EQ(missing.steps, (Steps{"settings", "exists?", "missing"}));

  RecordedStart unreadable;
  unreadable.languageUnreadable = true;
  EXPECT_EQ(model.RunStart(unreadable, language), GuardStart::MustEnd);
  EXPECT_EQ(unreadable.steps, (Steps{"settings", "exists?", "load", "error: Cannot open file \"kv6.lng\"."}));

  // The first snapshot cannot be written: said once, and the guard still watches.
  pc.files.Delete(model.SnapshotPath());
  // Matches asesurv.dat and asesurv.exact alike. It takes effect only because the snapshot was
  // deleted just before: a whole one would be kept and not written again.
  pc.files.failWrite = [](std::string_view path) { return path.find("asesurv") != std::string_view::npos; };
  RecordedStart noSnapshot;
  EXPECT_EQ(model.RunStart(noSnapshot, language), GuardStart::Running);
  // Entries 0 to 3 are settings, exists?, load and apply as before; the error of the snapshot is
  // entry 4 and the timer entry 5. The language is applied by then, so the message can be in the
  // user's language.
  ASSERT_EQ(noSnapshot.steps.size(), 6u);
  EXPECT_EQ(noSnapshot.steps[4].rfind("error: ", 0), 0u) << noSnapshot.steps[4];
  EXPECT_EQ(noSnapshot.steps[5], "timer");
  // Four starts so far, two of them Running: the two that had to end left the priority alone.
  EXPECT_EQ(pc.ownPriority.sets.size(), 2u) << "idle only when the guard runs";
}

TEST_F(GuardModelTest, StopAndSnapshotMessagesComeOnlyFromOurOwnPrograms) {
  struct Case {
    const char* process;
    bool stop;
    bool snapshot;
  };
  const Case cases[] = {
      {"C:\\PROGRAM FILES\\KELVANE\\KV6.EXE", true, true},
      {"C:\\OTHER\\KV6.EXE", false, false},
      {"kv6.exe", false, false},
      {"C:\\PROGRAM FILES\\KELVANE\\UPDATE.EXE", true, false},  // kv6 ends right after asking
      {"C:\\PROGRAM FILES\\KELVANE\\EVIL.EXE", false, false},
  };
  for (const Case& c : cases) {
    // The guard's own row is listed in each case and is not enough by itself.
    // AcceptsControlMessage gets just the message number, so it judges by which programs run,
    // matched by their full path in the guard's folder.
    services.processes = {"C:\\PROGRAM FILES\\KELVANE\\KVGUARD.EXE", c.process};
    EXPECT_EQ(model.AcceptsControlMessage(kMsgStopGuard), c.stop) << c.process;
    EXPECT_EQ(model.AcceptsControlMessage(kMsgEntriesEdited), c.snapshot) << c.process;
    EXPECT_TRUE(model.AcceptsControlMessage(kMsgDatabaseChanged)) << c.process;
  }
  services.processesFail = true;
  // An unreadable process list refuses the stop: without proof that one of the own programs runs,
  // the guard stays.
  EXPECT_FALSE(model.AcceptsControlMessage(kMsgStopGuard));
}

// The guard's messages are kv6.lng's lines: with the German file they are
// German, named files and values filled in.
TEST_F(GuardModelTest, TheMessagesComeFromTheLanguageFile) {
  // These lines are in single-byte text: \xfc below is ü and \xf6 is ö. The expected strings have
  // to use the same bytes, not UTF-8.
  const LanguageStrings german{test::ShippedLanguageLines("lang/kv6.lng")};
  ReadOnlyRegistry readOnly(pc.registry);
  Platform limited{readOnly,    pc.profiles, pc.files,    pc.shell, pc.system,
                   pc.processes, pc.tasks,   pc.services, pc.exact, pc.ownPriority,
                   pc.wmi,       pc.bits,     pc.signatures};
  GuardModel refused(limited, services, german, kProgram);
  EXPECT_FALSE(refused.SetStartWithWindows(true, prompts));
  // The value does not exist at this point, yet an error is expected: what fails is opening the
  // key for writing, before it matters whether there is anything to delete.
  EXPECT_TRUE(refused.SetStartWithWindows(false, prompts)) << "the box stays as it was";
  EXPECT_EQ(prompts.Log(), (std::vector<std::string>{
                               "error: Die Daten f\xfcr 'Kelvane 6 Guard' konnten nicht gesetzt werden.",
                               "error: Der Wert 'Kelvane 6 Guard' konnte nicht gel\xf6scht werden.",
                           }));
  prompts.shown.clear();

  GuardModel guard(pc.platform(), services, german, kProgram);
  const std::string snapshot = guard.SnapshotPath();
  pc.files.AddFile(snapshot, "");
  // Present but not readable is a different case from empty or missing. Those two are retaken
  // without a word, while this one has to be reported and left alone.
  pc.files.SetUnreadable(snapshot);
  guard.Tick(view, prompts);
  // The literal is split after \xf6 because a hex escape takes in the hex digits that follow, and
  // the next two letters are f. Unsplit, it would be read as \xf6ff.
  EXPECT_EQ(prompts.Log(),
            std::vector<std::string>{"error: Die Datei \"" + snapshot + "\" kann nicht ge\xf6""ffnet werden."});
  pc.files.SetUnreadable(snapshot, false);
  pc.files.failWrite = [&](std::string_view path) { return path == snapshot; };
  std::string error;
  EXPECT_FALSE(guard.TakeSnapshot(error));
  EXPECT_EQ(error, "Die Datei \"" + snapshot + "\" kann nicht angelegt werden.");
}

// A snapshot that cannot be read or written is an error of that round: shown
// once, the round ends there (the process check waits for the next), the
// timer runs on; an Accept that cannot store the scan keeps the alert open.
TEST_F(GuardModelTest, SnapshotThatCannotBeReadOrWrittenIsShownAndTheTimerRunsOn) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string snapshot = model.SnapshotPath();
  // This program is not running, so a process check would raise an alert, and with no action
  // queued ScriptedView would fail the test. The silence proves that the round ended at the
  // snapshot error.
  pc.files.AddFile(std::string(kApp) + "procsurv.dat", "C:\\WATCHED.EXE\r\n");
  view.processes = true;
  pc.files.SetUnreadable(snapshot);
  model.Tick(view, prompts);
  EXPECT_EQ(prompts.Log(), std::vector<std::string>{"error: Cannot open file \"" + snapshot + "\"."});
  EXPECT_EQ(view.timer, (std::vector<bool>{false, true}));
  pc.files.SetUnreadable(snapshot, false);
  view.processes = false;

  pc.registry.SetString(HKCU, kRun, "Planted", "c:\\planted.exe");
  prompts.shown.clear();
  pc.files.failWrite = [&](std::string_view path) { return path == snapshot; };
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    std::string error;
    // Accept hands its error to the caller instead of prompting. The alert may not close, because
    // the change is still neither stored nor undone.
    EXPECT_FALSE(alert.Accept(services, pc.files, language, snapshot, error));
    EXPECT_EQ(error, "Cannot create file \"" + snapshot + "\".");
    EXPECT_FALSE(alert.MayClose());
    view.ending = true;
  });
  model.Tick(view, prompts);
  EXPECT_TRUE(view.onAutostart.empty());
  view.ending = false;

  // 3027 and the start's first snapshot report it the same way.
  std::string error;
  EXPECT_FALSE(model.TakeSnapshot(error));
  EXPECT_EQ(error, "Cannot create file \"" + snapshot + "\".");
  pc.files.Delete(snapshot);
  // With the snapshot deleted the start has to write a first one, which runs into the same
  // refusal. TakeSnapshot and StartSurveillance both return the text, so prompts stays empty.
  error.clear();
  EXPECT_FALSE(model.StartSurveillance(language, error));
  EXPECT_EQ(error, "Cannot create file \"" + snapshot + "\".");
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(GuardModelTest, NewRunValueRaisesTheAlertAndAcceptStoresTheScanItWasBuiltFrom) {
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.registry.SetString(HKCU, kRun, "Planted", "c:\\planted.exe");
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    // Tab 0 lists what is there now but not in the snapshot, tab 1 what the snapshot held and is
    // no longer there. A new value therefore opens tab 0 and leaves tab 1 empty.
    EXPECT_EQ(alert.InitialTab(), 0);
    EXPECT_EQ(Captions(alert.Rows(0)), (std::vector<std::string>{"Planted"}));
    EXPECT_TRUE(alert.Rows(1).empty());
    EXPECT_FALSE(alert.MayClose());
    // Planted while the alert is open: not accepted unseen.
    pc.registry.SetString(HKCU, kRun, "Second", "c:\\second.exe");
    EXPECT_TRUE(Accept(alert));
    EXPECT_TRUE(alert.MayClose());
  });
  // Raised in the same Tick: Accept stored the scan with "Planted" alone, so the comparison that
  // follows finds "Second" as the one new value.
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    EXPECT_EQ(Captions(alert.Rows(0)), (std::vector<std::string>{"Second"}));
    EXPECT_TRUE(Accept(alert));
  });
  model.Tick(view, prompts);
  EXPECT_TRUE(view.onAutostart.empty());
  // Two alerts, but one pause: the timer is stopped for the whole round, not for each alert.
  EXPECT_EQ(view.timer, (std::vector<bool>{false, true}));
  // Quiet now.
  model.Tick(view, prompts);
  // The second Tick had no action queued, so an alert there would have failed the test already;
  // this line adds that no message was shown either.
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(GuardModelTest, ChangedValueShowsOnBothTabsAndUndoWritesTheOldOneBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.registry.SetString(HKCU, kRun, "Tool", "c:\\evil.exe");
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    // A changed value counts as one entry that came and one that went. Both bear the name "Tool",
    // with the new data on tab 0 and the old data on tab 1.
    ASSERT_EQ(alert.List(0).size(), 1u);
    ASSERT_EQ(alert.List(1).size(), 1u);
    EXPECT_EQ(alert.List(0)[0].Value.Str(), "c:\\evil.exe");
    EXPECT_EQ(alert.List(1)[0].Value.Str(), "c:\\tool.exe");
    EXPECT_TRUE(alert.Undo(services, language, prompts));
  });
  model.Tick(view, prompts);
  EXPECT_EQ(pc.registry.FindValue(HKCU, kRun, "Tool")->text, "c:\\tool.exe");
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_NE(pc.files.Find(model.SnapshotPath()), nullptr) << "the next round snapshots the restored state";
}

TEST_F(GuardModelTest, UndoWithAFailingRestoreShowsLine76AndTheAlertComesBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string before = Snapshot();
  pc.registry.FindKey(HKCU, kRun)->Erase("Tool");
  services.restoreFails = true;
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    // Nothing is new, so the alert opens on the tab of what is gone.
    EXPECT_EQ(alert.InitialTab(), 1);
    EXPECT_FALSE(alert.Undo(services, language, prompts));
    // After an undo the alert may close even though the restore failed, unlike after a failed
    // Accept. Nothing is lost by that: the difference is still there and the next comparison
    // raises it again.
    EXPECT_TRUE(alert.MayClose());
  });
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    EXPECT_EQ(Captions(alert.Rows(1)), (std::vector<std::string>{"Tool"}));
    EXPECT_TRUE(Accept(alert));
  });
  model.Tick(view, prompts);
  EXPECT_EQ(prompts.Log(), (std::vector<std::string>{"inform: line 76"}));
  EXPECT_TRUE(view.onAutostart.empty());
  // The accepted scan no longer holds "Tool", so the size of the file has to differ from that of
  // the first snapshot.
  EXPECT_NE(Snapshot().size(), before.size());
}

TEST_F(GuardModelTest, UndoLeavesAChangedFileThatCannotBeWrittenBack) {
  // autoexec.bat (group 7) changed: no backup copy exists for it.
  pc.files.AddFile("C:\\autoexec.bat", "@echo off\r\n");
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.files.AddFile("C:\\autoexec.bat", "@echo changed\r\n");
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    // A changed file appears once on each tab, like a changed registry value: its present form on
    // tab 0, the snapshot's form on tab 1.
    ASSERT_EQ(alert.List(0).size(), 1u);
    ASSERT_EQ(alert.List(1).size(), 1u);
    EXPECT_FALSE(alert.Undo(services, language, prompts));
  });
  view.onAutostart.push_back([&](AseAlertModel& alert) { EXPECT_TRUE(Accept(alert)); });
  model.Tick(view, prompts);
  ASSERT_NE(pc.files.Find("C:\\autoexec.bat"), nullptr) << "the file is kept";
  EXPECT_EQ(pc.files.Find("C:\\autoexec.bat")->content, "@echo changed\r\n");
  EXPECT_EQ(prompts.Log(), (std::vector<std::string>{"inform: line 76"}));

  // With a backup copy of the form the snapshot holds, the new form goes and the old one comes back.
  pc.files.AddFile(std::string(kApp) + "backup\\autoexec.bat", "@echo changed\r\n");
  // The Accept above made "@echo changed" the form the snapshot holds. That is the text the undo
  // has to bring back, not the "@echo off" the test began with.
  pc.files.AddFile("C:\\autoexec.bat", "@echo third\r\n");
  services.deleted.clear();
  EXPECT_TRUE(UndoAlert());
  EXPECT_EQ(services.deleted.size(), 1u);
  EXPECT_EQ(pc.files.Find("C:\\autoexec.bat")->content, "@echo changed\r\n");
}

TEST_F(GuardModelTest, NewTasksAndServicesAreReportedAndUndoneAndAChangedShellIsWrittenBackOver) {
  constexpr char kWinlogon[] = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
  pc.registry.SetString(HKLM, kWinlogon, "Shell", "explorer.exe");
  pc.tasks.Add("\\Kept", true, {{"C:\\kept.exe", ""}});
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.tasks.Add("\\Dropper", true, {{"C:\\Temp\\d.exe", "/quiet"}});
  pc.services.Add("Implant", "Implant Service", "C:\\Temp\\svc.exe", service_start::Automatic);
  pc.registry.SetString(HKLM, kWinlogon, "Shell", "explorer.exe, C:\\Temp\\s.exe");
  pc.tasks.Find("\\Kept")->programs[0].path = "C:\\other.exe";
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    // "Shell" and \Kept changed and so stand on both tabs; \Dropper and the service are new and
    // stand on tab 0 only.
    EXPECT_EQ(Captions(alert.Rows(0)), (std::vector<std::string>{"Shell", "\\Kept", "\\Dropper", "Implant Service"}));
    EXPECT_EQ(Captions(alert.Rows(1)), (std::vector<std::string>{"Shell", "\\Kept"}));
    EXPECT_FALSE(alert.Undo(services, language, prompts));
  });
  view.onAutostart.push_back([&](AseAlertModel& alert) { EXPECT_TRUE(Accept(alert)); });
  model.Tick(view, prompts);
  // Shell is written back over, never deleted; the changed task is kept, since
  // its old form cannot be written back; the new one is deleted.
  EXPECT_EQ(services.deleted, (std::vector<std::string>{"1", "Implant"}));
  EXPECT_EQ(services.restored, (std::vector<std::string>{"Shell"}));
  EXPECT_NE(pc.tasks.Find("\\Kept"), nullptr);
  EXPECT_EQ(pc.tasks.Find("\\Dropper"), nullptr);
  EXPECT_EQ(prompts.Log(), (std::vector<std::string>{"inform: line 76"}));
}

TEST_F(GuardModelTest, AnErrorInACheckIsShownAndTheTimerRunsOn) {
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.files.SetUnreadable(model.SnapshotPath());
  model.Tick(view, prompts);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_NE(prompts.Log()[0].find("asesurv.dat"), std::string::npos);
  EXPECT_EQ(view.timer, (std::vector<bool>{false, true}));
}

TEST_F(GuardModelTest, ZeroRecordSnapshotIsRetakenByTheCheck) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Compared with zero records, each entry on the machine would look new. The round treats such a
  // file as no snapshot and takes one instead of listing the whole machine.
  pc.files.AddFile(model.SnapshotPath(), "");
  model.Tick(view, prompts);  // no alert: the scan becomes the snapshot
  EXPECT_GE(Snapshot().size(), kRecordSize);
  pc.registry.SetString(HKCU, kRun, "Planted", "c:\\planted.exe");
  view.onAutostart.push_back([&](AseAlertModel& alert) { EXPECT_TRUE(Accept(alert)); });
  model.Tick(view, prompts);
  EXPECT_TRUE(view.onAutostart.empty()) << "reported after the retake";
}

TEST_F(GuardModelTest, SnapshotMessageRewritesTheSnapshotFromANewScan) {
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.registry.SetString(HKCU, kRun, "Edited", "c:\\edited.exe");
  std::string error;
  ASSERT_TRUE(model.TakeSnapshot(error));
  // Without the snapshot taken just before, "Edited" would raise an alert here, and with nothing
  // queued ScriptedView would fail the test.
  model.Tick(view, prompts);  // no alert expected
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(GuardModelTest, ProcessAlertAndRemovalFromTheWatchList) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Leaves only the process check on, so the autostart comparison cannot add alerts of its own.
  view.autostart = false;
  view.processes = true;
  const std::string watched = std::string(kApp) + "procsurv.dat";
  SurvListFile file = model.WatchedFile(CompareAsciiNoCase);
  // Four watched files, of which only Explorer runs. It is written in lower case here and in upper
  // case in the process list and still counts as running, so the alert names A, B and C.
  pc.files.AddFile(watched, "C:\\A.EXE\r\nc:\\windows\\explorer.exe\r\nC:\\B.EXE\r\nC:\\C.EXE\r\n");
  view.onProcess.push_back([&](ProcAlertModel& alert) {
    EXPECT_EQ(alert.Lines(), (std::vector<std::string>{"C:\\A.EXE", "C:\\B.EXE", "C:\\C.EXE"}));
    // Ticks without the removal box do nothing.
    EXPECT_TRUE(alert.Close(false, {true, true, true}, file, language, prompts));
  });
  view.onProcess.push_back([&](ProcAlertModel& alert) {
    // The ticks go by position in the alert's lines: with A, B, C shown, {true, false, true} takes
    // A and C off the list, and the next comparison reports B alone.
    EXPECT_TRUE(alert.Close(true, {true, false, true}, file, language, prompts));
  });
  view.onProcess.push_back([&](ProcAlertModel& alert) {
    EXPECT_EQ(alert.Lines(), (std::vector<std::string>{"C:\\B.EXE"}));
    EXPECT_TRUE(alert.Close(true, {true}, file, language, prompts));
  });
  model.Tick(view, prompts);
  EXPECT_TRUE(view.onProcess.empty());
  // Explorer's line was not in the alert, so it has to survive each rewrite in its own spelling.
  EXPECT_EQ(pc.files.Find(watched)->content, "c:\\windows\\explorer.exe\r\n");

  // The file gone: the last list stays in force. No process table: quiet.
  pc.files.Delete(watched);
  services.processes.clear();
  model.Tick(view, prompts);
  // Explorer is watched and not in the emptied process list, yet no alert came: an empty list is
  // taken as no information, not as proof that each watched program ended.
  EXPECT_EQ(model.WatchedFiles(), (std::vector<std::string>{"c:\\windows\\explorer.exe"}));

  // A removal that cannot read the file keeps the window open.
  ProcAlertModel alert({"C:\\X.EXE"});
  // The file was deleted above, so the removal has nothing to read. Close answers false and shows
  // the error itself.
  EXPECT_FALSE(alert.Close(true, {true}, file, language, prompts));
  EXPECT_EQ(prompts.shown.size(), 1u);

  // A program watched twice (the file is open to edits) is no longer watched
  // once ticked: the alert would otherwise come straight back for it.
  pc.files.AddFile(watched, "C:\\X.EXE\r\nC:\\Y.EXE\r\nc:\\x.exe\r\n");
  EXPECT_TRUE(alert.Close(true, {true}, file, language, prompts));
  EXPECT_EQ(pc.files.Find(watched)->content, "C:\\Y.EXE\r\n");
}

// ---- Undo ----

TEST_F(GuardModelTest, AfterUndoTheSnapshotStaysTheOneTheAlertWasComparedWith) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string before = Snapshot();
  pc.registry.SetString(HKCU, kRun, "Planted", "c:\\planted.exe");
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    pc.registry.SetString(HKCU, kRun, "Second", "c:\\second.exe");  // while the alert is open
    // Undo works on what the alert lists, here "Planted" alone. "Second" came after that scan, so
    // it stays on the machine and is left for the next comparison.
    EXPECT_TRUE(alert.Undo(services, language, prompts));
  });
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    EXPECT_EQ(Captions(alert.Rows(0)), (std::vector<std::string>{"Second"}));
    view.ending = true;
  });
  model.Tick(view, prompts);
  EXPECT_TRUE(view.onAutostart.empty()) << "what was planted while the alert was open is reported";
  EXPECT_EQ(pc.registry.FindValue(HKCU, kRun, "Planted"), nullptr);
  // Equal to the last byte. Had the undo taken a new snapshot, "Second" would have gone into it
  // and would not have been reported.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(prompts.shown.empty());
}

std::vector<std::string> Commands(const std::vector<TaskProgram>& programs) {
  std::vector<std::string> out;
  for (const TaskProgram& p : programs) out.push_back(TaskCommand(p));
  return out;
}

TEST(GuardUndoTasks, ATaskTheSnapshotHoldsIsNeverDeleted) {
  const TaskProgram kept{"C:\\kept.exe", "/run"};
  const TaskProgram evil{"C:\\Temp\\evil.exe", ""};
  const TaskProgram other{"C:\\other.exe", ""};
  struct Case {
    const char* name;
    std::vector<TaskProgram> before;  // at the snapshot; none: its programs could not be read
    bool listed;                      // the scheduler could be read at the snapshot
    std::vector<TaskProgram> after;
    bool refused;                     // the scheduler refuses the changed definition
    bool undone;
    std::vector<TaskProgram> left;
  };
  // The added programs are taken out when the snapshot's own are still there: {kept} before and
  // {evil, kept} after leaves {kept}. With {other, evil} the kept one is missing and cannot be
  // written back, so the task stays as it is and the undo answers false. The same holds when the
  // snapshot has no readable record of the programs.
  const Case cases[] = {
      {"program 2 added", {kept}, true, {kept, evil}, false, true, {kept}},
      {"a program put in front", {kept}, true, {evil, kept}, false, true, {kept}},
      {"two added around it", {kept}, true, {evil, kept, other}, false, true, {kept}},
      {"the scheduler refuses", {kept}, true, {kept, evil}, true, false, {kept, evil}},
      {"its program changed, one added", {kept}, true, {other, evil}, false, false, {other, evil}},
      {"its programs could not be read", {}, true, {kept, evil}, false, false, {kept, evil}},
      {"the scheduler could not be read", {kept}, false, {kept, evil}, false, false, {kept, evil}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardRig g;
    g.pc.tasks.Add("\\Kept", true, c.before);
    // The scheduler is out of reach during Start only. The snapshot then knows nothing of \Kept,
    // which later looks like a new task, and a new task would normally be deleted.
    g.pc.tasks.unreachable = !c.listed;
    ASSERT_NO_FATAL_FAILURE(g.Start());
    g.pc.tasks.unreachable = false;
    g.pc.tasks.Find("\\Kept")->programs = c.after;
    // Set after the definition was changed directly in the fake, so the refusal meets the undo and
    // nothing before it.
    g.pc.tasks.refuseChanges = c.refused;
    EXPECT_EQ(g.UndoAlert(), c.undone);
    ASSERT_NE(g.pc.tasks.Find("\\Kept"), nullptr) << "the task was deleted";
    EXPECT_EQ(Commands(g.pc.tasks.Find("\\Kept")->programs), Commands(c.left));
    EXPECT_EQ(g.prompts.Log(), c.undone ? std::vector<std::string>{} : std::vector<std::string>{"inform: line 76"});
  }
}

// The task cache of a task at \T: its Tree key (with its security descriptor
// or without), its Tasks key with one program in Actions, and its task file.
const std::string kTree = std::string(places::kTaskCacheKey) + "\\Tree";
const std::string kCachedTasks = std::string(places::kTaskCacheKey) + "\\Tasks";
const std::string kTaskXmlFile = "C:\\WINDOWS\\system32\\Tasks\\T";

// Builds the binary Actions value by hand: a leading word, the text "Author", then one block for
// each program with its path as the second text. CacheTask stores it, so a task can have programs
// in the cache without being known to the fake scheduler.
std::vector<uint8_t> ActionsOf(const std::vector<std::string>& programs) {
  std::string blob;
  // Low byte first: word(3) appends the bytes 03 00.
  const auto word = [&](uint16_t w) { blob += {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; };
  const auto text = [&](std::string_view ascii) {
    // A text begins with its length in bytes, not characters, as a low and a high word. "C:\" has
    // 3 characters: 06 00 00 00, then 6 bytes of text, 10 in all.
    word(static_cast<uint16_t>(ascii.size() * 2));
    word(0);
    // Each ASCII character becomes a two-byte unit. The braces append both bytes; given as a
    // string literal, the pair would end before its zero byte.
    for (char c : ascii) blob += {c, '\0'};
  };
  word(3);
  text("Author");
  for (const std::string& program : programs) {
    word(0x6666);
    text("");
    text(program);
    text("");
    text("C:\\");
    word(0);
  }
  return {blob.begin(), blob.end()};
}

void CacheTask(fake::FakePlatform& pc, std::string_view id, bool withSecurity, const std::vector<std::string>& programs) {
  pc.registry.SetString(HKLM, kTree + "\\T", "Id", id);
  // Without withSecurity the SD value is merely not written; one from an earlier call stays. Who
  // wants it gone has to erase it as well.
  if (withSecurity) pc.registry.SetBinary(HKLM, kTree + "\\T", "SD", {1, 0});
  pc.registry.SetString(HKLM, kCachedTasks + "\\" + std::string(id), "Path", "\\T");
  pc.registry.SetBinary(HKLM, kCachedTasks + "\\" + std::string(id), "Actions", ActionsOf(programs));
  pc.files.AddFile(kTaskXmlFile, "<Task/>");
}

// A task may change its kind under the guard: its security descriptor taken
// away (the scheduler no longer lists it, group 17 does), put back, or its
// cache keys gone with its file left. The guard knows it by its path: Undo
// never deletes a task the snapshot holds in any kind, and says so (line 76).
// Task Scheduler listings cannot be made under Wine: the fake stands in.
TEST(GuardUndoTasks, ATaskThatChangedItsKindIsNeverDeleted) {
  enum class Was { Visible, Hidden, New };
  // HiddenWithAnotherProgram keeps the task hidden but puts a second program into its Actions
  // value.
  enum class Turns { Hidden, Visible, FileOnly, HiddenWithAnotherProgram };
  struct Case {
    const char* name;
    Was was;
    Turns turns;
    bool undone;
  };
  const Case cases[] = {
      {"visible, its SD taken away", Was::Visible, Turns::Hidden, false},
      {"visible, only its task file left", Was::Visible, Turns::FileOnly, false},
      {"hidden, its SD put back", Was::Hidden, Turns::Visible, false},
      {"hidden, a program added", Was::Hidden, Turns::HiddenWithAnotherProgram, false},
      {"hidden, only its task file left", Was::Hidden, Turns::FileOnly, false},
      {"new and hidden", Was::New, Turns::Hidden, true},  // registered after the snapshot: deleted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardRig g;
    // A visible task is in the cache with its SD and also in the scheduler, a hidden one only in
    // the cache without SD. A new one is not there at all when the snapshot is taken.
    if (c.was != Was::New) CacheTask(g.pc, "{K}", c.was == Was::Visible, {"C:\\kept.exe"});
    if (c.was == Was::Visible) g.pc.tasks.Add("\\T", true, {{"C:\\kept.exe", ""}});
    ASSERT_NO_FATAL_FAILURE(g.Start());
    switch (c.turns) {
      case Turns::Hidden:
        g.pc.tasks.tasks.clear();
        CacheTask(g.pc, "{K}", false, {"C:\\kept.exe"});
        // CacheTask does not remove the SD that a visible task got before Start, so it is erased
        // here to make the task hidden.
        g.pc.registry.FindKey(HKLM, kTree + "\\T")->Erase("SD");
        break;
      case Turns::Visible:
        g.pc.registry.SetBinary(HKLM, kTree + "\\T", "SD", {1, 0});
        g.pc.tasks.Add("\\T", true, {{"C:\\kept.exe", ""}});
        break;
      case Turns::FileOnly:
        g.pc.tasks.tasks.clear();
        ASSERT_TRUE(g.pc.registry.DeleteKey(HKLM, kTree + "\\T"));
        ASSERT_TRUE(g.pc.registry.DeleteKey(HKLM, kCachedTasks + "\\{K}"));
        break;
      case Turns::HiddenWithAnotherProgram:
        CacheTask(g.pc, "{K}", false, {"C:\\kept.exe", "C:\\Temp\\evil.exe"});
        break;
    }
    // In the FileOnly cases the test itself deletes both cache keys, so there the undo must leave
    // just the file; otherwise the keys have to be there still.
    const bool cached = c.turns != Turns::FileOnly;
    EXPECT_EQ(g.UndoAlert(), c.undone);
    EXPECT_EQ(g.prompts.Log(), c.undone ? std::vector<std::string>{} : std::vector<std::string>{"inform: line 76"});
    if (c.undone) {
      // Deleting a hidden task means all three of its parts: the Tree key, the Tasks key and the
      // task file. One that stayed would be a remnant of the task.
      EXPECT_EQ(g.pc.registry.FindKey(HKLM, kTree + "\\T"), nullptr);
      EXPECT_EQ(g.pc.registry.FindKey(HKLM, kCachedTasks + "\\{K}"), nullptr);
      EXPECT_FALSE(g.pc.files.FileExists(kTaskXmlFile));
      continue;
    }
    // Stronger than finding the task still there: the list is written before the real deletion
    // runs, so an attempt that failed would show too.
    EXPECT_EQ(g.services.deleted, std::vector<std::string>{});
    EXPECT_EQ(g.pc.registry.FindKey(HKLM, kTree + "\\T") != nullptr, cached) << "its Tree key";
    EXPECT_EQ(g.pc.registry.FindKey(HKLM, kCachedTasks + "\\{K}") != nullptr, cached) << "its Tasks key";
    EXPECT_TRUE(g.pc.files.FileExists(kTaskXmlFile)) << "its task file";
    if (c.turns == Turns::Visible) {
      EXPECT_NE(g.pc.tasks.Find("\\T"), nullptr) << "deleted from the scheduler";
    }
  }
}

TEST(GuardUndoValues, AValueComesBackWithItsExactNameDataAndTypeOrIsLeft) {
  // 3 + 300 + 4 = 307 characters, more than a snapshot record holds, so the whole text can come
  // only from asesurv.exact.
  const std::string longData = "C:\\" + std::string(300, 'x') + ".exe";
  enum class Extras { Kept, Missing, OfAnotherSnapshot };
  struct Case {
    const char* name;
    const char* valueName;
    RegValue value;
    Extras extras;
    bool undone;
  };
  // With asesurv.exact each of these values comes back as it was. Without it the record alone has
  // to do, and that is enough for a plain string that fits, under a name without a lost character.
  // For the others the undo answers false and leaves the value away, since a cut text, a wrong
  // type or a wrong name would be worse than none.
  const Case cases[] = {
      {"expandable", "Tool", {RegType::ExpandString, "%ProgramFiles%\\x.exe"}, Extras::Kept, true},
      {"longer than a record holds", "Tool", {RegType::String, longData}, Extras::Kept, true},
      {"a name with a lost character", "Tool?", {RegType::String, "c:\\q.exe"}, Extras::Kept, true},
      {"a number", "Tool", {RegType::DWord, "1"}, Extras::Kept, true},
      {"plain, without the extras", "Tool", {RegType::String, "c:\\plain.exe"}, Extras::Missing, true},
      {"expandable, without the extras", "Tool", {RegType::ExpandString, "%ProgramFiles%\\x.exe"},
       Extras::Missing, false},
      {"long, without the extras", "Tool", {RegType::String, longData}, Extras::Missing, false},
      {"lost character, without the extras", "Tool?", {RegType::String, "c:\\q.exe"}, Extras::Missing, false},
      {"long, extras of another snapshot", "Tool", {RegType::String, longData}, Extras::OfAnotherSnapshot, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardRig g;
    g.pc.registry.FindKey(HKCU, kRun)->Erase("Tool");
    g.pc.registry.SetValue(HKCU, kRun, c.valueName, c.value);
    ASSERT_NO_FATAL_FAILURE(g.Start());
    const std::string extrasPath = std::string(kApp) + "asesurv.exact";
    ASSERT_NE(g.pc.files.Find(extrasPath), nullptr);
    if (c.extras == Extras::Missing) g.pc.files.Delete(extrasPath);
    if (c.extras == Extras::OfAnotherSnapshot) {
      // Keeps the extras of the first snapshot, takes a second snapshot with one more Run value,
      // then lays the old extras beside it. Extras that do not belong to the snapshot have to
      // count for no more than missing ones.
      const std::string old = g.pc.files.Find(extrasPath)->content;
      g.pc.registry.SetString(HKLM, kRun, "Later", "c:\\later.exe");
      std::string error;
      ASSERT_TRUE(g.model.TakeSnapshot(error));
      g.pc.files.AddFile(extrasPath, old);
    }
    g.pc.registry.FindKey(HKCU, kRun)->Erase(c.valueName);
    EXPECT_EQ(g.UndoAlert(), c.undone);
    const RegValue* back = g.pc.registry.FindValue(HKCU, kRun, c.valueName);
    if (c.undone) {
      ASSERT_NE(back, nullptr);
      // The type is checked along with the text: an expandable string written back as a plain one
      // would read the same but would no longer be expanded.
      EXPECT_EQ(back->type, c.value.type);
      EXPECT_EQ(back->text, c.value.text);
    } else {
      EXPECT_EQ(back, nullptr) << "written back damaged";
      EXPECT_EQ(g.prompts.Log(), std::vector<std::string>{"inform: line 76"});
    }
  }
}

// WMI and BITS are listed once a minute. What the guard's Undo removed
// there, or kv6 before it asked for a new snapshot (3027), is gone at the next
// round, though that round comes well within the minute: no false alert for
// it, and no alert holds it. WMI and BITS cannot be made under Wine: the fakes
// stand in.
TEST(GuardUndoSlowQueries, WhatTheGuardOrKv6RemovedIsNotReportedWithinTheMinute) {
  struct Case {
    const char* name;
    bool wmi;
    bool byKv6;  // else the guard's Undo
  };
  const Case cases[] = {
      {"a WMI binding, Undo", true, false},
      {"a BITS job, Undo", false, false},
      {"a WMI binding, kv6", true, true},
      {"a BITS job, kv6", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardRig g;
    // Sets the round's time to 0, so the lists of WMI and BITS that Start makes carry that age.
    // What is added below comes after them.
    g.model.BeginRound(0);
    ASSERT_NO_FATAL_FAILURE(g.Start());
    if (c.wmi) {
      g.pc.wmi.Add("f", "SELECT * FROM __InstanceCreationEvent", "CommandLineEventConsumer", "c", "C:\\y.exe");
    } else {
      g.pc.bits.Add("{1}", "job", "C:\\x.exe", "C:\\x.exe /run");
    }
    // One full refresh interval later the lists are due again, so this round sees the addition.
    g.model.BeginRound(SlowQueries::kRefreshMs);
    if (c.byKv6) {
      // Accepting puts the binding or job into the snapshot, as something kv6 would find and
      // remove. TakeSnapshot then has to list anew, or it would store what has just been deleted.
      g.view.onAutostart.push_back([&](AseAlertModel& alert) { EXPECT_TRUE(g.Accept(alert)); });
      g.model.Tick(g.view, g.prompts);
      ASSERT_TRUE(g.view.onAutostart.empty());
      c.wmi ? g.pc.wmi.bindings.clear() : g.pc.bits.jobs.clear();
      std::string error;
      ASSERT_TRUE(g.model.TakeSnapshot(error)) << error;
    } else {
      EXPECT_TRUE(g.UndoAlert());
      EXPECT_TRUE(c.wmi ? g.pc.wmi.bindings.empty() : g.pc.bits.jobs.empty()) << "not removed";
    }
    // A planted Run value shows that the next round ran and compared.
    g.pc.registry.SetString(HKCU, kRun, "Planted", "c:\\planted.exe");
    // Just one timer interval after the last listing, so the lists are not due by age. A leftover
    // list would still hold the removed item and show it beside "Planted", which the exact
    // comparison of both tabs rules out.
    g.model.BeginRound(SlowQueries::kRefreshMs + kSurvTimerMs);
    g.view.onAutostart.push_back([&](AseAlertModel& alert) {
      EXPECT_EQ(Captions(alert.Rows(0)), (std::vector<std::string>{"Planted"}));
      EXPECT_TRUE(alert.Rows(1).empty());
      EXPECT_TRUE(g.Accept(alert));
    });
    g.model.Tick(g.view, g.prompts);
    EXPECT_TRUE(g.view.onAutostart.empty());
    // Now the lists are due again. Had the Accept above stored the removed item from an old list,
    // it would be missing here and raise an alert for which nothing is queued.
    g.model.BeginRound(2 * SlowQueries::kRefreshMs + kSurvTimerMs);
    g.model.Tick(g.view, g.prompts);  // quiet: nothing that is gone was stored
    EXPECT_TRUE(g.prompts.shown.empty());
  }
}

TEST_F(GuardModelTest, UndoInAReadOnlyIniFileGetsTheOldLineBackAndKeepsTheFileReadOnly) {
  const std::string winIni = "C:\\WINDOWS\\win.ini";
  pc.files.AddFile(winIni, "[windows]\r\nload=C:\\a.exe\r\n", attr::ReadOnly);
  ASSERT_NO_FATAL_FAILURE(Start());
  // Stands for a change from outside: the whole file is replaced, again read-only, so the undo
  // meets a file that refuses a plain write.
  pc.files.AddFile(winIni, "[windows]\r\nload=C:\\evil.exe\r\n", attr::ReadOnly);
  EXPECT_TRUE(UndoAlert());
  std::string value;
  EXPECT_TRUE(pc.profiles.ReadString(winIni, "windows", "load", value));
  EXPECT_EQ(value, "C:\\a.exe");
  // Equal to ReadOnly and nothing else: whatever the undo does to get its line written, it has to
  // leave the attributes as it found them.
  EXPECT_EQ(pc.files.Find(winIni)->attributes, attr::ReadOnly);
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(GuardModelTest, AServiceWhoseProgramChangedIsLeftAsItIs) {
  pc.services.Add("VendorSvc", "Vendor Service", "C:\\Vendor\\v.exe", service_start::Automatic);
  ASSERT_NO_FATAL_FAILURE(Start());
  // Only the program path changes, under the same service name, so the entry is a changed one and
  // not a new service that could be deleted.
  pc.services.Find("VendorSvc")->imagePath = "C:\\Temp\\evil.exe";
  EXPECT_FALSE(UndoAlert());
  // Still Automatic: the undo may neither delete nor switch off a service the snapshot knew, as
  // that would cost the user a service that was there before.
  EXPECT_EQ(pc.services.Find("VendorSvc")->startType, service_start::Automatic) << "its record cannot give the program back";
  EXPECT_EQ(prompts.Log(), std::vector<std::string>{"inform: line 76"});
}

TEST(GuardUndoFiles, AStartupFileComesBackOnlyFromItsVeryBackupCopy) {
  constexpr char kFile[] = "C:\\autoexec.bat";
  const std::string backup = std::string(kApp) + "backup\\autoexec.bat";
  struct Case {
    const char* name;
    const char* copy;  // the backup copy; nullptr: none
    const char* now;   // the file after the snapshot; nullptr: gone
    bool undone;
  };
  // A copy counts only if it is the very form the snapshot holds. "@echo o" is the beginning of
  // "@echo off" and still refused, and an older version is no substitute even when the file is
  // gone altogether.
  const Case cases[] = {
      {"changed, no copy", nullptr, "@echo changed\r\n", false},
      {"changed, an older copy", "@echo older\r\n", "@echo changed\r\n", false},
      {"changed, a copy cut short", "@echo o", "@echo changed\r\n", false},
      {"changed, its very copy", "@echo off\r\n", "@echo changed\r\n", true},
      {"gone, an older copy", "@echo older\r\n", nullptr, false},
      {"gone, its very copy", "@echo off\r\n", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardRig g;
    g.pc.files.AddFile(kFile, "@echo off\r\n");
    ASSERT_NO_FATAL_FAILURE(g.Start());
    // Laid down after Start, which makes no copy of its own here because FakeServices only counts
    // the backup. With nullptr there is really none.
    if (c.copy) g.pc.files.AddFile(backup, c.copy);
    if (c.now) {
      g.pc.files.AddFile(kFile, c.now);
    } else {
      g.pc.files.Delete(kFile);
    }
    EXPECT_EQ(g.UndoAlert(), c.undone);
    const auto* file = g.pc.files.Find(kFile);
    if (c.undone) {
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->content, "@echo off\r\n");
    } else {
      // "<gone>" stands for a missing file on both sides. The check shows that the undo does not
      // delete the current form before it knows that the old one can be put back.
      EXPECT_EQ(file ? file->content : "<gone>", c.now ? c.now : "<gone>") << "the current file stays";
      EXPECT_EQ(g.prompts.Log(), std::vector<std::string>{"inform: line 76"});
    }
  }
}

// The version the user accepted comes back: v1 at the snapshot (autoexec.bat
// has no first copy in backup\; the startup folder's first copy is v1), v2
// accepted (or kv6's edit followed by its new snapshot), then v3 planted:
// Undo puts v2 back from the copy Accept kept. A file that changed again
// while the alert was open leaves no copy of a form it never had.
TEST(GuardUndoFiles, TheAcceptedVersionOfAStartupFileComesBack) {
  constexpr char kFolders[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  // The ways v2 gets into the snapshot: by Accept, by a snapshot taken on request, or by Accept
  // after the file changed once more behind the open alert.
  enum class How { Accept, Kv6Snapshot, ChangedWhileOpen };
  struct Case {
    const char* name;
    const char* file;
    How how;
    bool link;
  };
  const Case cases[] = {
      {"autoexec.bat, accepted", "C:\\autoexec.bat", How::Accept, false},
      {"a startup folder's file, accepted", "C:\\Startup\\tool.bat", How::Accept, false},
      {"a startup folder's link, accepted", "C:\\Startup\\Tool.lnk", How::Accept, true},
      {"autoexec.bat, kv6's edit", "C:\\autoexec.bat", How::Kv6Snapshot, false},
      {"changed while the alert was open", "C:\\autoexec.bat", How::ChangedWhileOpen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardRig g;
    g.pc.registry.SetString(HKCU, kFolders, "Startup", "C:\\Startup");
    // A version: the file's text; a link's version is the program it leads to.
    const auto write = [&](const std::string& version) {
      g.pc.files.AddFile(c.file, version);
      if (!c.link) return;
      g.pc.files.AddFile("C:\\" + version + ".exe", "program " + version);
      g.pc.shell.AddLink(c.file, "C:\\" + version + ".exe");
    };
    write("v1");
    ASSERT_NO_FATAL_FAILURE(g.Start());
    kv::BackupStartupFiles(g.pc.platform(), kApp);  // the guard's start makes the first copies
    write("v2");
    if (c.how == How::Kv6Snapshot) {
      std::string error;
      // No alert is involved, so the copy of v2 that the undo below needs has to come from
      // TakeSnapshot itself.
      ASSERT_TRUE(g.model.TakeSnapshot(error)) << error;
    } else {
      g.view.onAutostart.push_back([&](AseAlertModel& alert) {
        ASSERT_EQ(alert.List(0).size(), 1u);
        // The fake shell resolves a link by its path: the accepted copy leads where the link led.
        if (c.link) g.pc.shell.AddLink(AcceptedCopyPath(kApp, alert.List(0)[0]), "C:\\v2.exe");
        if (c.how == How::ChangedWhileOpen) g.pc.files.AddFile(c.file, "v2 changed again");
        EXPECT_TRUE(g.Accept(alert));
        // Needed above all for ChangedWhileOpen: the file already differs from the accepted scan,
        // and another comparison in this Tick would raise an alert without a queued action.
        g.view.ending = true;
      });
      g.model.Tick(g.view, g.prompts);
      g.view.ending = false;
      ASSERT_TRUE(g.view.onAutostart.empty());
    }
    if (c.how == How::ChangedWhileOpen) {
      // The snapshot holds v2, but the file on disk had moved on when Accept ran, so copying it
      // would have kept the wrong text under v2's entry. The undo finds no copy and leaves the
      // file alone.
      EXPECT_FALSE(g.UndoAlert()) << "v2 has no copy";
      EXPECT_EQ(g.pc.files.Find(c.file)->content, "v2 changed again");
      EXPECT_EQ(g.prompts.Log(), std::vector<std::string>{"inform: line 76"});
      continue;
    }
    write("v3");
    EXPECT_TRUE(g.UndoAlert());
    ASSERT_NE(g.pc.files.Find(c.file), nullptr);
    EXPECT_EQ(g.pc.files.Find(c.file)->content, "v2");
    EXPECT_TRUE(g.prompts.shown.empty());
    if (c.link) {
      EXPECT_EQ(g.pc.files.Find(std::string(kApp) + "backup\\Tool.lnk")->content, "v1") << "the first copy stays";
    }
  }
}

// What is added to backup\ is additive: the first copies stay as they are,
// and backup\accepted\ holds the copies of the snapshot's forms only, however
// the snapshot was written (Accept, taken again, taken first).
TEST_F(GuardModelTest, AcceptKeepsOneCopyPerAcceptedFormAndLeavesTheFirstCopies) {
  constexpr char kFolders[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  const std::string file = "C:\\Startup\\tool.bat";
  const std::string accepted = std::string(kApp) + "backup\\accepted";
  pc.registry.SetString(HKCU, kFolders, "Startup", "C:\\Startup");
  pc.files.AddFile(file, "v1");
  ASSERT_NO_FATAL_FAILURE(Start());
  kv::BackupStartupFiles(pc.platform(), kApp);
  pc.files.AddFile(accepted + "\\notes.txt", "not ours");
  // Lists the contents of the copies, leaving out the foreign notes.txt. Contents are compared
  // instead of names, so the tests do not depend on how a copy is named.
  const auto copies = [&] {
    std::vector<FolderItem> items;
    pc.files.ListFolder(accepted, items);
    std::vector<std::string> contents;
    for (const FolderItem& item : items) {
      if (item.name != "notes.txt") contents.push_back(pc.files.Find(accepted + "\\" + item.name)->content);
    }
    return contents;
  };
  for (const char* version : {"v2", "v3"}) {
    pc.files.AddFile(file, version);
    view.onAutostart.push_back([&](AseAlertModel& alert) { EXPECT_TRUE(Accept(alert)); });
    model.Tick(view, prompts);
    ASSERT_TRUE(view.onAutostart.empty());
    // Accepting v3 has to add its copy and drop that of v2 in one go; a list of two would mean
    // that old copies pile up.
    EXPECT_EQ(copies(), std::vector<std::string>{version}) << "one copy, of the form the snapshot holds";
  }
  // The snapshot taken again (the guard's own Run value changed): the forms it holds keep their copies.
  ASSERT_TRUE(model.SetStartWithWindows(true, prompts));
  // Setting the Run value dropped the snapshot, and this Tick takes a new one without an alert.
  // The file is still v3, so its copy matches the new snapshot and stays.
  model.Tick(view, prompts);
  EXPECT_EQ(copies(), std::vector<std::string>{"v3"});
  // Changed while there was no snapshot: the new one holds no form of v3.
  pc.files.Delete(model.SnapshotPath());
  pc.files.AddFile(file, "v4");
  model.Tick(view, prompts);
  // Empty, not v4: the retake inside Tick drops the copy that no longer matches and makes none of
  // the present form. The Accept of v5 below does make one.
  EXPECT_EQ(copies(), std::vector<std::string>{});
  // Gone and accepted so.
  pc.files.AddFile(file, "v5");
  view.onAutostart.push_back([&](AseAlertModel& alert) { EXPECT_TRUE(Accept(alert)); });
  model.Tick(view, prompts);
  EXPECT_EQ(copies(), std::vector<std::string>{"v5"});
  pc.files.Delete(file);
  view.onAutostart.push_back([&](AseAlertModel& alert) { EXPECT_TRUE(Accept(alert)); });
  model.Tick(view, prompts);
  // The accepted state has no such file, so no form is left that a copy could belong to.
  EXPECT_EQ(copies(), std::vector<std::string>{});
  EXPECT_EQ(pc.files.Find(std::string(kApp) + "backup\\tool.bat")->content, "v1") << "the first copy stays";
  EXPECT_TRUE(pc.files.FileExists(accepted + "\\notes.txt")) << "only our own copies go";
  EXPECT_TRUE(prompts.shown.empty());
}

TEST(GuardUndoFiles, ALinkWhoseProgramChangedIsNotUndoneByCopyingTheLink) {
  constexpr char kFolders[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  const std::string link = "C:\\Startup\\Tool.lnk";
  const std::string copy = std::string(kApp) + "backup\\Tool.lnk";
  for (bool programChanged : {true, false}) {
    SCOPED_TRACE(programChanged ? "program changed" : "link deleted");
    GuardRig g;
    g.pc.registry.SetString(HKCU, kFolders, "Startup", "C:\\Startup");
    g.pc.files.AddFile(link, "link");
    g.pc.files.AddFile("C:\\tool.exe", "version 1");
    g.pc.shell.AddLink(link, "C:\\tool.exe");
    // The fake shell resolves a link by its path, so the copy needs its own target; with it, the
    // copy leads to the same program as the link.
    g.pc.shell.AddLink(copy, "C:\\tool.exe");
    ASSERT_NO_FATAL_FAILURE(g.Start());
    g.pc.files.AddFile(copy, "link");
    if (programChanged) {
      // The link itself is untouched; only the program it leads to has new content. Copying the
      // link back would change nothing about that, so the undo has to admit failure.
      g.pc.files.AddFile("C:\\tool.exe", "version 2");
    } else {
      g.pc.files.Delete(link);
    }
    // True only for the deleted link: its copy leads to the unchanged program, so putting it back
    // restores what the snapshot recorded.
    EXPECT_EQ(g.UndoAlert(), !programChanged);
    ASSERT_NE(g.pc.files.Find(link), nullptr);
    EXPECT_EQ(g.prompts.Log(), programChanged ? std::vector<std::string>{"inform: line 76"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kv::ui

namespace kv::ui {
namespace {

// A program file in a startup folder swapped in place (same size, time stamp
// set back): its folder's notification has it read again and the alert shows
// the change as a full round would; without one, the age limit does.
TEST_F(GuardModelTest, SwappedProgramFileIsReportedAfterItsFolderSignalledOrItsChecksumAged) {
  constexpr char kShellFolders[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  constexpr char kFile[] = "C:\\Startup\\tool.exe";
  pc.registry.SetString(HKCU, kShellFolders, "Startup", "C:\\Startup");
  pc.files.AddFile(kFile, "good");
  // Both passes share one rig. The first leaves "evil" accepted, so the second starts from that
  // content, and the snapshot deleted at the end of a pass makes Start take a new one.
  for (const bool signal : {true, false}) {
    SCOPED_TRACE(signal ? "signalled" : "aged");
    model.BeginRound(0);
    ASSERT_NO_FATAL_FAILURE(Start());
    // The count is per round: one read when the start first takes the file's checksum, none in the
    // round at 5000 below.
    EXPECT_EQ(model.ChecksumReads(), 1u);
    // The place is listed with a closing backslash although the registry value has none; the
    // signal below uses the same form.
    const bool watched = std::any_of(model.WatchedPlaces().folders.begin(), model.WatchedPlaces().folders.end(),
                                     [](const WatchedFolder& f) { return f.path == "C:\\Startup\\"; });
    EXPECT_TRUE(watched);
    const uint64_t time = pc.files.Find(kFile)->lastWrite;
    // Both texts have four characters like the content they replace, and the old time is set back
    // afterwards. Size and time therefore give nothing away, and only reading the file can show
    // the change.
    pc.files.AddFile(kFile, signal ? "evil" : "bad!");
    pc.files.SetLastWrite(kFile, time);
    // A backstop round soon after: the identity alone does not show it.
    model.BeginRound(5000);
    model.Tick(view, prompts);
    // No read and no alert: with the same size and time the stored checksum is taken as still
    // valid.
    EXPECT_EQ(model.ChecksumReads(), 0u);
    if (signal) {
      EXPECT_TRUE(model.OnChangeSignal("C:\\Startup\\"));
      // Only 100 ms after the quiet round and far from the age limit, so the new read can come
      // only from the signal.
      model.BeginRound(5100);
    } else {
      // The checksum was taken at time 0, so at exactly kMaxAgeMs it is too old and the file is
      // read again without a signal.
      model.BeginRound(ChecksumCache::kMaxAgeMs);
    }
    view.onAutostart.push_back([&](AseAlertModel& alert) {
      EXPECT_EQ(Captions(alert.Rows(0)), (std::vector<std::string>{"tool.exe"}));
      EXPECT_EQ(Captions(alert.Rows(1)), (std::vector<std::string>{"tool.exe"}));
      EXPECT_TRUE(Accept(alert));
    });
    model.Tick(view, prompts);
    EXPECT_TRUE(view.onAutostart.empty());
    pc.files.Delete(model.SnapshotPath());
  }
  EXPECT_TRUE(prompts.shown.empty());
}

}  // namespace
}  // namespace kv::ui
