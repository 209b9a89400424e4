#include "core/ui/guard_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/ui/prompts.h"
#include "tests/fakes/fake_platform.h"

namespace kv::ui {
namespace {

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;
constexpr char kRun[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kProgram[] = "C:\\Program Files\\Kelvane\\kvguard.exe";
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";

class RecordingPrompts : public IPrompts {
 public:
  bool Confirm(const std::string& text) override { return Log("confirm", text), true; }
  bool WarnOkCancel(const std::string& text) override { return Log("warn", text), true; }
  void Inform(const std::string& text) override { Log("inform", text); }
  void Error(const std::string& text) override { Log("error", text); }
  std::vector<std::string> log;

 private:
  void Log(const char* kind, const std::string& text) { log.push_back(std::string(kind) + ": " + text); }
};

class FakeServices : public IGuardServices {
 public:
  explicit FakeServices(fake::FakePlatform& pc) : pc_(pc) {}
  bool ReadProcessNames(std::vector<std::string>& names) override {
    if (processesFail) return false;
    names = processes;
    return true;
  }
  // Registry values only, enough for the guard's tests.
  bool DeleteEntrySilent(const TAutostartEntry& e) override {
    deleted.push_back(e.ValueName.Str());
    if (e.Kind == kTask || e.Kind == kService) return true;
    if (e.Kind == kFile) return pc_.files.Delete(e.FileName.View());
    auto* key = pc_.registry.FindKey(static_cast<RootKey>(std::stoul(e.RootOrSection.Str())), e.KeyPath.View());
    return key && key->Erase(e.ValueName.View());
  }
  bool RestoreEntry(const TAutostartEntry& e) override {
    restored.push_back(e.ValueName.Str());
    if (restoreFails || e.Kind == kTask) return false;
    if (e.Kind == kService) return true;
    if (e.Kind == kFile) {
      return pc_.files.CopyNew(std::string(kApp) + "backup\\" + std::string(FileNamePart(e.FileName.View())),
                               e.FileName.View());
    }
    pc_.registry.SetString(static_cast<RootKey>(std::stoul(e.RootOrSection.Str())), e.KeyPath.View(),
                           e.ValueName.View(), e.Value.View());
    return true;
  }
  void BackupStartupFiles() override { ++backups; }

  std::vector<std::string> processes;
  bool processesFail = false;
  bool restoreFails = false;
  std::vector<std::string> deleted, restored;
  int backups = 0;

 private:
  fake::FakePlatform& pc_;
};

// The windows of the guard, scripted: each alert runs the next action.
class ScriptedView : public IGuardView {
 public:
  bool SurvAutostartOn() override { return autostart; }
  bool SurvProcessesOn() override { return processes; }
  void SetTimer(bool on) override { timer.push_back(on); }
  void ShowAutostartAlert(AseAlertModel& alert) override {
    ASSERT_FALSE(onAutostart.empty()) << "unexpected autostart alert";
    auto action = onAutostart.front();
    onAutostart.erase(onAutostart.begin());
    action(alert);
  }
  void ShowProcessAlert(ProcAlertModel& alert) override {
    ASSERT_FALSE(onProcess.empty()) << "unexpected process alert";
    auto action = onProcess.front();
    onProcess.erase(onProcess.begin());
    action(alert);
  }
  bool Ending() override { return ending; }

  bool autostart = true;
  bool processes = false;
  bool ending = false;
  std::vector<bool> timer;
  std::vector<std::function<void(AseAlertModel&)>> onAutostart;
  std::vector<std::function<void(ProcAlertModel&)>> onProcess;
};

LanguageStrings Language() {
  std::vector<std::string> lines(170);
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = "line " + std::to_string(i);
  return LanguageStrings(lines);
}

std::vector<std::string> Captions(const std::vector<AseAlertModel::Row>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.caption);
  return out;
}

class GuardModelTest : public ::testing::Test {
 protected:
  GuardModelTest() {
    pc.system.moduleFileName = kProgram;
    pc.files.AddFolder("C:\\Program Files\\Kelvane");
    pc.files.AddFolder("C:\\WINDOWS\\system32");
    pc.registry.SetString(HKCU, kRun, "Tool", "c:\\tool.exe");
    pc.registry.SetString(HKLM, kRun, "Other", "c:\\other.exe");
    services.processes = {"C:\\PROGRAM FILES\\KELVANE\\KVGUARD.EXE", "C:\\WINDOWS\\EXPLORER.EXE"};
  }
  // The guard after its start: a snapshot of the machine as it is now.
  void Start() {
    model.ReadSettings();
    model.StartSurveillance(language);
    ASSERT_NE(pc.files.Find(model.SnapshotPath()), nullptr);
  }
  std::string Snapshot() { return pc.files.Find(model.SnapshotPath())->content; }

  fake::FakePlatform pc;
  FakeServices services{pc};
  LanguageStrings language = Language();
  GuardModel model{pc.platform(), services, kProgram};
  ScriptedView view;
  RecordingPrompts prompts;
};

TEST_F(GuardModelTest, SettingsAtStartShowTheStateAndKeepTheSnapshot) {
  pc.registry.SetString(HKLM, kRun, kRunValueName, kProgram);
  pc.registry.SetDword(HKLM, kSettingsKey, kSurvAutostartValue, 7);
  pc.registry.SetString(HKLM, kSettingsKey, kSurvProcessesValue, "1");  // not a number: off
  pc.files.AddFile(std::string(kApp) + "asesurv.dat", std::string(kRecordSize, 'x'));
  const GuardSettings s = model.ReadSettings();
  EXPECT_TRUE(s.startWithWindows);
  EXPECT_TRUE(s.survAutostart);
  EXPECT_FALSE(s.survProcesses);
  model.StartSurveillance(language);
  EXPECT_EQ(Snapshot(), std::string(kRecordSize, 'x')) << "the start deletes and retakes nothing";
  EXPECT_EQ(services.backups, 1);

  // Another folder's guard, other case: not ours. No settings key: created, both off.
  pc.registry.SetString(HKLM, kRun, kRunValueName, "C:\\PROGRAM FILES\\KELVANE\\KVGUARD.EXE");
  pc.registry.FindKey(HKLM, "\\Software\\Kelvane")->subkeys.clear();
  const GuardSettings other = model.ReadSettings();
  EXPECT_FALSE(other.startWithWindows);
  EXPECT_FALSE(other.survAutostart);
  EXPECT_NE(pc.registry.FindKey(HKLM, kSettingsKey), nullptr);
}

TEST_F(GuardModelTest, SnapshotWithoutAWholeRecordIsRetakenAtStart) {
  pc.files.AddFile(std::string(kApp) + "asesurv.dat", std::string(100, 'x'));
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Snapshot().size() % kRecordSize, 0u);
  EXPECT_GE(Snapshot().size(), kRecordSize);
}

TEST_F(GuardModelTest, StartWithWindowsWritesTheRunValueAndDropsTheSnapshot) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(model.SetStartWithWindows(true, prompts));
  ASSERT_NE(pc.registry.FindValue(HKLM, kRun, kRunValueName), nullptr);
  EXPECT_EQ(pc.registry.FindValue(HKLM, kRun, kRunValueName)->text, kProgram);
  EXPECT_EQ(pc.files.Find(model.SnapshotPath()), nullptr);
  EXPECT_FALSE(model.SetStartWithWindows(false, prompts));
  EXPECT_EQ(pc.registry.FindValue(HKLM, kRun, kRunValueName), nullptr);
  EXPECT_TRUE(prompts.log.empty());
}

// A registry that refuses every key opened for writing, as without rights.
class ReadOnlyRegistry : public IRegistry {
 public:
  explicit ReadOnlyRegistry(IRegistry& inner) : inner_(inner) {}
  std::unique_ptr<IRegistryKey> Open(RootKey root, std::string_view path, RegAccess access) override {
    if (access != RegAccess::ReadOnly) return nullptr;
    return inner_.Open(root, path, access);
  }

 private:
  IRegistry& inner_;
};

TEST_F(GuardModelTest, RunValueThatCannotBeWrittenUnticksTheBoxAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ReadOnlyRegistry readOnly(pc.registry);
  Platform limited{readOnly, pc.profiles, pc.files, pc.shell, pc.system, pc.processes, pc.tasks, pc.services};
  GuardModel guard(limited, services, kProgram);
  EXPECT_FALSE(guard.SetStartWithWindows(true, prompts));
  ASSERT_EQ(prompts.log.size(), 1u);
  EXPECT_EQ(prompts.log[0], "error: Failed to set data for 'Kelvane 6 Guard'");
  EXPECT_NE(pc.files.Find(model.SnapshotPath()), nullptr) << "nothing changed, nothing to forget";
  EXPECT_FALSE(guard.WriteSwitches(true, true));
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
    services.processes = {"C:\\PROGRAM FILES\\KELVANE\\KVGUARD.EXE", c.process};
    EXPECT_EQ(model.AcceptsControlMessage(kMsgStopGuard), c.stop) << c.process;
    EXPECT_EQ(model.AcceptsControlMessage(kMsgEntriesEdited), c.snapshot) << c.process;
    EXPECT_TRUE(model.AcceptsControlMessage(kMsgDatabaseChanged)) << c.process;
  }
  services.processesFail = true;
  EXPECT_FALSE(model.AcceptsControlMessage(kMsgStopGuard));
}

TEST_F(GuardModelTest, NewRunValueRaisesTheAlertAndAcceptStoresTheScanItWasBuiltFrom) {
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.registry.SetString(HKCU, kRun, "Planted", "c:\\planted.exe");
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    EXPECT_EQ(alert.InitialTab(), 0);
    EXPECT_EQ(Captions(alert.Rows(0)), (std::vector<std::string>{"Planted"}));
    EXPECT_TRUE(alert.Rows(1).empty());
    EXPECT_FALSE(alert.MayClose());
    // Planted while the alert is open: not accepted unseen.
    pc.registry.SetString(HKCU, kRun, "Second", "c:\\second.exe");
    alert.Accept(pc.files, model.SnapshotPath());
    EXPECT_TRUE(alert.MayClose());
  });
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    EXPECT_EQ(Captions(alert.Rows(0)), (std::vector<std::string>{"Second"}));
    alert.Accept(pc.files, model.SnapshotPath());
  });
  model.Tick(view, prompts);
  EXPECT_TRUE(view.onAutostart.empty());
  EXPECT_EQ(view.timer, (std::vector<bool>{false, true}));
  // Quiet now.
  model.Tick(view, prompts);
  EXPECT_TRUE(prompts.log.empty());
}

TEST_F(GuardModelTest, ChangedValueShowsOnBothTabsAndUndoWritesTheOldOneBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.registry.SetString(HKCU, kRun, "Tool", "c:\\evil.exe");
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    ASSERT_EQ(alert.List(0).size(), 1u);
    ASSERT_EQ(alert.List(1).size(), 1u);
    EXPECT_EQ(alert.List(0)[0].Value.Str(), "c:\\evil.exe");
    EXPECT_EQ(alert.List(1)[0].Value.Str(), "c:\\tool.exe");
    EXPECT_TRUE(alert.Undo(services, pc.files, kApp, model.SnapshotPath(), language, prompts));
  });
  model.Tick(view, prompts);
  EXPECT_EQ(pc.registry.FindValue(HKCU, kRun, "Tool")->text, "c:\\tool.exe");
  EXPECT_TRUE(prompts.log.empty());
  EXPECT_NE(pc.files.Find(model.SnapshotPath()), nullptr) << "the next round snapshots the restored state";
}

TEST_F(GuardModelTest, UndoWithAFailingRestoreShowsLine76AndTheAlertComesBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string before = Snapshot();
  pc.registry.FindKey(HKCU, kRun)->Erase("Tool");
  services.restoreFails = true;
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    EXPECT_EQ(alert.InitialTab(), 1);
    EXPECT_FALSE(alert.Undo(services, pc.files, kApp, model.SnapshotPath(), language, prompts));
    EXPECT_TRUE(alert.MayClose());
  });
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    EXPECT_EQ(Captions(alert.Rows(1)), (std::vector<std::string>{"Tool"}));
    alert.Accept(pc.files, model.SnapshotPath());
  });
  model.Tick(view, prompts);
  EXPECT_EQ(prompts.log, (std::vector<std::string>{"inform: line 76"}));
  EXPECT_TRUE(view.onAutostart.empty());
  EXPECT_NE(Snapshot().size(), before.size());
}

TEST_F(GuardModelTest, UndoLeavesAChangedFileThatCannotBeWrittenBack) {
  // autoexec.bat (group 7) changed: no backup copy exists for it.
  pc.files.AddFile("C:\\autoexec.bat", "@echo off\r\n");
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.files.AddFile("C:\\autoexec.bat", "@echo changed\r\n");
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    ASSERT_EQ(alert.List(0).size(), 1u);
    ASSERT_EQ(alert.List(1).size(), 1u);
    EXPECT_FALSE(alert.Undo(services, pc.files, kApp, model.SnapshotPath(), language, prompts));
  });
  view.onAutostart.push_back([&](AseAlertModel& alert) { alert.Accept(pc.files, model.SnapshotPath()); });
  model.Tick(view, prompts);
  ASSERT_NE(pc.files.Find("C:\\autoexec.bat"), nullptr) << "the file is kept";
  EXPECT_EQ(pc.files.Find("C:\\autoexec.bat")->content, "@echo changed\r\n");
  EXPECT_EQ(prompts.log, (std::vector<std::string>{"inform: line 76"}));

  // With a backup copy the new form goes and the old one comes back.
  pc.files.AddFile(std::string(kApp) + "backup\\autoexec.bat", "@echo off\r\n");
  pc.files.AddFile("C:\\autoexec.bat", "@echo third\r\n");
  services.deleted.clear();
  view.onAutostart.push_back([&](AseAlertModel& alert) {
    alert.Undo(services, pc.files, kApp, model.SnapshotPath(), language, prompts);
  });
  model.Tick(view, prompts);
  EXPECT_EQ(services.deleted.size(), 1u);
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
    EXPECT_EQ(Captions(alert.Rows(0)), (std::vector<std::string>{"Shell", "\\Kept", "\\Dropper", "Implant Service"}));
    EXPECT_EQ(Captions(alert.Rows(1)), (std::vector<std::string>{"Shell", "\\Kept"}));
    EXPECT_FALSE(alert.Undo(services, pc.files, kApp, model.SnapshotPath(), language, prompts));
  });
  view.onAutostart.push_back([&](AseAlertModel& alert) { alert.Accept(pc.files, model.SnapshotPath()); });
  model.Tick(view, prompts);
  // Shell is written back over, never deleted; the changed task is kept, since
  // its old form cannot be written back.
  EXPECT_EQ(services.deleted, (std::vector<std::string>{"1", "Implant"}));
  EXPECT_EQ(services.restored, (std::vector<std::string>{"Shell", "1"}));
  EXPECT_EQ(prompts.log, (std::vector<std::string>{"inform: line 76"}));
}

TEST_F(GuardModelTest, AnErrorInACheckIsShownAndTheTimerRunsOn) {
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.files.SetUnreadable(model.SnapshotPath());
  model.Tick(view, prompts);
  ASSERT_EQ(prompts.log.size(), 1u);
  EXPECT_NE(prompts.log[0].find("asesurv.dat"), std::string::npos);
  EXPECT_EQ(view.timer, (std::vector<bool>{false, true}));
}

TEST_F(GuardModelTest, ZeroRecordSnapshotIsRetakenByTheCheck) {
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.files.AddFile(model.SnapshotPath(), "");
  model.Tick(view, prompts);  // no alert: the scan becomes the snapshot
  EXPECT_GE(Snapshot().size(), kRecordSize);
  pc.registry.SetString(HKCU, kRun, "Planted", "c:\\planted.exe");
  view.onAutostart.push_back([&](AseAlertModel& alert) { alert.Accept(pc.files, model.SnapshotPath()); });
  model.Tick(view, prompts);
  EXPECT_TRUE(view.onAutostart.empty()) << "reported after the retake";
}

TEST_F(GuardModelTest, SnapshotMessageRewritesTheSnapshotFromANewScan) {
  ASSERT_NO_FATAL_FAILURE(Start());
  pc.registry.SetString(HKCU, kRun, "Edited", "c:\\edited.exe");
  model.TakeSnapshot();
  model.Tick(view, prompts);  // no alert expected
  EXPECT_TRUE(prompts.log.empty());
}

TEST_F(GuardModelTest, ProcessAlertAndRemovalFromTheWatchList) {
  ASSERT_NO_FATAL_FAILURE(Start());
  view.autostart = false;
  view.processes = true;
  const std::string watched = std::string(kApp) + "procsurv.dat";
  pc.files.AddFile(watched, "C:\\A.EXE\r\nc:\\windows\\explorer.exe\r\nC:\\B.EXE\r\nC:\\C.EXE\r\n");
  view.onProcess.push_back([&](ProcAlertModel& alert) {
    EXPECT_EQ(alert.Lines(), (std::vector<std::string>{"C:\\A.EXE", "C:\\B.EXE", "C:\\C.EXE"}));
    // Ticks without the removal box do nothing.
    EXPECT_TRUE(alert.Close(false, {true, true, true}, pc.files, watched, prompts));
  });
  view.onProcess.push_back([&](ProcAlertModel& alert) {
    EXPECT_TRUE(alert.Close(true, {true, false, true}, pc.files, watched, prompts));
  });
  view.onProcess.push_back([&](ProcAlertModel& alert) {
    EXPECT_EQ(alert.Lines(), (std::vector<std::string>{"C:\\B.EXE"}));
    EXPECT_TRUE(alert.Close(true, {true}, pc.files, watched, prompts));
  });
  model.Tick(view, prompts);
  EXPECT_TRUE(view.onProcess.empty());
  EXPECT_EQ(pc.files.Find(watched)->content, "c:\\windows\\explorer.exe\r\n");

  // The file gone: the last list stays in force. No process table: quiet.
  pc.files.Delete(watched);
  services.processes.clear();
  model.Tick(view, prompts);
  EXPECT_EQ(model.WatchedFiles(), (std::vector<std::string>{"c:\\windows\\explorer.exe"}));

  // A removal that cannot read the file keeps the window open.
  ProcAlertModel alert({"C:\\X.EXE"});
  EXPECT_FALSE(alert.Close(true, {true}, pc.files, watched, prompts));
  EXPECT_EQ(prompts.log.size(), 1u);
}

}  // namespace
}  // namespace kv::ui
