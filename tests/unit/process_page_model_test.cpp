/*
 * Drives the process page's model with in-memory processes and files, scripted answers to prompts
 * and a view that records what it is told. Refresh comes first in nearly every test, because ticks
 * and row numbers refer to the list it fills. From there the tests end ticked processes, edit the
 * list of watched programs kept in a file, and follow publisher checks. For those, a refill hands
 * the view a table number and the files; a worker turns the files into verdicts, and the model
 * takes them back only if number and count still fit its list.
 */
#include "core/ui/process_page_model.h"

#include <gtest/gtest.h>

#include "core/language.h"
#include "core/ui/prompts.h"
#include "core/ui/signature_view.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"

namespace kv::ui {
namespace {

// The model is given only this folder, with its closing backslash. kSurv has to stay the same
// folder plus the name of the file in which the model keeps the watched programs.
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
constexpr char kSurv[] = "C:\\Program Files\\Kelvane\\procsurv.dat";
using Lines = std::vector<std::string>;

// Three-way comparison without regard to case, handed to the model for the watched programs.
// Spellings that differ only in case compare as 0, so "D.exe" and "d.EXE" are one entry.
int CompareFolded(std::string_view a, std::string_view b) {
  const std::string la = fake::Lower(a);
  const std::string lb = fake::Lower(b);
  return la < lb ? -1 : (la == lb ? 0 : 1);
}

using Kind = fake::ScriptedPrompts::Kind;

// Records the model's calls and hands back prepared answers. Not every call reaches the log: the
// process caption, the publishers and the requests for verification are only stored, so a
// comparison of the whole log says nothing about them.
struct RecordingView : IProcessPageView {
  std::vector<std::string> log;  // what happened, in order
  std::vector<ProcessItem> items;
  Lines survEntries;
  std::vector<bool> survTicks;
  std::string procCaption, survCaption;
  std::optional<Lines> chosen;  // the dialog's answer; nullopt: cancelled
  Lines publishers;
  // A request is only noted here and nothing runs. A test takes the table number and files from
  // it, runs the worker itself and passes the verdicts to the model.
  std::vector<std::pair<uint64_t, Lines>> verifyRuns;  // each background run asked for

  // Tests set this in place of a user's click. Each fill overwrites it with the selection the
  // model asked for, or -1 for none.
  int selectedRow = -1;                   // what the list says is selected
  std::optional<size_t> selectedAfterFill;  // what the last fill selected

  void ShowProcesses(const std::vector<ProcessItem>& shown, std::optional<size_t> selected) override {
    items = shown;
    selectedAfterFill = selected;
    selectedRow = selected ? static_cast<int>(*selected) : -1;
    log.push_back("list");
  }
  int SelectedProcess() const override { return selectedRow; }
  void ShowPublishers(const Lines& texts) override { publishers = texts; }
  void VerifyInBackground(uint64_t table, Lines files) override { verifyRuns.emplace_back(table, std::move(files)); }
  void SetProcBoxCaption(const std::string& text) override { procCaption = text; }
  void ShowSurvEntries(const Lines& entries, const std::vector<bool>& ticks) override {
    survEntries = entries;
    survTicks = ticks;
    log.push_back("surv");
  }
  void SetSurvBoxCaption(const std::string& text) override {
    survCaption = text;
    log.push_back("survCaption");
  }
  void Status(const std::string& text) override { log.push_back("status:" + text); }
  // Only the length is noted, so the tests do not really wait.
  void Pause(uint32_t ms) override { log.push_back("pause:" + std::to_string(ms)); }
  bool ChooseFiles(Lines& paths) override {
    log.push_back("dialog");
    // A cancelled dialog leaves the caller's paths as they were.
    if (!chosen) return false;
    paths = *chosen;
    return true;
  }
  std::string LastErrorText() override { return "Zugriff verweigert"; }
};

LanguageStrings Language() {
  std::vector<std::string> lines(282, "-");
  lines[signature_lines::kChecking] = "pruefe";
  lines[signature_lines::kInvalidMark] = "!!";
  lines[signature_lines::kUnsigned] = "nicht signiert";
  lines[signature_lines::kMissing] = "fehlt";
  lines[10] = "Beenden?";
  lines[21] = "Laufende Prozesse: %s";
  lines[22] = "Ueberwachte Programme: %s";
  lines[23] = "Beende...";
  lines[24] = "Nicht beendet:";
  return LanguageStrings(lines);
}

// One machine, one set of prompts, one view and the model under test. Members are built in the
// order they are declared, so the model has to stay last: it is handed the ones above it.
struct Page {
  fake::FakePlatform machine;
  fake::ScriptedPrompts prompts;
  RecordingView view;
  LanguageStrings language = Language();
  ProcessPageModel model{machine.processes, machine.ownPriority, machine.files, prompts, language, view, kApp, CompareFolded};

  // Runs after the model has been built, so the model can see these processes only once it reads
  // them in Refresh. "System" has no path and is listed by its name; the other two are listed by
  // their path in upper case.
  Page() {
    prompts.answerWhenOut = false;
    machine.processes.AddProcess(4, "System", "", 10);
    machine.processes.AddProcess(420, "editor.exe", "C:\\Tools\\Editor.exe", 20);
    machine.processes.AddProcess(600, "calc.exe", "C:\\Tools\\calc.exe", 30);
  }
  // Looks for the exact caption, upper case included. The -1 for a caption that is not listed is
  // also what the view reports when nothing is selected.
  int IndexOf(const std::string& caption) const {
    for (size_t i = 0; i < model.Items().size(); ++i) {
      if (model.Items()[i].caption == caption) return static_cast<int>(i);
    }
    return -1;
  }
  // Gives one flag per listed row, in list order, so the list must be filled first. Each caption
  // has to be in it, because the -1 of IndexOf is no valid index here.
  std::vector<bool> Ticks(std::initializer_list<std::string> captions) const {
    std::vector<bool> ticks(model.Items().size(), false);
    for (const std::string& c : captions) ticks[static_cast<size_t>(IndexOf(c))] = true;
    return ticks;
  }
};

TEST(ProcessPageModel, RefreshFillsOnceUnlessForced) {
  Page page;
  // The file has bare line feeds and is out of order. The entries come out sorted without regard
  // to case, each in its own spelling.
  page.machine.files.AddFile(kSurv, "C:\\B.EXE\nc:\\a.exe\n");
  page.model.Refresh(false);
  ASSERT_EQ(page.view.items.size(), 3u);
  EXPECT_EQ(page.view.items[0].caption, "C:\\TOOLS\\CALC.EXE");
  EXPECT_EQ(page.view.procCaption, "Laufende Prozesse: 3");
  EXPECT_EQ(page.view.survEntries, (Lines{"c:\\a.exe", "C:\\B.EXE"}));
  EXPECT_EQ(page.view.survCaption, "Ueberwachte Programme: 2");

  // The new process must stay unseen by Refresh(false), which fills the list only once, and appear
  // with Refresh(true).
  page.machine.processes.AddProcess(700, "new.exe", "C:\\NEW.EXE", 40);
  page.view.log.clear();
  page.model.Refresh(false);
  EXPECT_TRUE(page.view.log.empty()) << "switching back to the page keeps the list";
  page.model.Refresh(true);
  EXPECT_EQ(page.view.items.size(), 4u);
}

// The list is filled again by the refresh button and after ending processes:
// the row the user selected stays selected, found by the process's identity
// (identifier and creation time), wherever its row lands.
TEST(ProcessPageModel, ARefillKeepsTheSelectedProcessWhereverItsRowLands) {
  const struct {
    const char* name;
    const char* selected;        // caption of the row selected before; "" none
    bool restartEditor;          // the editor ends and its identifier names a new start
    const char* selectedAfter;   // caption selected after the refill; "" none
  } cases[] = {
      {"a row that moves down", "C:\\TOOLS\\EDITOR.EXE", false, "C:\\TOOLS\\EDITOR.EXE"},
      {"the first row, now second", "C:\\TOOLS\\CALC.EXE", false, "C:\\TOOLS\\CALC.EXE"},
      {"nothing selected", "", false, ""},
      {"the same identifier, another process", "C:\\TOOLS\\EDITOR.EXE", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.model.Refresh(false);
    // The caption "" matches no row, so IndexOf returns -1 and nothing is selected.
    page.view.selectedRow = page.IndexOf(c.selected);
    // A process whose row sorts first moves every other row down.
    page.machine.processes.AddProcess(700, "a.exe", "C:\\A.EXE", 40);
    if (c.restartEditor) {
      for (ProcessRecord& record : page.machine.processes.snapshot) {
        // The creation time goes from 20 to 50 while the identifier stays 420. That makes it
        // another process, so the selection must not pass to it although caption and identifier
        // are the same.
        if (record.th32ProcessID == 420) record.creationTime = 50;
      }
    }
    page.model.Refresh(true);
    ASSERT_EQ(page.view.items.size(), 4u);
    if (*c.selectedAfter == '\0') {
      EXPECT_FALSE(page.view.selectedAfterFill);
      continue;
    }
    // The optional is dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(page.view.selectedAfterFill);
    EXPECT_EQ(page.view.items[*page.view.selectedAfterFill].caption, c.selectedAfter);
    // Rules out a selection kept by row number. CALC was row 0 before the refill, and A.EXE is row
    // 0 after it.
    EXPECT_NE(static_cast<int>(*page.view.selectedAfterFill), page.IndexOf("C:\\A.EXE"));
  }
}

// One of two ticked processes refuses to end. The other must still be ended, the priority must
// return to normal, and the message must name only the one that failed.
TEST(ProcessPageModel, EndsTickedProcessesInRealtimeAndReportsFailures) {
  Page page;
  page.model.Refresh(false);
  page.machine.processes.refused = {4};
  page.prompts.answers = {true};
  // Drops what the first fill logged, so that front() is the first step of KillTicked itself.
  page.view.log.clear();
  page.model.KillTicked(page.Ticks({"System", "C:\\TOOLS\\EDITOR.EXE"}));

  EXPECT_EQ(page.prompts.Texts(Kind::Confirm), Lines{"Beenden?"});
  EXPECT_EQ(page.machine.processes.terminated, std::vector<uint32_t>{420});
  // Realtime is set once for the whole batch, not for each process.
  EXPECT_EQ(page.machine.ownPriority.sets, (std::vector<uint32_t>{priority::Realtime, priority::Normal}));
  ASSERT_EQ(page.prompts.Texts(Kind::Inform).size(), 1u);
  // The identifier is printed as eight hex digits. A lone carriage return separates the heading
  // from the quoted line.
  EXPECT_EQ(page.prompts.Texts(Kind::Inform)[0], "Nicht beendet:\r\"System [PID:00000004]\"");
  EXPECT_EQ(page.view.log.front(), "status:Beende...");
  EXPECT_EQ(page.view.log[1], "pause:1000");
  EXPECT_EQ(page.view.log.back(), "status:");
  // Three processes were listed and one has ended.
  EXPECT_EQ(page.view.items.size(), 2u) << "refreshed after ending";
}

// A process is ended by identifier and creation time together, as they were when the list was
// filled. An identifier that has passed to another program must not cost that program its life.
TEST(ProcessPageModel, EndsOnlyTheListedProcessEvenAfterTheTableChanged) {
  Page page;
  page.model.Refresh(false);
  const auto ticks = page.Ticks({"C:\\TOOLS\\EDITOR.EXE"});
  // Editor ends by itself and its identifier goes to another program.
  ASSERT_TRUE(page.machine.processes.Terminate(420, 20));
  // Forgets the editor's own end, so that anything found here later was ended by the model.
  page.machine.processes.terminated.clear();
  // Identifier 420 now belongs to a process created at 99, while the list still holds 20.
  page.machine.processes.AddProcess(420, "bank.exe", "C:\\BANK.EXE", 99);
  page.prompts.answers = {true};
  page.model.KillTicked(ticks);
  EXPECT_TRUE(page.machine.processes.terminated.empty());
  ASSERT_EQ(page.prompts.Texts(Kind::Inform).size(), 1u);
  // The message names the program as it was listed, not bank.exe. 1A4 is 420 in hex.
  EXPECT_EQ(page.prompts.Texts(Kind::Inform)[0], "Nicht beendet:\r\"C:\\TOOLS\\EDITOR.EXE [PID:000001A4]\"");
}

TEST(ProcessPageModel, CancelOrNothingTicked) {
  Page page;
  page.model.Refresh(false);
  page.view.log.clear();
  page.prompts.answers = {false};
  page.model.KillTicked(page.Ticks({"System"}));
  EXPECT_TRUE(page.view.log.empty()) << "cancel: no status, no refresh";
  EXPECT_TRUE(page.machine.ownPriority.sets.empty());

  page.prompts.answers = {true};
  // Confirming without a tick still goes through the status, the pause and the refresh; there is
  // just no failure to report.
  page.model.KillTicked(std::vector<bool>(3, false));
  EXPECT_EQ(page.view.log, (Lines{"status:Beende...", "pause:1000", "list", "surv", "survCaption", "status:"}));
  EXPECT_TRUE(page.prompts.Texts(Kind::Inform).empty());

  // This model has never been refreshed, so its list is empty and KillTicked returns before it
  // asks.
  ProcessPageModel empty{page.machine.processes, page.machine.ownPriority, page.machine.files, page.prompts, page.language, page.view, kApp,
                         CompareFolded};
  // Removes the earlier questions, which would otherwise be counted for the empty model.
  page.prompts.shown.clear();
  empty.KillTicked({});
  EXPECT_TRUE(page.prompts.Texts(Kind::Confirm).empty()) << "an empty list asks nothing";
}

TEST(ProcessPageModel, InfoGetsTheRowAsListed) {
  Page page;
  page.model.Refresh(false);
  const int editor = page.IndexOf("C:\\TOOLS\\EDITOR.EXE");
  // With the snapshot gone, the row can only come from the table the model kept at its last
  // refresh.
  page.machine.processes.snapshot.clear();
  const auto item = page.model.Item(editor);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->row.th32ProcessID, 420u);
  EXPECT_EQ(item->row.szExeFile, "C:\\TOOLS\\EDITOR.EXE");
  EXPECT_FALSE(page.model.Item(-1));
  // Three rows are listed, so 2 is the last valid index.
  EXPECT_FALSE(page.model.Item(3));
}

// The second argument holds the ticks of the watched list as the screen shows them, so that
// showing the list again does not lose them.
TEST(ProcessPageModel, DropAddsTheUpperCaseNameOnce) {
  Page page;
  page.machine.files.AddFile(kSurv, "c:\\tools\\calc.exe\r\n");
  page.model.Refresh(false);
  page.view.log.clear();
  page.model.DropProcess(-1, {false});
  EXPECT_TRUE(page.view.log.empty()) << "no selection: not even the caption";

  // The entry in the file is lower case and the dropped caption upper case. They count as the same
  // program, so the file keeps its bytes.
  page.model.DropProcess(page.IndexOf("C:\\TOOLS\\CALC.EXE"), {true});
  EXPECT_EQ(page.machine.files.Find(kSurv)->content, "c:\\tools\\calc.exe\r\n") << "already watched: not written";
  EXPECT_EQ(page.view.survTicks, std::vector<bool>{true}) << "ticks stay";

  // "System" has no path, so its name is written in upper case. It sorts behind the calc entry and
  // arrives without a tick, and the older tick stays with its entry.
  page.model.DropProcess(page.IndexOf("System"), {true});
  EXPECT_EQ(page.machine.files.Find(kSurv)->content, "c:\\tools\\calc.exe\r\nSYSTEM\r\n");
  EXPECT_EQ(page.view.survTicks, (std::vector<bool>{true, false}));
  EXPECT_EQ(page.view.survCaption, "Ueberwachte Programme: 2");
}

// The file can change between two actions of the user. Adding therefore has to start from what the
// file holds now, or B, which the guard dropped, would come back.
TEST(ProcessPageModel, AddFilesRemoveAndTheGuardsChangesMeanwhile) {
  Page page;
  page.machine.files.AddFile(kSurv, "C:\\A.EXE\r\nC:\\B.EXE\r\n");
  page.model.Refresh(false);

  page.view.chosen = std::nullopt;
  page.view.log.clear();
  page.model.AddFiles({false, false});
  EXPECT_EQ(page.view.log, (Lines{"dialog", "survCaption"})) << "cancelled: only the caption";

  // The guard drops B; the user adds C and D (one of them twice in another case).
  page.machine.files.AddFile(kSurv, "C:\\A.EXE\r\n");
  // The dialog answers with the folder first and then the names. "D.exe" and "d.EXE" are the same
  // program, and the first spelling is the one kept.
  page.view.chosen = Lines{"C:\\", "D.exe", "C.exe", "d.EXE"};
  // The ticks still describe the old list of A and B, so the tick on B belongs to an entry that
  // has left the file.
  page.model.AddFiles({false, true});
  EXPECT_EQ(page.machine.files.Find(kSurv)->content, "C:\\A.EXE\r\nC:\\C.exe\r\nC:\\D.exe\r\n");
  EXPECT_EQ(page.model.SurvEntries(), (Lines{"C:\\A.EXE", "C:\\C.exe", "C:\\D.exe"}));

  page.model.RemoveTicked({false, false, false});
  EXPECT_EQ(page.machine.files.Find(kSurv)->content, "C:\\A.EXE\r\nC:\\C.exe\r\nC:\\D.exe\r\n");
  // Ticks go by position in the sorted list: A and D are removed and C stays.
  page.model.RemoveTicked({true, false, true});
  EXPECT_EQ(page.machine.files.Find(kSurv)->content, "C:\\C.exe\r\n");
  EXPECT_EQ(page.view.survTicks, std::vector<bool>{false});
  page.model.RemoveTicked({true});
  // Removing the last entry leaves an empty file rather than none.
  EXPECT_EQ(page.machine.files.Find(kSurv)->content, "");
  EXPECT_EQ(page.view.survCaption, "Ueberwachte Programme: 0");
}

TEST(ProcessPageModel, FileErrorsAreShownWithTheSystemsMessage) {
  Page page;
  // The read-only attribute makes writing fail while reading still works.
  page.machine.files.AddFile(kSurv, "C:\\A.EXE\r\n", attr::ReadOnly | attr::Archive);
  page.model.Refresh(false);
  page.view.chosen = Lines{"C:\\B.EXE"};
  page.model.AddFiles({false});
  EXPECT_EQ(page.prompts.Texts(Kind::Error), Lines{"Zugriff verweigert"});
  EXPECT_EQ(page.view.survEntries, (Lines{"C:\\A.EXE", "C:\\B.EXE"})) << "the list on screen keeps the change";

  // Now reading fails as well. The list is emptied instead of keeping old entries, and a second
  // error joins the one from the failed write.
  page.machine.files.SetUnreadable(kSurv);
  page.model.Refresh(true);
  EXPECT_TRUE(page.view.survEntries.empty());
  EXPECT_EQ(page.prompts.Texts(Kind::Error).size(), 2u);
}

// Builds a chain of two certificates: the signer's, issued by "Test CA", and that authority's own,
// which names itself as issuer.
SignatureFacts SignedBy(TrustResult result, const std::string& signer) {
  SignatureFacts facts;
  facts.result = result;
  facts.chain = {{signer, "Test CA", "aa11"}, {"Test CA", "Test CA", "bb22"}};
  return facts;
}

// The worker's part run here on the test's thread, as the window's worker would.
std::vector<EntryVerdict> RunWorker(Page& page, const Lines& files, SignatureCache& cache) {
  // Never raised, so the run goes through all the files.
  const std::atomic<bool> stop{false};
  return VerifyProgramFiles(files, page.machine.signatures, page.machine.files, cache, stop);
}

TEST(ProcessPagePublishers, ChecksThenShowsEachProgramsPublisherAndTheMark) {
  Page page;
  page.machine.files.AddFile("C:\\Tools\\Editor.exe");
  page.machine.files.AddFile("C:\\Tools\\calc.exe");
  // The fake's signatures are keyed by lower-case path, although the list holds the paths in upper
  // case.
  page.machine.signatures.embedded["c:\\tools\\editor.exe"] = SignedBy(TrustResult::Good, "Editor GmbH");
  page.machine.signatures.embedded["c:\\tools\\calc.exe"] = SignedBy(TrustResult::BadDigest, "Calc Ltd");
  page.model.Refresh(false);

  // List order: CALC, EDITOR, then System, which has no path and stays blank.
  EXPECT_EQ(page.view.publishers, (Lines{"pruefe", "pruefe", ""}));
  ASSERT_EQ(page.view.verifyRuns.size(), 1u);
  const auto [table, files] = page.view.verifyRuns[0];
  // System's empty entry keeps its place, so verdict number i always belongs to row i.
  EXPECT_EQ(files, (Lines{"C:\\TOOLS\\CALC.EXE", "C:\\TOOLS\\EDITOR.EXE", ""}));

  SignatureCache cache;
  ASSERT_TRUE(page.model.AcceptPublishers(table, RunWorker(page, files, cache)));
  // A bad digest puts the mark in front of the signer's name; a good signature shows the name
  // alone.
  EXPECT_EQ(page.view.publishers, (Lines{"!! Calc Ltd", "Editor GmbH", ""}));
  EXPECT_TRUE(page.model.PublisherStandsOut(0));
  EXPECT_FALSE(page.model.PublisherStandsOut(1));
  EXPECT_FALSE(page.model.PublisherStandsOut(2));
  EXPECT_FALSE(page.model.PublisherStandsOut(3)) << "past the list";
}

TEST(ProcessPagePublishers, VerdictsForAListRefilledMeanwhileAreDropped) {
  Page page;
  page.model.Refresh(false);
  // The binding copies the recorded pair. A reference would not do, because the refill below
  // appends to verifyRuns and may move its elements.
  const auto [oldTable, oldFiles] = page.view.verifyRuns.back();
  SignatureCache cache;
  std::vector<EntryVerdict> late = RunWorker(page, oldFiles, cache);

  page.machine.processes.AddProcess(700, "new.exe", "C:\\NEW.EXE", 40);
  page.model.Refresh(true);
  ASSERT_EQ(page.view.verifyRuns.size(), 2u) << "every refill asks again";
  // The verdicts carry the number of the table they were made for, and the refill has given the
  // list a new one.
  EXPECT_FALSE(page.model.AcceptPublishers(oldTable, late));
  EXPECT_EQ(page.view.publishers, (Lines{"pruefe", "pruefe", "pruefe", ""}));

  // A stopped run hands over fewer verdicts than rows: they do not fit.
  const auto [table, files] = page.view.verifyRuns.back();
  std::vector<EntryVerdict> partial = RunWorker(page, files, cache);
  partial.pop_back();
  // The number is current, but three verdicts cannot be matched to four rows.
  EXPECT_FALSE(page.model.AcceptPublishers(table, partial));
  // Turning down the short run does not use up the table number, so a full run for it is still
  // accepted.
  EXPECT_TRUE(page.model.AcceptPublishers(table, RunWorker(page, files, cache)));
  // None of these programs was added to the fake's files, hence the text for a missing file.
  // System has no path to check and stays blank.
  EXPECT_EQ(page.view.publishers, (Lines{"fehlt", "fehlt", "fehlt", ""}));
}

// The model plays no part here; the page only lends its fake files and signatures.
TEST(VerifyProgramFiles, UsesTheCacheSkipsBareNamesAndStops) {
  Page page;
  page.machine.files.AddFile("C:\\A.EXE");
  page.machine.files.AddFile("C:\\B.EXE");
  SignatureCache cache;
  const Lines files{"C:\\A.EXE", "", "C:\\B.EXE"};
  const std::vector<EntryVerdict> first = RunWorker(page, files, cache);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].info.state, SignatureState::Unsigned);
  // An entry without a path still gets a verdict, so the result is as long as the list. It costs
  // no signature call, which is why two calls cover three entries.
  EXPECT_EQ(first[1].info.state, SignatureState::NotChecked);
  EXPECT_EQ(first[2].program.file, "C:\\B.EXE");
  EXPECT_EQ(page.machine.signatures.embeddedCalls, 2);

  const std::vector<EntryVerdict> second = RunWorker(page, files, cache);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].info, first[0].info);
  EXPECT_EQ(page.machine.signatures.embeddedCalls, 2) << "the second run comes from the cache";

  const std::atomic<bool> stop{true};
  // Stopping counts before the cache: every file is cached by now, and still nothing is returned.
  EXPECT_TRUE(VerifyProgramFiles(files, page.machine.signatures, page.machine.files, cache, stop).empty());
}

// A single element is a full path already. From two on, the first is the folder and the others are
// names to join to it. High bytes, as in the last row, must pass through unchanged.
TEST(ChosenPaths, OnePathOrTheFolderThenEachName) {
  struct Row {
    Lines answer;
    Lines paths;
  };
  const Row rows[] = {
      {{}, {}},
      {{"C:\\Tools\\Editor.exe"}, {"C:\\Tools\\Editor.exe"}},
      {{"C:\\Tools", "a.exe", "B.EXE"}, {"C:\\Tools\\a.exe", "C:\\Tools\\B.EXE"}},
      // A drive's root comes with its backslash; a share's folder without.
      {{"C:\\", "a.exe", "b.exe"}, {"C:\\a.exe", "C:\\b.exe"}},
      {{"\\\\server\\share", "a.exe", "b.exe"}, {"\\\\server\\share\\a.exe", "\\\\server\\share\\b.exe"}},
      {{"C:\\Program Files (x86)\\K\xE4lte", "\xFC.exe", "n.exe"},
       {"C:\\Program Files (x86)\\K\xE4lte\\\xFC.exe", "C:\\Program Files (x86)\\K\xE4lte\\n.exe"}},
  };
  for (const Row& row : rows) {
    // front() may not be called on an empty vector, so the empty answer needs a label of its own.
    EXPECT_EQ(ChosenPaths(row.answer), row.paths) << (row.answer.empty() ? "(none)" : row.answer.front());
  }
}

// The heading stays unquoted, each line gets quotes, and no carriage return follows the last one.
TEST(KillFailureMessage, HeadingThenQuotedLinesSeparatedByCarriageReturns) {
  EXPECT_EQ(KillFailureLine("C:\\X.EXE", 420), "C:\\X.EXE [PID:000001A4]");
  EXPECT_EQ(KillFailureMessage("H", {"a", "b"}), "H\r\"a\"\r\"b\"");
}

}  // namespace
}  // namespace kv::ui
