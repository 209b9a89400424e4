// TCheckUpdateForm's model against the fake machine: the bar, the answers, the
// order file and the hand-over to update.exe.
#include <gtest/gtest.h>

#include "core/language.h"
#include "core/ui/check_update_model.h"
#include "tests/unit/update_fakes.h"

namespace kv::ui {
namespace {

constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
constexpr char kCheckUrl[] = "http://update.kelvane.example/update/checkforupdate.php?version=6.02";

class NullView final : public ICheckUpdateView {
 public:
  std::vector<int> positions;
  int pumps = 0;
  void SetProgress(int position) override { positions.push_back(position); }
  void PumpMessages() override { ++pumps; }
};

LanguageStrings Language() {
  std::vector<std::string> lines(171, "-");
  lines[165] = "wait";
  lines[166] = "impossible";
  lines[167] = "latest";
  lines[168] = "update?";
  lines[170] = "guard stopped";
  return LanguageStrings(lines);
}

class CheckUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override { machine.files.AddFolder("C:\\Program Files\\Kelvane"); }
  CheckUpdateModel Model() {
    return CheckUpdateModel({machine.platform(), http, guard, prompts, language, kApp, std::string(kApp) + "kv6.exe"},
                            view);
  }
  void Answer(const std::string& body) { http.answers[kCheckUrl] = {body}; }
  std::string Ini(const char* key) {
    std::string value;
    machine.profiles.ReadString(std::string(kApp) + "update.ini", "Update", key, value);
    return value;
  }

  fake::FakePlatform machine;
  test::FakeHttp http{machine.files};
  test::FakeGuard guard;
  test::ScriptedPrompts prompts;
  LanguageStrings language = Language();
  NullView view;
};

TEST_F(CheckUpdateTest, TheCheckRunsOnTheFirstTickAndTheBarStopsAtItsEnd) {
  Answer("2");
  CheckUpdateModel model = Model();
  EXPECT_EQ(model.Create(), "wait");
  EXPECT_TRUE(model.TimerEnabled());
  EXPECT_EQ(model.Position(), 0);
  model.Tick();
  EXPECT_EQ(view.positions, std::vector<int>{1});
  EXPECT_EQ(view.pumps, 1);  // drawn before the request blocks
  EXPECT_EQ(http.requests, std::vector<std::string>{kCheckUrl});
  EXPECT_FALSE(model.TimerEnabled());
  // 2: closes without a word.
  EXPECT_TRUE(model.CloseRequested());
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.dat"));
}

TEST_F(CheckUpdateTest, TheServerSettingChoosesTheHost) {
  machine.registry.SetString(RootKey::LocalMachine, "Software\\Kelvane\\6", "UpdateServer", "http://127.0.0.1:4567/");
  http.answers["http://127.0.0.1:4567/update/checkforupdate.php?version=6.02"] = {"0"};
  CheckUpdateModel model = Model();
  model.Create();
  model.Tick();
  EXPECT_EQ(prompts.shown, std::vector<std::string>{"inform: latest"});
}

TEST_F(CheckUpdateTest, MinusOneAndZeroAndEmptyInformAndClose) {
  struct Row {
    const char* body;
    const char* shown;
  };
  for (const Row& row : {Row{"-1", "inform: impossible"}, Row{"0", "inform: latest"}, Row{" \r\n ", "inform: latest"}}) {
    SCOPED_TRACE(row.body);
    prompts.shown.clear();
    Answer(row.body);
    CheckUpdateModel model = Model();
    model.CheckForUpdate();
    EXPECT_EQ(prompts.shown, std::vector<std::string>{row.shown});
    EXPECT_TRUE(model.CloseRequested());
    EXPECT_FALSE(model.EndRequested());
    EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.dat"));
  }
}

TEST_F(CheckUpdateTest, AFailedRequestOrAnUnreadableAnswerKeepsTheDialogOpen) {
  // No answer at all: the request fails.
  CheckUpdateModel failed = Model();
  failed.CheckForUpdate();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].rfind("error: ", 0), 0u);
  EXPECT_FALSE(failed.CloseRequested());
  EXPECT_FALSE(failed.TimerEnabled());
  EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.dat"));

  prompts.shown.clear();
  Answer("1abc");
  CheckUpdateModel garbled = Model();
  garbled.CheckForUpdate();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].rfind("error: ", 0), 0u);
  EXPECT_FALSE(garbled.CloseRequested());
  EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.ini"));
  EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.dat"));
}

TEST_F(CheckUpdateTest, CancelLeavesEverythingAsItWas) {
  machine.files.AddFile(std::string(kApp) + "update.ini", "[Other]\r\nx=1\r\n");
  Answer("1\r\nmore\r\n");
  prompts.answers = {false};
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_EQ(prompts.shown, std::vector<std::string>{"confirm: update?"});
  EXPECT_EQ(machine.files.Find(std::string(kApp) + "update.ini")->content, "[Other]\r\nx=1\r\n");
  EXPECT_TRUE(machine.shell.runs.empty());
  EXPECT_TRUE(model.CloseRequested());
  EXPECT_FALSE(model.EndRequested());
}

TEST_F(CheckUpdateTest, AcceptedUpdateWritesTheOrderStartsTheUpdaterStopsTheGuardAndEnds) {
  machine.files.AddFile(std::string(kApp) + "update.ini", "[Other]\r\nx=1\r\n");
  Answer("1 words");
  guard.running = true;
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_EQ(Ini("FileListDeliverURL"), "http://update.kelvane.example/update/filelist.txt");
  EXPECT_EQ(Ini("FileDownloadBaseURL"), "http://update.kelvane.example/update/");
  EXPECT_EQ(Ini("ApplicationPath"), kApp);
  EXPECT_EQ(Ini("RestartApplication"), std::string(kApp) + "kv6.exe");
  std::string other;
  EXPECT_TRUE(machine.profiles.ReadString(std::string(kApp) + "update.ini", "Other", "x", other));
  EXPECT_EQ(machine.shell.runs, std::vector<std::string>{std::string(kApp) + "update.exe"});
  EXPECT_EQ(guard.stops, 1);
  EXPECT_EQ(prompts.shown, (std::vector<std::string>{"confirm: update?", "inform: guard stopped"}));
  EXPECT_TRUE(model.EndRequested());
  EXPECT_TRUE(model.CloseRequested());
}

TEST_F(CheckUpdateTest, WithoutAGuardNothingIsPostedOrShown) {
  Answer("1");
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_EQ(guard.stops, 0);
  EXPECT_EQ(prompts.shown, std::vector<std::string>{"confirm: update?"});
  EXPECT_TRUE(model.EndRequested());
}

TEST_F(CheckUpdateTest, AnUpdaterThatDoesNotStartLeavesKv6AndTheGuardRunning) {
  Answer("1");
  guard.running = true;
  machine.shell.runFails = true;
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_EQ(guard.stops, 0);
  EXPECT_FALSE(model.EndRequested());
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[1].rfind("error: ", 0), 0u);
}

TEST_F(CheckUpdateTest, AnUnwritableOrderFileStartsNothing) {
  Answer("1");
  machine.files.AddFile(std::string(kApp) + "update.ini", "", attr::ReadOnly);
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_TRUE(machine.shell.runs.empty());
  EXPECT_FALSE(model.EndRequested());
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[1].rfind("error: ", 0), 0u);
}

}  // namespace
}  // namespace kv::ui
