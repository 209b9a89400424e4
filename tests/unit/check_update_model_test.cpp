// TCheckUpdateForm's model against the fake machine: the bar, the answers, the
// signed release description beside them, the order file and the hand-over to
// update.exe.
#include <gtest/gtest.h>

#include <functional>

#include "core/crypto.h"
#include "core/language.h"
#include "core/release.h"
#include "core/trusted_keys.h"
#include "core/ui/check_update_model.h"
#include "tests/unit/shipped_language.h"
#include "tests/unit/update_fakes.h"

namespace kv::ui {
namespace {

constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
// Answers are looked up by the complete address, so a request with another host, path or version
// finds nothing and gets status 404. The 6.02 in it is the installed version, against which the
// tests call 6.01 older and 6.03 newer.
constexpr char kCheckUrl[] = "http://update.kelvane.example/update/checkforupdate.php?version=6.02";
constexpr char kManifestUrl[] = "http://update.kelvane.example/update/manifest.txt";
constexpr char kSignatureUrl[] = "http://update.kelvane.example/update/manifest.sig";

// Records the bar positions and counts the message pumps, so a test can check that the dialog was
// redrawn before a blocking request.
class NullView final : public ICheckUpdateView {
 public:
  std::vector<int> positions;
  int pumps = 0;
  void SetProgress(int position) override { positions.push_back(position); }
  void PumpMessages() override { ++pumps; }
};

// The shipped English texts, the check's own answers marked.
LanguageStrings Language() {
  std::vector<std::string> lines = test::ShippedEnglishKv6();
  // Short marks replace the sentences, so a log entry such as "inform: latest" names the line that
  // was used. All other lines keep their shipped text.
  lines[165] = "wait";
  lines[166] = "impossible";
  lines[167] = "latest";
  lines[168] = "update?";
  lines[170] = "guard stopped";
  lines[188] = "not confirmed";
  return LanguageStrings(lines);
}

// Answer and Publish prepare what the server returns, and Model builds a dialog model from the
// fixture's present state. Keys, language and guard therefore have to be set before Model is
// called. Prompts, requests and guard stops are recorded in the fixture and add up over several
// models, which is why the loops clear the prompts before each pass.
class CheckUpdateTest : public ::testing::Test {
 public:
  // The setup is here and not in a constructor because ASSERT_TRUE returns from the function,
  // which a constructor does not allow. Each test gets a new key pair, whose public half is the
  // one trusted key.
  void SetUp() override {
    machine.files.AddFolder("C:\\Program Files\\Kelvane");
    ASSERT_TRUE(crypto::Ed25519NewKey(seed, publicKey));
    keys = {publicKey};
  }
  CheckUpdateModel Model() {
    return CheckUpdateModel({machine.platform(), http, guard, prompts, language, kApp, std::string(kApp) + "kv6.exe",
                             clock, keys},
                            view);
  }
  // Publishes a release description of `version`, signed with `signingSeed` (the trusted key's by default).
  void Publish(const std::string& version, std::optional<int64_t> expires = {}, std::string signingSeed = {}) {
    ReleaseManifest manifest;
    manifest.product = kProductName;
    manifest.version = version;
    manifest.expires = expires;
    // The 5 is the length of "list!", the text whose hash stands beside it.
    manifest.list = {5, crypto::Sha256Hex("list!")};
    const std::string text = WriteManifest(manifest);
    std::string signature;
    // The signature covers the exact text written above, so changing one character of it later
    // makes the check fail. An ASSERT in this helper leaves only the helper, and the calling test
    // goes on.
    ASSERT_TRUE(crypto::Ed25519Sign(text, signingSeed.empty() ? seed : signingSeed, signature));
    http.answers[kManifestUrl] = {text};
    http.answers[kSignatureUrl] = {signature};
  }
  // Throws the public half away. What this seed signs is a well-formed signature that matches no
  // trusted key.
  std::string OtherSeed() {
    std::string otherSeed, otherKey;
    EXPECT_TRUE(crypto::Ed25519NewKey(otherSeed, otherKey));
    return otherSeed;
  }
  // The check's own files are gone whatever happened.
  void ExpectNoLeftovers() {
    for (const char* name : {"update.dat", "updatecheck.txt", "updatecheck.sig"})
      EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + name)) << name;
  }
  void Answer(const std::string& body) { http.answers[kCheckUrl] = {body}; }
  std::string Ini(const char* key) {
    std::string value;
    machine.profiles.ReadString(std::string(kApp) + "update.ini", "Update", key, value);
    return value;
  }

  fake::FakePlatform machine;
  // Built from the machine's file system, so the machine has to be declared before it.
  test::FakeHttp http{machine.files};
  test::FakeGuard guard;
  fake::ScriptedPrompts prompts;
  LanguageStrings language = Language();
  NullView view;
  test::FakeClock clock;
  std::string seed, publicKey;
  std::vector<std::string> keys;
};

TEST_F(CheckUpdateTest, TheCheckRunsOnTheFirstTickAndTheBarStopsAtItsEnd) {
  Answer("2");
  CheckUpdateModel model = Model();
  // Create only returns the waiting text and arms the timer. No request is made until the first
  // tick, which then runs the whole check and switches the timer off.
  EXPECT_EQ(model.Create(), "wait");
  EXPECT_TRUE(model.TimerEnabled());
  EXPECT_EQ(model.Position(), 0);
  model.Tick();
  EXPECT_EQ(view.positions, std::vector<int>{1});
  EXPECT_EQ(view.pumps, 1);  // drawn before the request blocks
  // The answer is fetched first, then the release description. As none is published here, the
  // signature is not asked for.
  EXPECT_EQ(http.requests, (std::vector<std::string>{kCheckUrl, kManifestUrl}));
  EXPECT_FALSE(model.TimerEnabled());
  // 2: closes without a word.
  EXPECT_TRUE(model.CloseRequested());
  EXPECT_TRUE(prompts.Log().empty());
  EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.dat"));
}

// The check's errors are lines of kv6.lng: in the language the user reads.
TEST_F(CheckUpdateTest, TheErrorsAreSaidInTheLanguageFilesWords) {
  struct Case {
    const char* file;
    const char* notAsked;
    const char* notANumber;
  };
  const Case cases[] = {
      {"lang/kv6.lng", "Der Update-Server konnte nicht gefragt werden.", "Die Antwort des Update-Servers ist keine Zahl."},
      {"lang/en/kv6.lng", "The update server could not be asked.", "The answer of the update server is not a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Replaced before Model is called, so that the new model speaks the language of this case.
    language = LanguageStrings(test::ShippedLanguageLines(c.file));
    prompts.shown.clear();
    // Without any answer the check's own request gets status 404.
    http.answers.clear();
    Model().CheckForUpdate();
    // The message is the language line, a line break and the reason from the request. That reason
    // stays English in the German case too.
    EXPECT_EQ(prompts.Log(),
              std::vector<std::string>{std::string("error: ") + c.notAsked + "\r\nThe server answered with status 404."});
    prompts.shown.clear();
    Answer("1abc");
    Model().CheckForUpdate();
    EXPECT_EQ(prompts.Log(), std::vector<std::string>{std::string("error: ") + c.notANumber});
  }
}

TEST_F(CheckUpdateTest, TheServerSettingChoosesTheHost) {
  machine.registry.SetString(RootKey::LocalMachine, "Software\\Kelvane\\6", "UpdateServer", "http://127.0.0.1:4567/");
  http.answers["http://127.0.0.1:4567/update/checkforupdate.php?version=6.02"] = {"0"};
  CheckUpdateModel model = Model();
  model.Create();
  model.Tick();
  EXPECT_EQ(prompts.Log(), std::vector<std::string>{"inform: latest"});
}

TEST_F(CheckUpdateTest, MinusOneAndZeroAndEmptyInformAndClose) {
  struct Row {
    const char* body;
    const char* shown;
  };
  // An answer of nothing but white space is treated like "0". No description is published in this
  // test, so the plain answer is believed.
  for (const Row& row : {Row{"-1", "inform: impossible"}, Row{"0", "inform: latest"}, Row{" \r\n ", "inform: latest"}}) {
    SCOPED_TRACE(row.body);
    prompts.shown.clear();
    Answer(row.body);
    CheckUpdateModel model = Model();
    model.CheckForUpdate();
    EXPECT_EQ(prompts.Log(), std::vector<std::string>{row.shown});
    EXPECT_TRUE(model.CloseRequested());
    // Two separate requests: closing concerns the dialog, ending the whole program. Only a started
    // update asks for the second.
    EXPECT_FALSE(model.EndRequested());
    EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.dat"));
  }
}

TEST_F(CheckUpdateTest, AFailedRequestOrAnUnreadableAnswerKeepsTheDialogOpen) {
  // No answer at all: the request fails.
  CheckUpdateModel failed = Model();
  failed.CheckForUpdate();
  ASSERT_EQ(prompts.Log().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix
  // "error: ".
  EXPECT_EQ(prompts.Log()[0].rfind("error: ", 0), 0u);
  EXPECT_FALSE(failed.CloseRequested());
  // The timer stays off after a failure, so the check does not repeat itself while the dialog is
  // open.
  EXPECT_FALSE(failed.TimerEnabled());
  EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.dat"));

  prompts.shown.clear();
  // A number with letters attached is no number. It must not be read as the 1 it begins with.
  Answer("1abc");
  CheckUpdateModel garbled = Model();
  garbled.CheckForUpdate();
  ASSERT_EQ(prompts.Log().size(), 1u);
  EXPECT_EQ(prompts.Log()[0].rfind("error: ", 0), 0u);
  EXPECT_FALSE(garbled.CloseRequested());
  EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.ini"));
  EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.dat"));
}

TEST_F(CheckUpdateTest, CancelLeavesEverythingAsItWas) {
  // An order file with a foreign section already exists, so the test can show that declining
  // leaves it unchanged to the byte.
  machine.files.AddFile(std::string(kApp) + "update.ini", "[Other]\r\nx=1\r\n");
  Publish("6.03");
  // Text after the first line does not spoil the answer, which still counts as 1.
  Answer("1\r\nmore\r\n");
  prompts.answers = {false};
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_EQ(prompts.Log(), std::vector<std::string>{"confirm: update?"});
  EXPECT_EQ(machine.files.Find(std::string(kApp) + "update.ini")->content, "[Other]\r\nx=1\r\n");
  EXPECT_TRUE(machine.shell.runs.empty());
  EXPECT_TRUE(model.CloseRequested());
  EXPECT_FALSE(model.EndRequested());
}

TEST_F(CheckUpdateTest, AcceptedUpdateWritesTheOrderStartsTheUpdaterStopsTheGuardAndEnds) {
  machine.files.AddFile(std::string(kApp) + "update.ini", "[Other]\r\nx=1\r\n");
  Publish("6.03");
  // A blank ends the number, so "1 words" means 1, whereas "1abc" is refused as unreadable.
  Answer("1 words");
  guard.running = true;
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  // Both addresses are formed from the server that was asked, so the updater downloads from the
  // same place.
  EXPECT_EQ(Ini("FileListDeliverURL"), "http://update.kelvane.example/update/filelist.txt");
  EXPECT_EQ(Ini("FileDownloadBaseURL"), "http://update.kelvane.example/update/");
  EXPECT_EQ(Ini("ApplicationPath"), kApp);
  EXPECT_EQ(Ini("RestartApplication"), std::string(kApp) + "kv6.exe");
  EXPECT_EQ(Ini("RestartGuard"), "1");  // the updater starts it again if it installs nothing
  std::string other;
  // Writing the order changes its own section only and keeps the others in the file.
  EXPECT_TRUE(machine.profiles.ReadString(std::string(kApp) + "update.ini", "Other", "x", other));
  EXPECT_EQ(machine.shell.runs, std::vector<std::string>{std::string(kApp) + "update.exe"});
  EXPECT_EQ(guard.stops, 1);
  EXPECT_EQ(prompts.Log(), (std::vector<std::string>{"confirm: update?", "inform: guard stopped"}));
  EXPECT_TRUE(model.EndRequested());
  EXPECT_TRUE(model.CloseRequested());
}

TEST_F(CheckUpdateTest, WithoutAGuardNothingIsPostedOrShown) {
  Publish("6.03");
  Answer("1");
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_EQ(guard.stops, 0);
  // The key is written as "0" and not left out, so the order states plainly that no guard has to
  // be restarted.
  EXPECT_EQ(Ini("RestartGuard"), "0");
  EXPECT_EQ(prompts.Log(), std::vector<std::string>{"confirm: update?"});
  EXPECT_TRUE(model.EndRequested());
}

TEST_F(CheckUpdateTest, AnUpdaterThatDoesNotStartLeavesKv6AndTheGuardRunning) {
  Publish("6.03");
  Answer("1");
  guard.running = true;
  // By now the user has agreed, so the error is the second prompt. The guard is stopped only after
  // the updater has started. In the other order, a failed start would leave the machine without
  // its guard.
  machine.shell.runFails = true;
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_EQ(guard.stops, 0);
  EXPECT_FALSE(model.EndRequested());
  ASSERT_EQ(prompts.Log().size(), 2u);
  EXPECT_EQ(prompts.Log()[1].rfind("error: ", 0), 0u);
}

TEST_F(CheckUpdateTest, AnUnwritableOrderFileStartsNothing) {
  Publish("6.03");
  Answer("1");
  // The read-only attribute makes writing the order fail. The updater must then not be run, since
  // it would have no order to follow.
  machine.files.AddFile(std::string(kApp) + "update.ini", "", attr::ReadOnly);
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_TRUE(machine.shell.runs.empty());
  EXPECT_FALSE(model.EndRequested());
  ASSERT_EQ(prompts.Log().size(), 2u);
  EXPECT_EQ(prompts.Log()[1].rfind("error: ", 0), 0u);
}

// The answer is unsigned: a "1" that no verified newer release backs stops
// nothing, starts nothing and says why.
TEST_F(CheckUpdateTest, AOneWithoutAVerifiedNewerReleaseStopsNothing) {
  struct Row {
    const char* name;
    // A function taking the fixture, because each row has to publish after the loop has cleared
    // the previous row's answers.
    std::function<void(CheckUpdateTest&)> publish;
    const char* why;
  };
  const Row rows[] = {
      {"no release description", [](CheckUpdateTest&) {}, "publishes no release description"},
      {"signed by another key", [](CheckUpdateTest& t) { t.Publish("6.03", {}, t.OtherSeed()); }, "not the maker's"},
      {"signature changed",
       [](CheckUpdateTest& t) {
         t.Publish("6.03");
         // Flips a single bit, which keeps the signature's length. The refusal therefore comes
         // from the verification itself and not from a length check.
         t.http.answers[kSignatureUrl].body[5] ^= 0x01;
       },
       "not the maker's"},
      {"description changed after signing",
       [](CheckUpdateTest& t) {
         // Signs the installed version and then rewrites it to 6.99 in the text. The description
         // now claims to be newer, but its signature belongs to the old text.
         t.Publish("6.02");
         std::string& text = t.http.answers[kManifestUrl].body;
         text.replace(text.find("6.02"), 4, "6.99");
       },
       "not the maker's"},
      {"no signature", [](CheckUpdateTest& t) { t.Publish("6.03"); t.http.answers.erase(kSignatureUrl); },
       "signature of the release description cannot be fetched"},
      {"the installed version", [](CheckUpdateTest& t) { t.Publish("6.02"); }, "not newer"},
      {"an older version", [](CheckUpdateTest& t) { t.Publish("6.01"); }, "not newer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    http.answers.clear();
    prompts.shown.clear();
    // Set for each row so that a wrongful stop would be counted.
    guard.running = true;
    Answer("1");
    row.publish(*this);
    CheckUpdateModel model = Model();
    model.CheckForUpdate();
    // A single prompt means that the user was not even asked whether to update.
    ASSERT_EQ(prompts.Log().size(), 1u);
    EXPECT_EQ(prompts.Log()[0].rfind("error: The update server offers an update that cannot be verified", 0), 0u)
        << prompts.Log()[0];
    EXPECT_NE(prompts.Log()[0].find(row.why), std::string::npos) << prompts.Log()[0];
    EXPECT_EQ(guard.stops, 0);
    EXPECT_TRUE(machine.shell.runs.empty());
    EXPECT_FALSE(machine.files.FileExists(std::string(kApp) + "update.ini"));
    EXPECT_FALSE(model.EndRequested());
    // The dialog closes here, unlike after a failed request or an unreadable answer, where it
    // stays open.
    EXPECT_TRUE(model.CloseRequested());
    ExpectNoLeftovers();
  }
}

// A verified newer release is offered whatever the answer says: "0" cannot freeze.
TEST_F(CheckUpdateTest, AVerifiedNewerReleaseIsOfferedWhateverTheAnswer) {
  for (const char* body : {"-1", "2", "1"}) {
    SCOPED_TRACE(body);
    prompts.shown.clear();
    // Declining in each pass keeps the updater from running, so the loop tests only that the offer
    // is made.
    prompts.answers = {false};
    Publish("6.10");
    Answer(body);
    CheckUpdateModel model = Model();
    model.CheckForUpdate();
    EXPECT_EQ(prompts.Log(), std::vector<std::string>{"confirm: update?"});
    EXPECT_TRUE(machine.shell.runs.empty());
  }
  prompts.shown.clear();
  guard.running = true;
  // Expiry decides whether "no update" can be believed. It does not block a newer release, so this
  // one runs through to the start of the updater.
  Publish("6.03", clock.now - 1);  // expired, but newer all the same
  Answer("0");
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_EQ(prompts.Log(), (std::vector<std::string>{"confirm: update?", "inform: guard stopped"}));
  EXPECT_EQ(machine.shell.runs, std::vector<std::string>{std::string(kApp) + "update.exe"});
  EXPECT_EQ(guard.stops, 1);
  EXPECT_TRUE(model.EndRequested());
  ExpectNoLeftovers();
}

// "0" is believed only with a current verified description, or none at all (a
// server from before descriptions were published).
TEST_F(CheckUpdateTest, AZeroIsConfirmedOnlyByACurrentDescription) {
  struct Row {
    const char* name;
    std::function<void(CheckUpdateTest&)> publish;
    const char* shown;
  };
  const Row rows[] = {
      {"none published", [](CheckUpdateTest&) {}, "inform: latest"},
      {"without expiry", [](CheckUpdateTest& t) { t.Publish("6.02"); }, "inform: latest"},
      {"expiring later", [](CheckUpdateTest& t) { t.Publish("6.02", t.clock.now + 60); }, "inform: latest"},
      {"expiring now", [](CheckUpdateTest& t) { t.Publish("6.02", t.clock.now); }, "inform: latest"},
      {"expired a second ago", [](CheckUpdateTest& t) { t.Publish("6.02", t.clock.now - 1); },
       "inform: not confirmed"},
      {"signed by another key", [](CheckUpdateTest& t) { t.Publish("6.02", {}, t.OtherSeed()); },
       "inform: not confirmed"},
      {"malformed", [](CheckUpdateTest& t) { t.http.answers[kManifestUrl] = {"garbage"}; t.http.answers[kSignatureUrl] = {std::string(64, 'x')}; },
       "inform: not confirmed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    http.answers.clear();
    prompts.shown.clear();
    Answer("0");
    row.publish(*this);
    CheckUpdateModel model = Model();
    model.CheckForUpdate();
    EXPECT_EQ(prompts.Log(), std::vector<std::string>{row.shown});
    EXPECT_TRUE(model.CloseRequested());
    ExpectNoLeftovers();
  }
  // A language file from before the line still gets the message.
  std::vector<std::string> oldLines = language.Lines();
  oldLines.resize(171);
  language = LanguageStrings(oldLines);
  prompts.shown.clear();
  // Replaces the last row's garbage with a properly signed but expired description. The "0" set in
  // the loop is still in place.
  Publish("6.02", clock.now - 1);
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_EQ(prompts.Log(),
            std::vector<std::string>{"inform: The update information could not be confirmed as current."});
}

// The maker moves to a new key: a build trusting both accepts either, nothing else.
TEST_F(CheckUpdateTest, EitherTrustedKeyVerifiesAndNoOtherDoes) {
  std::string newSeed, newKey;
  ASSERT_TRUE(crypto::Ed25519NewKey(newSeed, newKey));
  keys = {publicKey, newKey};
  // With "0" as the answer, an offer can come only from a description that one of the two keys has
  // verified.
  Answer("0");
  for (const std::string& signer : {seed, newSeed}) {
    prompts.shown.clear();
    prompts.answers = {false};
    Publish("6.03", {}, signer);
    Model().CheckForUpdate();
    EXPECT_EQ(prompts.Log(), std::vector<std::string>{"confirm: update?"});
  }
  prompts.shown.clear();
  // A third key is refused even with two trusted ones. The unverified 6.03 is not offered, and the
  // "0" is reported as unconfirmed.
  Publish("6.03", {}, OtherSeed());
  Model().CheckForUpdate();
  EXPECT_EQ(prompts.Log(), std::vector<std::string>{"inform: not confirmed"});
}

TEST_F(CheckUpdateTest, ABuildWithoutAKeyRefusesBeforeAskingAnyone) {
  // Everything else is ready for an update, so the empty key list is the only possible cause of
  // the refusal.
  keys.clear();
  Publish("6.03");
  Answer("1");
  guard.running = true;
  CheckUpdateModel model = Model();
  model.CheckForUpdate();
  EXPECT_EQ(prompts.Log(), std::vector<std::string>{std::string("error: ") + kNoUpdateKeyMessage});
  // The refusal comes before any network traffic: not even the version question is sent.
  EXPECT_TRUE(http.requests.empty());
  EXPECT_EQ(guard.stops, 0);
  EXPECT_TRUE(machine.shell.runs.empty());
  EXPECT_FALSE(model.EndRequested());
}

}  // namespace
}  // namespace kv::ui
