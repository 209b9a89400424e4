// update.exe's model against the fake machine: a signed release is fetched,
// checked whole and only then installed; every failure leaves the installed
// files as they were and starts nothing.
#include <gtest/gtest.h>

#include "core/crypto.h"
#include "core/release.h"
#include "core/trusted_keys.h"
#include "core/ui/updater_model.h"
#include "tests/unit/update_fakes.h"

namespace kv::ui {
namespace {

constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
constexpr char kBase[] = "http://127.0.0.1/update/";

std::string App(const std::string& name) { return kApp + name; }

class RecordingView final : public IUpdaterView {
 public:
  std::vector<std::string> fileLabels;
  std::string status[2];
  int single = -1;
  int fullMax = -1;
  int fullSteps = 0;
  void SetFileLabel(const std::string& text) override { fileLabels.push_back(text); }
  void SetFullLabel(const std::string&) override {}
  void SetStatus(int panel, const std::string& text) override { status[panel] = text; }
  void SetSingleProgress(int percent) override { single = percent; }
  void SetFullRange(int maximum) override { fullMax = maximum; }
  void StepFull() override { ++fullSteps; }
  void PumpMessages() override {}
};

struct Release {
  std::map<std::string, std::string> files;  // published name -> content
  std::string list;
  std::string version = "6.03";
};

class UpdaterTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(crypto::Ed25519NewKey(seed_, publicKey_));
    machine.system.moduleFileName = App("update.exe");
    machine.system.windowsFolder = "C:\\WINDOWS";
    machine.system.systemFolder = "C:\\WINDOWS\\system32";
    std::string lng;
    for (int i = 0; i <= 14; ++i) lng += "line" + std::to_string(i) + (i == 5 ? " %d of %d" : i == 9 ? " %s" : "") + "\r\n";
    machine.files.AddFile(App("update.lng"), lng);
    machine.files.AddFile(App("update.exe"), "old updater");
    machine.files.AddFile(App("kv6.exe"), "old kv6");
    machine.files.AddFile(App("kv6.lng"), "old texts");
    machine.files.AddFolder("C:\\WINDOWS\\system32");
    WriteOrder();
  }

  void WriteOrder() {
    const std::string ini = App("update.ini");
    machine.profiles.WriteString(ini, "Update", "FileListDeliverURL", std::string(kBase) + "filelist.txt");
    machine.profiles.WriteString(ini, "Update", "FileDownloadBaseURL", kBase);
    machine.profiles.WriteString(ini, "Update", "ApplicationPath", kApp);
    machine.profiles.WriteString(ini, "Update", "RestartApplication", App("kv6.exe"));
  }

  // Publishes a release signed with the trusted key (or `signingSeed`).
  void Publish(const Release& release, std::string signingSeed = {}) {
    ReleaseManifest manifest;
    manifest.product = "Kelvane 6";
    manifest.version = release.version;
    manifest.list = {release.list.size(), crypto::Sha256Hex(release.list)};
    for (const auto& [name, content] : release.files) {
      manifest.files[name] = {content.size(), crypto::Sha256Hex(content)};
      http.answers[kBase + name] = {content};
    }
    const std::string text = WriteManifest(manifest);
    std::string signature;
    ASSERT_TRUE(crypto::Ed25519Sign(text, signingSeed.empty() ? seed_ : signingSeed, signature));
    http.answers[std::string(kBase) + "manifest.txt"] = {text};
    http.answers[std::string(kBase) + "manifest.sig"] = {signature};
    http.answers[std::string(kBase) + "filelist.txt"] = {release.list};
  }

  Release Standard() {
    Release release;
    release.files = {{"kv6.exe", "new kv6"}, {"kv6.lng", "new texts"}, {"update.exe", "new updater"},
                     {"extra.dll", "brand new"}};
    release.list =
        "kv6.exe|{APPPATH}\r\nkv6.lng|{apppath}\r\nupdate.exe|{APPPATH}\r\nbad line with blanks|{APPPATH}\r\n"
        "extra.dll|{SYSPATH}\r\n";
    return release;
  }

  UpdaterModel::Outcome Run() {
    UpdaterModel model({machine.platform(), http, moves, processes, prompts, {publicKey_}, "6.02"});
    EXPECT_TRUE(model.HasOrder());
    if (!model.Create()) return UpdaterModel::Outcome::End;
    return model.Run(view);
  }

  std::string Content(const std::string& path) {
    const auto* node = machine.files.Find(path);
    return node ? node->content : "<none>";
  }

  // The installed files as they were before, nothing started, no file left beside them.
  void ExpectUntouched() {
    EXPECT_EQ(Content(App("kv6.exe")), "old kv6");
    EXPECT_EQ(Content(App("kv6.lng")), "old texts");
    EXPECT_EQ(Content(App("update.exe")), "old updater");
    EXPECT_EQ(Content("C:\\WINDOWS\\system32\\extra.dll"), "<none>");
    EXPECT_TRUE(machine.shell.runs.empty());
    std::vector<FolderItem> items;
    ASSERT_TRUE(machine.files.ListFolder(kApp, items));
    for (const FolderItem& item : items) {
      EXPECT_EQ(item.name.find(".kv"), std::string::npos) << item.name;
      EXPECT_EQ(item.name.find("updatemanifest"), std::string::npos) << item.name;
    }
  }

  std::string LastError() const {
    for (auto it = prompts.shown.rbegin(); it != prompts.shown.rend(); ++it) {
      if (it->rfind("error: ", 0) == 0) return *it;
    }
    return {};
  }

  fake::FakePlatform machine;
  test::FakeHttp http{machine.files};
  test::FakeMoves moves{machine.files};
  test::FakeProcesses processes;
  test::ScriptedPrompts prompts;
  RecordingView view;
  std::string seed_, publicKey_;
};

TEST_F(UpdaterTest, WithoutTheOrderFileThereIsNothingToDo) {
  machine.files.Delete(App("update.ini"));
  UpdaterModel model({machine.platform(), http, moves, processes, prompts, {publicKey_}, "6.02"});
  EXPECT_FALSE(model.HasOrder());
}

TEST_F(UpdaterTest, MissingLanguageFileOrCancelEndsBeforeAnythingIsFetched) {
  prompts.answers = {false};
  EXPECT_EQ(Run(), UpdaterModel::Outcome::End);
  EXPECT_EQ(prompts.shown, std::vector<std::string>{"confirm: line2"});
  EXPECT_TRUE(http.requests.empty());

  prompts.shown.clear();
  machine.files.Delete(App("update.lng"));
  EXPECT_EQ(Run(), UpdaterModel::Outcome::End);
  EXPECT_EQ(prompts.shown, std::vector<std::string>{"error: Language file not found. Updater can't proceed."});
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(UpdaterTest, MissingOrderKeysEndWithTheirMessage) {
  struct Row {
    const char* key;
    const char* message;
  };
  for (const Row& row : {Row{"FileListDeliverURL", "inform: line3"}, Row{"ApplicationPath", "inform: line10"},
                         Row{"FileDownloadBaseURL", "inform: line11"}}) {
    SCOPED_TRACE(row.key);
    WriteOrder();
    machine.profiles.WriteString(App("update.ini"), "Update", row.key, "");
    prompts.shown.clear();
    EXPECT_EQ(Run(), UpdaterModel::Outcome::End);
    EXPECT_EQ(prompts.shown.back(), row.message);
    EXPECT_TRUE(http.requests.empty());
  }
}

TEST_F(UpdaterTest, InstallsASignedReleaseAndRestarts) {
  Publish(Standard());
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Completed);
  EXPECT_EQ(Content(App("kv6.exe")), "new kv6");
  EXPECT_EQ(Content(App("kv6.lng")), "new texts");
  EXPECT_EQ(Content(App("update.exe")), "new updater");
  EXPECT_EQ(Content("C:\\WINDOWS\\system32\\extra.dll"), "brand new");
  // The running updater was moved aside by renaming, not overwritten.
  EXPECT_NE(std::find(moves.moves.begin(), moves.moves.end(), App("update.exe") + " -> " + App("update.exe.kvold")),
            moves.moves.end());
  EXPECT_EQ(machine.shell.runs, std::vector<std::string>{App("kv6.exe")});
  EXPECT_EQ(prompts.shown.back(), "inform: line12");
  EXPECT_FALSE(machine.files.FileExists(App("updatefilelist.dat")));
  // Five lines, one of them malformed: the bar ends one step short.
  EXPECT_EQ(view.fullMax, 5);
  EXPECT_EQ(view.fullSteps, 4);
  EXPECT_EQ(view.fileLabels.back(), "extra.dll [ >> C:\\WINDOWS\\system32\\ ]");
  EXPECT_EQ(view.single, 100);
  EXPECT_EQ(view.status[1], "line5 9 of 9");
  // It waited for kv6 and the guard of its folder.
  EXPECT_NE(std::find(processes.asked.begin(), processes.asked.end(), App("kvguard.exe")), processes.asked.end());
  EXPECT_NE(std::find(processes.asked.begin(), processes.asked.end(), App("kv6.exe")), processes.asked.end());
  // Every file was fetched before the first one was replaced.
  EXPECT_EQ(http.requests.size(), 3u + 4u);
}

// The maker moves to a new key: an updater trusting both installs a release signed with either.
TEST_F(UpdaterTest, TrustsEachKeyOfItsSet) {
  std::string newSeed, newKey;
  ASSERT_TRUE(crypto::Ed25519NewKey(newSeed, newKey));
  Publish(Standard(), newSeed);
  UpdaterModel model({machine.platform(), http, moves, processes, prompts, {publicKey_, newKey}, "6.02"});
  ASSERT_TRUE(model.Create());
  EXPECT_EQ(model.Run(view), UpdaterModel::Outcome::Completed);
  EXPECT_EQ(Content(App("kv6.exe")), "new kv6");
}

TEST_F(UpdaterTest, ABuildWithoutAKeyRefusesBeforeFetchingAnything) {
  Publish(Standard());
  UpdaterModel model({machine.platform(), http, moves, processes, prompts, {}, "6.02"});
  ASSERT_TRUE(model.Create());
  EXPECT_EQ(model.Run(view), UpdaterModel::Outcome::Failed);
  EXPECT_NE(LastError().find(kNoUpdateKeyMessage), std::string::npos) << LastError();
  EXPECT_TRUE(http.requests.empty());
  ExpectUntouched();
}

TEST_F(UpdaterTest, AnEmptyRestartStartsNothing) {
  Publish(Standard());
  machine.profiles.WriteString(App("update.ini"), "Update", "RestartApplication", "");
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Completed);
  EXPECT_TRUE(machine.shell.runs.empty());
  EXPECT_EQ(prompts.shown.back(), "inform: line12");
}

TEST_F(UpdaterTest, AnEmptyListEndsWithItsMessage) {
  Release release;
  release.list = "";
  Publish(release);
  EXPECT_EQ(Run(), UpdaterModel::Outcome::End);
  EXPECT_EQ(prompts.shown.back(), "inform: line13");
  ExpectUntouched();
}

TEST_F(UpdaterTest, EveryTamperedOrFailedReleaseLeavesTheInstallationAsItWas) {
  struct Case {
    const char* name;
    std::function<void(UpdaterTest&)> tamper;
    UpdaterModel::Outcome outcome = UpdaterModel::Outcome::Failed;
  };
  const Case cases[] = {
      {"bad signature",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         t.http.answers[std::string(kBase) + "manifest.sig"].body[5] ^= 1;
       }},
      {"signed with another key",
       [](UpdaterTest& t) {
         std::string otherSeed, otherKey;
         crypto::Ed25519NewKey(otherSeed, otherKey);
         t.Publish(t.Standard(), otherSeed);
       }},
      {"manifest changed after signing",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         std::string& text = t.http.answers[std::string(kBase) + "manifest.txt"].body;
         text.replace(text.find("6.03"), 4, "6.99");
       }},
      {"wrong digest",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         t.http.answers[std::string(kBase) + "kv6.lng"].body = "NEW texts";
       }},
      {"size + 1",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         t.http.answers[std::string(kBase) + "extra.dll"].body += "!";
       }},
      {"list changed",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         t.http.answers[std::string(kBase) + "filelist.txt"].body += "kv6.exe|C:\\Other\\\r\n";
       },
       UpdaterModel::Outcome::End},  // longer than the description allows: not fetched
      {"lower version",
       [](UpdaterTest& t) {
         Release release = t.Standard();
         release.version = "6.01";
         t.Publish(release);
       }},
      {"same version",
       [](UpdaterTest& t) {
         Release release = t.Standard();
         release.version = "6.02";
         t.Publish(release);
       }},
      {"a ..\\x name",
       [](UpdaterTest& t) {
         Release release = t.Standard();
         release.list += "..\\x|{APPPATH}\r\n";
         t.Publish(release);
       }},
      {"a name outside the release",
       [](UpdaterTest& t) {
         Release release = t.Standard();
         release.list += "other.exe|{APPPATH}\r\n";
         t.Publish(release);
       }},
      {"404 halfway",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         t.http.answers.erase(std::string(kBase) + "update.exe");
       }},
      {"no manifest", [](UpdaterTest& t) { t.Publish(t.Standard()); t.http.answers.erase(std::string(kBase) + "manifest.txt"); },
       UpdaterModel::Outcome::End},
      {"kv6 does not end",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         t.processes.ended = false;
       }},
      {"a replacement fails part way",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         t.moves.failTo.insert("c:\\windows\\system32\\extra.dll");
       }},
      {"an installed file cannot be moved aside",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         t.moves.failTo.insert(fake::Lower(App("update.exe.kvold")));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
      http.answers.clear();
    http.requests.clear();
    prompts.shown.clear();
    moves.failTo.clear();
    processes.ended = true;
    c.tamper(*this);
    EXPECT_EQ(Run(), c.outcome);
    if (c.outcome == UpdaterModel::Outcome::Failed) {
      EXPECT_EQ(LastError().rfind("error: line14", 0), 0u) << LastError();
    } else {
      EXPECT_EQ(prompts.shown.back().rfind("inform: line8", 0), 0u) << prompts.shown.back();
    }
    ExpectUntouched();
  }
}

TEST_F(UpdaterTest, AFailedRollbackNamesTheFilesNotPutBack) {
  Publish(Standard());
  moves.failTo.insert("c:\\windows\\system32\\extra.dll");
  moves.failTo.insert(fake::Lower(App("kv6.exe")));  // kv6.exe cannot be put back either
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Failed);
  EXPECT_NE(LastError().find("could not be put back:\r\n" + App("kv6.exe")), std::string::npos) << LastError();
  EXPECT_TRUE(machine.shell.runs.empty());
}

TEST_F(UpdaterTest, ALanguageFileWithoutTheFailureLineStillReportsTheFailure) {
  std::string lng;
  for (int i = 0; i <= 13; ++i) lng += "line" + std::to_string(i) + "\r\n";
  machine.files.WriteWhole(App("update.lng"), lng);
  Release release = Standard();
  release.version = "6.01";
  Publish(release);
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Failed);
  EXPECT_EQ(LastError().rfind("error: The update failed and has been stopped.", 0), 0u) << LastError();
  ExpectUntouched();
}

TEST_F(UpdaterTest, TheUpdatersOldCopyIsRemovedAtItsNextStart) {
  machine.files.AddFile(App("update.exe.kvold"), "older updater");
  EXPECT_EQ(Run(), UpdaterModel::Outcome::End);  // nothing published
  EXPECT_FALSE(machine.files.FileExists(App("update.exe.kvold")));
}

}  // namespace
}  // namespace kv::ui
