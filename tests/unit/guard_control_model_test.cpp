/*
 * Checks how a GuardControlModel finds, starts and stops the guard process and keeps its button
 * and label in step. One FakeHost serves as both the model's host and its prompts: a test scripts
 * the process list and the outcome of a post, calls the model, then reads back what the host
 * recorded. Language line N reads "line N", so an expected message is named by its number. Each
 * test gets a new host and model, but the steps inside a test build on what the earlier ones left.
 */
#include "core/ui/guard_control_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/language.h"
#include "core/ui/prompts.h"
#include "tests/fakes/fake_platform.h"

namespace kv::ui {
namespace {

constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
// Upper case on purpose beside the mixed case of kApp: the tests expect a match, so the model must
// compare paths without regard to case.
constexpr char kGuardRow[] = "C:\\PROGRAM FILES\\KELVANE\\KVGUARD.EXE";

class FakeHost : public IGuardControlHost, public IPrompts {
 public:
  bool ReadProcesses(std::vector<ProcessRecord>& records) override {
    if (enumerationFails) return false;
    std::vector<std::string> names = processes;
    // The guard appears only after RunFile was recorded, so the model learns of a start from its
    // next process read.
    if (startsOnRun && !runs.empty()) names.push_back(kGuardRow);
    records = fake::RecordsNamed(names);
    return true;
  }
  bool PostToGuard(uint32_t message) override {
    posted.push_back(message);
    return windowExists;
  }
  void RunFile(const std::string& path) override { runs.push_back(path); }
  void Wait(uint32_t ms) override { waited += ms; }
  void SetButtonDown(bool down) override { button = down; }
  void SetLabel(const std::string& text) override { label = text; }
  bool Confirm(const std::string&) override { return true; }
  bool WarnOkCancel(const std::string&) override { return true; }
  void Inform(const std::string& text) override { informed.push_back(text); }
  // Errors share the list of notices, so an empty informed rules out both.
  void Error(const std::string& text) override { informed.push_back(text); }

  std::vector<std::string> processes;
  bool enumerationFails = false;
  bool startsOnRun = false;
  bool windowExists = true;
  std::vector<uint32_t> posted;
  std::vector<std::string> runs, informed;
  uint32_t waited = 0;
  bool button = false;
  std::string label;
};

LanguageStrings Language() {
  std::vector<std::string> lines(80);
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = "line " + std::to_string(i);
  return LanguageStrings(lines);
}

struct GuardControlTest : ::testing::Test {
  // Declared before model, which takes host and language at construction; members are built in
  // this order.
  FakeHost host;
  LanguageStrings language = Language();
  GuardControlModel model{host, host, language, kApp};
};

TEST_F(GuardControlTest, RecognisesOnlyTheGuardOfItsOwnFolder) {
  // The right file name in another folder and a bare name without a folder both fail to match.
  host.processes = {"C:\\OTHER\\KVGUARD.EXE", "kvguard.exe"};
  EXPECT_FALSE(model.IsGuardRunning());
  model.UpdateGuardState();
  EXPECT_FALSE(host.button);
  EXPECT_EQ(host.label, "line 73");
  host.processes.push_back(kGuardRow);
  EXPECT_TRUE(model.IsGuardRunning());
  model.UpdateGuardState();
  EXPECT_TRUE(host.button);
  EXPECT_EQ(host.label, "line 72");
  // The guard's row is still listed, yet an enumeration that fails counts as not running.
  host.enumerationFails = true;
  EXPECT_FALSE(model.IsGuardRunning());
}

TEST_F(GuardControlTest, ButtonStartsAndStops) {
  // Start: the guard appears.
  host.startsOnRun = true;
  model.ButtonClick();
  EXPECT_EQ(host.runs, (std::vector<std::string>{std::string(kApp) + "kvguard.exe"}));
  // The fake adds up the waits, so the total is fixed here, not the number of calls.
  EXPECT_EQ(host.waited, 1000u);
  EXPECT_TRUE(host.button);
  EXPECT_EQ(host.label, "line 72");
  // Stop: 3024 to its window.
  host.startsOnRun = false;
  host.processes = {kGuardRow};
  model.ButtonClick();
  EXPECT_EQ(host.posted, (std::vector<uint32_t>{3024}));
  EXPECT_TRUE(host.informed.empty());
  // It ended later: the timer notices.
  host.processes.clear();
  model.TimerTick();
  EXPECT_FALSE(host.button);
  EXPECT_EQ(host.label, "line 73");
}

TEST_F(GuardControlTest, FailuresShowLines74And75) {
  host.processes = {kGuardRow};
  host.windowExists = false;
  model.ButtonClick();
  // The post failed, so the guard still runs and the button has to stay down.
  EXPECT_TRUE(host.button);
  EXPECT_EQ(host.informed, (std::vector<std::string>{"line 74"}));
  host.processes.clear();
  host.informed.clear();
  model.ButtonClick();  // the file is missing: nothing appears
  EXPECT_FALSE(host.button);
  EXPECT_EQ(host.informed, (std::vector<std::string>{"line 75"}));
  // With the button up the timer does nothing.
  host.processes = {kGuardRow};
  model.TimerTick();
  EXPECT_FALSE(host.button);
}

TEST_F(GuardControlTest, DatabaseChangeIsPostedOnlyToARunningGuardAndAnEditAlways) {
  model.DatabaseChanged();
  EXPECT_TRUE(host.posted.empty());
  host.processes = {kGuardRow};
  model.DatabaseChanged();
  model.EntryEdited();
  // The call made without a guard left nothing queued: one 3025 and one 3027 are the whole list.
  EXPECT_EQ(host.posted, (std::vector<uint32_t>{3025, 3027}));
}

}  // namespace
}  // namespace kv::ui
