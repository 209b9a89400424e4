// update.exe's model against the fake machine: a signed release is fetched,
// checked whole and only then installed; every failure leaves the installed
// files as they were and starts nothing.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/crypto.h"
#include "core/release.h"
#include "core/trusted_keys.h"
#include "core/ui/updater_model.h"
#include "tests/unit/shipped_language.h"
#include "tests/unit/update_fakes.h"

namespace kv::ui {
namespace {

// Folder and base address both end with their separator, so a plain file name can be appended
// directly.
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
constexpr char kBase[] = "http://127.0.0.1/update/";

std::string App(const std::string& name) { return kApp + name; }

// Keeps what the updater displayed. File labels are collected in order, while for the other values
// only the last one remains; -1 means the progress was never set. Only panels 0 and 1 have room in
// the status array.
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

// The list and the files are separate, so a test can list a name that the release does not hold.
// The default version is one step above the 6.02 that the models are built with.
struct Release {
  std::map<std::string, std::string> files;  // published name -> content
  std::string list;
  std::string version = "6.03";
};

// Holds an installed copy of the program and a server in memory. Publish fills the server and Run
// is one start of the updater. Files, settings and answers stay between runs of one test, so a
// second Run meets what the first one left.
class UpdaterTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Each test gets its own key pair, and Publish signs with its seed unless told otherwise.
    // Models made by Run trust only this public key.
    ASSERT_TRUE(crypto::Ed25519NewKey(seed_, publicKey_));
    machine.system.moduleFileName = App("update.exe");
    machine.system.windowsFolder = "C:\\WINDOWS";
    machine.system.systemFolder = "C:\\WINDOWS\\system32";
    std::string lng;
    for (int i = 0; i <= 14; ++i) lng += "line" + std::to_string(i) + (i == 5 ? " %d of %d" : i == 9 ? " %s" : "") + "\r\n";
    // The reasons after line 14 as the shipped English file says them.
    const std::vector<std::string> english = test::ShippedEnglishUpdate();
    for (size_t i = 15; i < english.size(); ++i) lng += english[i] + "\r\n";
    machine.files.AddFile(App("update.lng"), lng);
    // These "old" contents are what ExpectUntouched compares with later. No extra.dll is created,
    // so the standard release both replaces files and adds one.
    machine.files.AddFile(App("update.exe"), "old updater");
    machine.files.AddFile(App("kv6.exe"), "old kv6");
    machine.files.AddFile(App("kv6.lng"), "old texts");
    machine.files.AddFolder("C:\\WINDOWS\\system32");
    WriteOrder();
  }

  // Can be called again inside a test to put back settings that an earlier row has changed.
  void WriteOrder() {
    const std::string ini = App("update.ini");
    machine.profiles.WriteString(ini, "Update", "FileListDeliverURL", std::string(kBase) + "filelist.txt");
    machine.profiles.WriteString(ini, "Update", "FileDownloadBaseURL", kBase);
    machine.profiles.WriteString(ini, "Update", "ApplicationPath", kApp);
    machine.profiles.WriteString(ini, "Update", "RestartApplication", App("kv6.exe"));
  }

  // Publishes a release signed with the trusted key (or `signingSeed`).
  void Publish(const Release& release, std::string signingSeed = {}) {
    // Builds a chain: the signature covers the manifest, and the manifest holds the size and
    // SHA-256 of the list and of each file. Changing one answer afterwards therefore breaks a
    // link. Answers from an earlier call stay unless the test clears them or the names are the
    // same.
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
    // The signed text is the same string that is served as manifest.txt, so the bytes match
    // exactly.
    ASSERT_TRUE(crypto::Ed25519Sign(text, signingSeed.empty() ? seed_ : signingSeed, signature));
    http.answers[std::string(kBase) + "manifest.txt"] = {text};
    http.answers[std::string(kBase) + "manifest.sig"] = {signature};
    http.answers[std::string(kBase) + "filelist.txt"] = {release.list};
  }

  Release Standard() {
    Release release;
    release.files = {{"kv6.exe", "new kv6"}, {"kv6.lng", "new texts"}, {"update.exe", "new updater"},
                     {"extra.dll", "brand new"}};
    // Five lines for four files. The fourth line splits at its blanks into five fields instead of
    // a name and a folder, so it installs nothing. One placeholder is in lower case, and one file
    // goes to the system folder.
    release.list =
        "kv6.exe|{APPPATH}\r\nkv6.lng|{apppath}\r\nupdate.exe|{APPPATH}\r\nbad line with blanks|{APPPATH}\r\n"
        "extra.dll|{SYSPATH}\r\n";
    return release;
  }

  Release Versioned(const std::string& version) {
    Release release = Standard();
    release.version = version;
    // The version is added to each content, as in "new kv6 6.04", so a test can tell which release
    // a file came from.
    for (auto& [name, content] : release.files) content += " " + version;
    return release;
  }

  UpdaterModel::Outcome Run() {
    // The steps follow the order of a real start: first finish or undo an interrupted swap, then
    // read the order, and only then fetch and install. A failed recovery and a refused Create both
    // come back as End, so tests that need the difference look at the prompts or the requests.
    UpdaterModel model({machine.platform(), http, moves, names, processes, prompts, {publicKey_}, "6.02"});
    if (!model.RecoverSwap()) return UpdaterModel::Outcome::End;
    EXPECT_TRUE(model.HasOrder());
    if (!model.Create()) return UpdaterModel::Outcome::End;
    return model.Run(view);
  }

  // The version of the kept description of the installed release, when it verifies.
  std::string KeptVersion() {
    // The "0" is only the version to fall back on and is not looked at here. What counts is
    // whether a manifest came back, which a description that fails its signature does not give.
    const InstalledRelease installed = ReadInstalledRelease(machine.files, kApp, {publicKey_}, "0");
    return installed.manifest ? installed.manifest->version : "<none>";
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
      // The pattern ".kv" finds leftovers ending in .kvnew as well as .kvold.
      EXPECT_EQ(item.name.find(".kv"), std::string::npos) << item.name;
      EXPECT_EQ(item.name.find("updatemanifest"), std::string::npos) << item.name;
    }
  }

  std::string LastError() const {
    const std::vector<std::string> log = prompts.Log();
    // Searches from the end for the newest error. The text keeps its "error: " prefix, which
    // callers include when they compare the start. Without an error the result is empty.
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (it->rfind("error: ", 0) == 0) return *it;
    }
    return {};
  }

  // Has to stay above the HTTP and move fakes, which keep references to its file system. The move
  // fake also hooks into that file system when it is built.
  fake::FakePlatform machine;
  test::FakeHttp http{machine.files};
  test::FakeMoves moves{machine.files};
  test::FakeFileNames names;
  test::FakeProcesses processes;
  fake::ScriptedPrompts prompts;
  RecordingView view;
  std::string seed_, publicKey_;
};

TEST_F(UpdaterTest, WithoutTheOrderFileThereIsNothingToDo) {
  machine.files.Delete(App("update.ini"));
  // Built by hand, because Run expects an order file to be there.
  UpdaterModel model({machine.platform(), http, moves, names, processes, prompts, {publicKey_}, "6.02"});
  EXPECT_FALSE(model.HasOrder());
}

TEST_F(UpdaterTest, MissingLanguageFileOrCancelEndsBeforeAnythingIsFetched) {
  // The single scripted answer declines the first confirmation.
  prompts.answers = {false};
  EXPECT_EQ(Run(), UpdaterModel::Outcome::End);
  EXPECT_EQ(prompts.Log(), std::vector<std::string>{"confirm: line2"});
  EXPECT_TRUE(http.requests.empty());

  prompts.shown.clear();
  // The message is then a fixed English one, since there is no language file to take it from.
  machine.files.Delete(App("update.lng"));
  EXPECT_EQ(Run(), UpdaterModel::Outcome::End);
  EXPECT_EQ(prompts.Log(), std::vector<std::string>{"error: Language file not found. Updater can't proceed."});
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
    // Restores the key emptied by the previous row, so only one is missing at a time. An empty
    // value counts as missing.
    WriteOrder();
    machine.profiles.WriteString(App("update.ini"), "Update", row.key, "");
    prompts.shown.clear();
    EXPECT_EQ(Run(), UpdaterModel::Outcome::End);
    EXPECT_EQ(prompts.Log().back(), row.message);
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
  EXPECT_EQ(prompts.Log().back(), "inform: line12");
  EXPECT_FALSE(machine.files.FileExists(App("updatefilelist.dat")));
  // Five lines, one of them malformed: the bar ends one step short.
  EXPECT_EQ(view.fullMax, 5);
  EXPECT_EQ(view.fullSteps, 4);
  EXPECT_EQ(view.fileLabels.back(), "extra.dll [ >> C:\\WINDOWS\\system32\\ ]");
  EXPECT_EQ(view.single, 100);
  // The last file is extra.dll with the content "brand new", which is 9 bytes long.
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
  // Signed with the second key of the set, so the check has to go on after the first key does not
  // fit.
  Publish(Standard(), newSeed);
  UpdaterModel model({machine.platform(), http, moves, names, processes, prompts, {publicKey_, newKey}, "6.02"});
  ASSERT_TRUE(model.Create());
  EXPECT_EQ(model.Run(view), UpdaterModel::Outcome::Completed);
  EXPECT_EQ(Content(App("kv6.exe")), "new kv6");
}

TEST_F(UpdaterTest, ABuildWithoutAKeyRefusesBeforeFetchingAnything) {
  Publish(Standard());
  UpdaterModel model({machine.platform(), http, moves, names, processes, prompts, {}, "6.02"});
  // Create still succeeds without keys; the refusal comes from Run, before the first request.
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
  EXPECT_EQ(prompts.Log().back(), "inform: line12");
}

TEST_F(UpdaterTest, AnEmptyListEndsWithItsMessage) {
  Release release;
  release.list = "";
  Publish(release);
  // The empty list is correctly signed, so the run ends with its own message and not as a failure.
  EXPECT_EQ(Run(), UpdaterModel::Outcome::End);
  EXPECT_EQ(prompts.Log().back(), "inform: line13");
  ExpectUntouched();
}

TEST_F(UpdaterTest, EveryTamperedOrFailedReleaseLeavesTheInstallationAsItWas) {
  // The action prepares the server for one case, usually by publishing a good release and then
  // spoiling a single thing. Failed is the outcome unless a case names another.
  struct Case {
    const char* name;
    std::function<void(UpdaterTest&)> tamper;
    UpdaterModel::Outcome outcome = UpdaterModel::Outcome::Failed;
  };
  const Case cases[] = {
      {"bad signature",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         // One flipped bit in the signature is enough to make it invalid.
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
         // The new text has the same length and is still a valid version, so the signature is what
         // gives the change away.
         text.replace(text.find("6.03"), 4, "6.99");
       }},
      {"wrong digest",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         // "NEW texts" has the same 9 bytes as the published text, so the size agrees and only the
         // digest differs.
         t.http.answers[std::string(kBase) + "kv6.lng"].body = "NEW texts";
       }},
      {"size + 1",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         // The manifest promises 9 bytes and the server now sends 10.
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
      {"same version, installed files whole",  // the same version is installed again only to repair
       [](UpdaterTest& t) {
         Release release;
         release.version = "6.02";
         release.files = {{"kv6.exe", "old kv6"}, {"kv6.lng", "old texts"}, {"update.exe", "old updater"}};
         release.list = "kv6.exe|{APPPATH}\r\nkv6.lng|{APPPATH}\r\nupdate.exe|{APPPATH}\r\n";
         t.Publish(release);
       }},
      {"a ..\\x name",
       [](UpdaterTest& t) {
         Release release = t.Standard();
         // The name is added before publishing, so the signature and the digest of the list are
         // right. What is left to refuse it is the check of the name itself.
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
         // In the list extra.dll comes after the three files of the program folder. A failure here
         // must not leave new versions of those behind.
         t.moves.failTo.insert("c:\\windows\\system32\\extra.dll");
       }},
      {"an installed file cannot be moved aside",
       [](UpdaterTest& t) {
         t.Publish(t.Standard());
         // The fake compares targets in lower case, so the name has to be lowered before it is
         // entered.
         t.moves.failTo.insert(fake::Lower(App("update.exe.kvold")));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
      http.answers.clear();
    // Server, prompts and faults are reset for each case, but the installed files are not. They
    // are right for the next case because ExpectUntouched has just checked them.
    http.requests.clear();
    prompts.shown.clear();
    moves.failTo.clear();
    processes.ended = true;
    c.tamper(*this);
    EXPECT_EQ(Run(), c.outcome);
    if (c.outcome == UpdaterModel::Outcome::Failed) {
      EXPECT_EQ(LastError().rfind("error: line14", 0), 0u) << LastError();
    } else {
      EXPECT_EQ(prompts.Log().back().rfind("inform: line8", 0), 0u) << prompts.Log().back();
    }
    ExpectUntouched();
  }
}

TEST_F(UpdaterTest, AFailedRollbackNamesTheFilesNotPutBack) {
  Publish(Standard());
  moves.failTo.insert("c:\\windows\\system32\\extra.dll");
  // A listed target refuses each move onto it, the one bringing the new file as well as the one
  // bringing the old copy back.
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
  // The first fetch already fails, yet the old copy is gone afterwards: the cleanup does not
  // depend on a successful update.
  EXPECT_EQ(Run(), UpdaterModel::Outcome::End);  // nothing published
  EXPECT_FALSE(machine.files.FileExists(App("update.exe.kvold")));
}

TEST_F(UpdaterTest, AReplayedOlderReleaseIsRefusedOnceANewerOneIsInstalled) {
  // The updater's built-in version stays 6.02: only the kept description knows of 6.04.
  Publish(Versioned("6.04"));
  ASSERT_EQ(Run(), UpdaterModel::Outcome::Completed);
  EXPECT_EQ(Content(App("kv6.exe")), "new kv6 6.04");
  EXPECT_EQ(KeptVersion(), "6.04");

  // Both releases carry a good signature and are above the built-in 6.02. Only the kept
  // description of 6.04 can refuse them, and the equal version is refused like the lower one.
  for (const char* older : {"6.03", "6.04"}) {
    SCOPED_TRACE(older);
    http.answers.clear();
    machine.shell.runs.clear();
    Publish(Versioned(older));
    EXPECT_EQ(Run(), UpdaterModel::Outcome::Failed);
    EXPECT_NE(LastError().find("not newer than the installed version (6.04)"), std::string::npos) << LastError();
    EXPECT_EQ(Content(App("kv6.exe")), "new kv6 6.04");
    EXPECT_EQ(Content(App("update.exe")), "new updater 6.04");
    EXPECT_EQ(KeptVersion(), "6.04");
    EXPECT_TRUE(machine.shell.runs.empty());
  }
}

TEST_F(UpdaterTest, AKeptDescriptionThatDoesNotVerifyIsIgnoredAndSaidSo) {
  Publish(Versioned("6.04"));
  ASSERT_EQ(Run(), UpdaterModel::Outcome::Completed);
  std::string text = Content(App("kvrelease.txt"));
  // The changed version is still well formed, but the stored signature no longer fits the text.
  // The version passed in, 6.02, is then used instead of 9.99.
  text.replace(text.find("6.04"), 4, "9.99");
  machine.files.WriteWhole(App("kvrelease.txt"), text);
  EXPECT_EQ(ReadInstalledRelease(machine.files, kApp, {publicKey_}, "6.02").version, "6.02");

  http.answers.clear();
  Publish(Versioned("6.03"));  // newer than the built-in version: accepted again
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Completed);
  // The note is part of the last message, so the user learns of it although the update succeeded.
  EXPECT_NE(prompts.Log().back().find("description does not verify"), std::string::npos)
      << prompts.Log().back();
  EXPECT_EQ(KeptVersion(), "6.03");
}

TEST_F(UpdaterTest, TheInstalledReleaseIsInstalledAgainOnlyToRepairIt) {
  Publish(Versioned("6.03"));
  ASSERT_EQ(Run(), UpdaterModel::Outcome::Completed);
  // The same release is still published and the files already match it, so a second run has
  // nothing to repair.
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Failed);
  EXPECT_NE(LastError().find("the installed files match it"), std::string::npos) << LastError();

  // One file is missing and another has the wrong content. With such differences the same version
  // is accepted and both files are written anew.
  machine.files.Delete(App("kv6.exe"));
  machine.files.WriteWhole(App("kv6.lng"), "damaged");
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Completed);
  EXPECT_EQ(Content(App("kv6.exe")), "new kv6 6.03");
  EXPECT_EQ(Content(App("kv6.lng")), "new texts 6.03");
}

// A type of its own for the simulated stop, so the catch below takes nothing else and a real
// exception still fails the test.
struct PowerLoss {};

// A run stopped before each change of the files in turn (as a power loss
// stops it), then a new start: the folders end whole every time, with the old
// release or the new one, and the next run ends with the new one.
TEST(UpdaterPowerLoss, EveryStopEndsWholeAfterTheNextStart) {
  // Lets the loop build a fresh machine for each pass. TestBody is pure virtual in the test base
  // class and must be defined, and SetUp has to be called by hand because the framework does not
  // run these objects.
  struct World : UpdaterTest {
    void TestBody() override {}
  };
  // Reduces the machine to one word. The four files and the kept description must belong together:
  // new files without their description count as broken, and so does a mix of old and new. The
  // broken text lists the contents for the failure message.
  const auto state = [](World& w) {
    const std::vector<std::string> files = {w.Content(App("kv6.exe")), w.Content(App("kv6.lng")),
                                            w.Content(App("update.exe")),
                                            w.Content("C:\\WINDOWS\\system32\\extra.dll")};
    if (files == std::vector<std::string>{"old kv6", "old texts", "old updater", "<none>"} &&
        w.KeptVersion() == "<none>")
      return std::string("old");
    if (files == std::vector<std::string>{"new kv6", "new texts", "new updater", "brand new"} &&
        w.KeptVersion() == "6.03")
      return std::string("new");
    return "broken: " + files[0] + ", " + files[1] + ", " + files[2] + ", " + files[3] + ", " + w.KeptVersion();
  };
  std::set<std::string> seen;
  std::set<std::string> notes;
  // The loop has no fixed end. If a full update makes N changes, passes 0 to N - 1 are stopped,
  // and pass N gets through and leaves the loop.
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE(stopAt);
    World w;
    w.SetUp();
    w.Publish(w.Standard());
    int changes = 0;
    std::string stoppedAt;
    w.machine.files.beforeChange = [&](std::string_view path) {
      // The hook runs before a change is made, so with stopAt 0 nothing has been changed when the
      // run stops, and with 3 exactly three changes are done.
      if (changes++ == stopAt) {
        stoppedAt = std::string(path);
        throw PowerLoss{};
      }
    };
    bool stopped = false;
    // The exception leaves the files as they are but destroys the model inside Run. A hold of the
    // fake moves gives up its lock when it is destroyed, much as the system frees the files of a
    // program that has ended.
    try {
      w.Run();
    } catch (const PowerLoss&) {
      stopped = true;
    }
    // Without this the next start could be stopped by the same counter.
    w.machine.files.beforeChange = nullptr;
    if (!stopped) {
      EXPECT_EQ(state(w), "new");
      // Guards against an empty proof: if the hook were hardly called, the first passes would
      // already get through and the loop would test almost nothing.
      EXPECT_GT(stopAt, 10);
      break;
    }
    SCOPED_TRACE(stoppedAt);
    w.prompts.shown.clear();
    UpdaterModel restart({w.machine.platform(), w.http, w.moves, w.names, w.processes, w.prompts, {w.publicKey_}, "6.02"});
    // Only the recovery runs here, so the state checked next is its work and not that of a new
    // installation.
    ASSERT_TRUE(restart.RecoverSwap()) << w.LastError();
    // A recovery says what it did in update.lng's words.
    for (const std::string& shown : w.prompts.Log()) {
      EXPECT_TRUE(shown == "inform: An update that was interrupted has been completed." ||
                  shown == "inform: An update that was interrupted has been undone; the installed files are as before.")
          << shown;
      notes.insert(shown);
    }
    const std::string after = state(w);
    EXPECT_TRUE(after == "old" || after == "new") << after;
    seen.insert(after);
    // The journal and the old copies must both be gone, or a later start would take the swap for
    // unfinished.
    EXPECT_FALSE(w.machine.files.FileExists(App("kvswap.txt")));
    std::vector<FolderItem> items;
    ASSERT_TRUE(w.machine.files.ListFolder(kApp, items));
    for (const FolderItem& item : items) EXPECT_FALSE(item.name.ends_with(".kvold")) << item.name;
    // The next run ends with the new release, installed now or found installed.
    w.Run();
    EXPECT_EQ(state(w), "new");
  }
  // Both endings must have occurred, so stops before and after the point of no return were
  // covered.
  EXPECT_EQ(seen, (std::set<std::string>{"old", "new"}));
  EXPECT_FALSE(notes.empty()) << "no recovery was told";
}

// The reasons are lines of update.lng: the German file gives German ones.
TEST_F(UpdaterTest, TheReasonsAreSaidInTheLanguageOfUpdateLng) {
  std::string german;
  // The real German file replaces the numbered lines, so the whole message can be compared word
  // for word.
  for (const std::string& line : test::ShippedLanguageLines("lang/update.lng")) german += line + "\r\n";
  machine.files.WriteWhole(App("update.lng"), german);
  Release release = Standard();
  release.version = "6.01";
  Publish(release);
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Failed);
  EXPECT_EQ(LastError(), "error: Das Update ist fehlgeschlagen und wurde abgebrochen.\r\n\r\n"
                         "Das Release (Version 6.01) ist nicht neuer als die installierte Version (6.02).");
  ExpectUntouched();
}

TEST_F(UpdaterTest, ALeftoverOldCopyThatIsTheOnlyCopyIsKept) {
  // An earlier updater stopped between its two moves: kv6.exe is only there as its old copy.
  machine.files.Delete(App("kv6.exe"));
  machine.files.AddFile(App("kv6.exe.kvold"), "old kv6");
  Release release = Standard();
  release.version = "6.01";  // refused: nothing is installed
  Publish(release);
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Failed);
  // The cleanup of old copies must spare this one, as deleting it would lose the last kv6.exe.
  EXPECT_EQ(Content(App("kv6.exe.kvold")), "old kv6");

  http.answers.clear();
  Publish(Standard());
  moves.failTo.insert("c:\\windows\\system32\\extra.dll");  // the swap fails and is undone
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Failed);
  // Undoing the failed swap puts the old copy back under its proper name, so the program exists
  // again even though the update failed.
  EXPECT_EQ(Content(App("kv6.exe")), "old kv6") << LastError();

  moves.failTo.clear();
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Completed);
  EXPECT_EQ(Content(App("kv6.exe")), "new kv6");
}

TEST_F(UpdaterTest, AJournalThatCannotBeReadStopsTheUpdaterBeforeAnythingElse) {
  // The first line looks like a journal, but the second cannot be understood, so it is unclear
  // which files were moved.
  machine.files.AddFile(App("kvswap.txt"), "Kelvane swap journal 1\nnonsense\n");
  machine.profiles.WriteString(App("update.ini"), "Update", "RestartGuard", "1");
  machine.files.AddFile(App("kvguard.exe"), "guard");
  Publish(Standard());
  // The release on the server is a good one. It is not even requested, because RecoverSwap fails
  // and Run returns before the order is read.
  EXPECT_EQ(Run(), UpdaterModel::Outcome::End);
  EXPECT_NE(LastError().find("kvswap.txt"), std::string::npos) << LastError();
  EXPECT_TRUE(http.requests.empty());
  EXPECT_TRUE(machine.files.FileExists(App("kvswap.txt")));
  // The guard is started again even on this early exit, so it does not stay off because of the
  // journal.
  EXPECT_EQ(machine.shell.runs, std::vector<std::string>{App("kvguard.exe")});
}

TEST_F(UpdaterTest, NamesOfTheUpdatersOwnFilesAreRefused) {
  // The review's reproduction: the bytes checked for "x.dll.kvnew" would be installed as x.dll.
  for (const char* name : {"kv6.exe.kvnew", "kv6.exe.KVOLD", "kvrelease.txt", "KVRELEASE.SIG", "kvswap.txt",
                           "update.ini", "updatefilelist.dat", "data.bin.part"}) {
    SCOPED_TRACE(name);
    http.answers.clear();
    Release release = Standard();
    // The file is both in the manifest and in the list, with the right size and digest. Only the
    // rule about reserved names is left to refuse it, and it has to ignore upper and lower case.
    release.files[name] = "planted";
    release.list += std::string(name) + "|{APPPATH}\r\n";
    Publish(release);
    EXPECT_EQ(Run(), UpdaterModel::Outcome::Failed);
    EXPECT_NE(LastError().find("a name the updater uses for its own files"), std::string::npos) << LastError();
    ExpectUntouched();
  }
}

TEST_F(UpdaterTest, UpdateIniMayNameOnlyThisFolderAndItsKv6) {
  struct Row {
    const char* key;
    std::string value;
    const char* why;
  };
  // The second folder begins with the right path but leaves it through "..", so comparing the
  // beginning is not enough. The last row shows that being in the right folder does not make a
  // program acceptable either; only kv6.exe is.
  const Row refused[] = {
      {"ApplicationPath", "C:\\Other\\", "names another folder"},
      {"ApplicationPath", "C:\\Program Files\\Kelvane\\..\\Other\\", "names another folder"},
      {"RestartApplication", "C:\\WINDOWS\\system32\\cmd.exe", "names another program to start"},
      {"RestartApplication", App("kvguard.exe"), "names another program to start"},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(row.value);
    WriteOrder();
    machine.profiles.WriteString(App("update.ini"), "Update", row.key, row.value);
    http.requests.clear();
    Publish(Standard());
    EXPECT_EQ(Run(), UpdaterModel::Outcome::Failed);
    EXPECT_NE(LastError().find(row.why), std::string::npos) << LastError();
    EXPECT_TRUE(http.requests.empty());
    ExpectUntouched();
  }
  // The same folder and program in other letters: installed, and kv6 of this folder restarted.
  WriteOrder();
  // Apart from the letters, the final backslash is missing too, and the folder still counts as the
  // same.
  machine.profiles.WriteString(App("update.ini"), "Update", "ApplicationPath", "c:\\program files\\KELVANE");
  machine.profiles.WriteString(App("update.ini"), "Update", "RestartApplication", "C:\\PROGRAM FILES\\Kelvane\\KV6.EXE");
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Completed);
  // The path started is the updater's own spelling, not the text from update.ini.
  EXPECT_EQ(machine.shell.runs, std::vector<std::string>{App("kv6.exe")});
}

TEST_F(UpdaterTest, AnUpdaterThatInstallsNothingStartsTheGuardAgainWhenKv6StoppedIt) {
  machine.files.AddFile(App("kvguard.exe"), "guard");
  struct Row {
    const char* name;
    const char* restartGuard;
    std::function<void(UpdaterTest&)> arrange;
    std::vector<std::string> runs;
  };
  const std::vector<std::string> guard = {App("kvguard.exe")};
  // RestartGuard set to 1 means the guard was running before. In the rows that install nothing the
  // updater must start it again itself; after an installation it starts kv6 alone. The installing
  // row comes last because it changes the files the others rely on.
  const Row rows[] = {
      {"refused release", "1", [](UpdaterTest& t) { t.Publish(t.Versioned("6.01")); }, guard},
      {"list not fetched", "1", [](UpdaterTest& t) { t.Publish(t.Standard()); t.http.answers.erase(std::string(kBase) + "filelist.txt"); }, guard},
      {"cancelled at the start", "1", [](UpdaterTest& t) { t.prompts.answers = {false}; }, guard},
      {"guard did not run", "0", [](UpdaterTest& t) { t.Publish(t.Versioned("6.01")); }, {}},
      {"installed: kv6 starts it", "1", [](UpdaterTest& t) { t.Publish(t.Standard()); }, {App("kv6.exe")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    http.answers.clear();
    machine.shell.runs.clear();
    machine.profiles.WriteString(App("update.ini"), "Update", "RestartGuard", row.restartGuard);
    row.arrange(*this);
    Run();
    EXPECT_EQ(machine.shell.runs, row.runs);
  }
}

TEST_F(UpdaterTest, ACheckedFileCannotBeChangedBeforeItIsInstalled) {
  Publish(Standard());
  bool tried = false;
  // Starts as true, so a hook that never got to its write cannot look like a refused one.
  bool written = true;
  machine.files.beforeChange = [&](std::string_view path) {
    // Another program's write between the check and the swap.
    if (tried || !path.ends_with("kvswap.txt")) return;
    tried = true;
    // The first change to the journal is the moment when the new files are checked but not yet in
    // place. The updater holds its .kvnew file by then, so the write is refused. Had it gone
    // through, "planted" would have been installed as kv6.exe.
    written = moves.WriteAsOther(App("kv6.exe.kvnew"), "planted");
  };
  EXPECT_EQ(Run(), UpdaterModel::Outcome::Completed);
  EXPECT_TRUE(tried);
  EXPECT_FALSE(written);
  EXPECT_EQ(Content(App("kv6.exe")), "new kv6");
}

}  // namespace
}  // namespace kv::ui
