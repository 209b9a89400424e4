// Scheduled tasks beyond their program actions: deleting a hidden task whose
// path the file functions would read as another task's, and the visible tasks
// whose actions are COM handlers (group 12), with everything done to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entry_listing.h"
#include "core/entry_ops.h"
#include "core/language.h"
#include "core/places/task_cache.h"
#include "core/report.h"
#include "core/scanner.h"
#include "core/surveillance.h"
#include "core/ui/autostart_page_model.h"
#include "core/ui/guard_model.h"
#include "core/ui/guard_services.h"
#include "core/ui/prompts.h"
#include "tests/fakes/autostart_page.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/entry_rows.h"

namespace kv {
namespace {

using fake::ScriptedPrompts;
using testing_rows::Crc;
using testing_rows::Row;
using testing_rows::ToRow;

// Runs scheduled-task entries through the real scan and delete code on a fake platform whose
// files, registry and scheduler live in memory. Each test plants tasks, scans them into a table,
// acts on an entry through DeleteEntry, the page model or the guard's alert, and then reads the
// fake again to see what changed. The fake platform is the state that scan, action and check
// share, so each test, and each case of a table, builds its own. The order is fixed: fill the
// fake, scan, then act, because the actions work on entries the scan produced.
constexpr RootKey HKLM = RootKey::LocalMachine;
// The two halves of the task cache. A task path begins with a backslash, so kTree + "\\Victim." is
// already a complete key path; below kTasks the key is named by the task's id instead.
const std::string kTree = std::string(places::kTaskCacheKey) + "\\Tree";
const std::string kTasks = std::string(places::kTaskCacheKey) + "\\Tasks";
// No trailing backslash, because task paths bring their own: joined with "\\Victim" it gives
// C:\WINDOWS\system32\Tasks\Victim.
constexpr char kTasksFolder[] = "C:\\WINDOWS\\system32\\Tasks";
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";

// Filler lines carry their own index, so a message taken from the wrong line shows up in a failed
// comparison as, say, "line57". The four lines the tests read get short formats instead; their
// indexes must lie below 230, as the assignments do not grow the vector.
LanguageStrings Language() {
  std::vector<std::string> lines;
  for (int i = 0; i < 230; ++i) lines.push_back("line" + std::to_string(i));
  // The first %s takes the task's path and the second the command of the action, as the Delete
  // test further down expects word for word.
  lines[entry_lines::kAskDeleteTask] = "delete task %s running %s?";
  lines[entry_lines::kTaskNotDeleted] = "task %s stays";
  lines[entry_lines::kAskDeleteHiddenTask] = "delete hidden %s running %s?";
  lines[entry_lines::kHiddenTaskNotDeleted] = "hidden %s stays";
  return LanguageStrings(std::move(lines));
}

// Returns the first entry of that kind whose key path matches exactly, including trailing dots and
// spaces, or null. The pointer leads into the table, so the table must outlive it and stay
// unchanged while it is used.
const TAutostartEntry* FindEntry(const AutostartTable& table, uint8_t kind, std::string_view keyPath) {
  for (const TAutostartEntry& e : table) {
    if (e.Kind == kind && e.KeyPath.View() == keyPath) return &e;
  }
  return nullptr;
}

// ---- a hidden task's path that names another task's file ----

// "\Victim." and "\Victim " open the file of the task "\Victim" (the file
// functions drop trailing dots and spaces), so Delete refuses such a task
// whole: its keys, its file and the other task's file all stay.
TEST(HiddenTaskRemoval, RefusesAPathPartThatTheFileFunctionsReadWithoutItsTrailingDotOrSpace) {
  // The dot or space sits either at the end of the last part or at the end of a folder in the
  // middle, since both are dropped: "\\Folder.\\Victim" opens the file of "\\Folder\\Victim". Two
  // of the paths are repeated as plain files to cover the other kind of entry.
  const struct {
    const char* path;
    uint8_t kind;  // kHiddenTask: planted in the cache; kTaskFile: a file nobody knows
  } cases[] = {
      {"\\Victim.", kHiddenTask},         {"\\Victim ", kHiddenTask},       {"\\Victim. .", kHiddenTask},
      {"\\Victim...", kHiddenTask},       {"\\Folder.\\Victim", kHiddenTask}, {"\\Folder \\Victim", kHiddenTask},
      {"\\Victim.", kTaskFile},           {"\\Folder \\Victim", kTaskFile},
  };
  const LanguageStrings language = Language();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fake::FakePlatform pc;
    // The other tasks, registered and listed, whose files the stripped names open.
    const std::string victim = std::string(kTasksFolder) + "\\Victim";
    const std::string nested = std::string(kTasksFolder) + "\\Folder\\Victim";
    pc.files.AddFile(victim, "<Task/>");
    pc.files.AddFile(nested, "<Task/>");
    pc.tasks.Add("\\Victim", true, {{"C:\\v.exe", ""}});
    pc.tasks.Add("\\Folder\\Victim", true, {{"C:\\v.exe", ""}});
    if (c.kind == kHiddenTask) {
      // A planted task needs both keys: the Tree key, found by path, holds the id, and the Tasks
      // key, found by that id, holds the path back. The scheduler fake is not told of it, which is
      // what makes it hidden.
      pc.registry.SetString(HKLM, kTree + c.path, "Id", "{E}");
      pc.registry.SetString(HKLM, kTasks + "\\{E}", "Path", c.path);
    } else {
      pc.files.AddFile(std::string(kTasksFolder) + c.path,
                       "<Task><Actions><Exec><Command>C:\\x\\h.exe</Command></Exec></Actions></Task>");
    }
    AutostartPaths paths;
    AutostartTable table;
    ScanAutostart(pc.platform(), paths, table, nullptr);
    const TAutostartEntry* hidden = FindEntry(table, c.kind, c.path);
    // Stops the test here on a miss, because the lines below dereference the pointer.
    ASSERT_NE(hidden, nullptr) << "listed in group 17";

    ScriptedPrompts prompts;
    // The user would say yes if asked, so a Failed result cannot come from a declined question.
    prompts.answers = {true};
    const DeleteContext context{pc.platform(), paths, language, prompts};
    EXPECT_EQ(DeleteEntry(context, *hidden, false), DeleteResult::Failed);
    // Checked before the second DeleteEntry call, so the single message belongs to the first one.
    EXPECT_EQ(prompts.Texts(ScriptedPrompts::Kind::Inform), std::vector<std::string>{"hidden " + std::string(c.path) + " stays"});
    EXPECT_TRUE(pc.files.FileExists(victim));
    EXPECT_TRUE(pc.files.FileExists(nested));
    if (c.kind == kHiddenTask) {
      EXPECT_NE(pc.registry.FindKey(HKLM, kTree + c.path), nullptr) << "nothing is removed";
      EXPECT_NE(pc.registry.FindKey(HKLM, kTasks + "\\{E}"), nullptr) << "nothing is removed";
    } else {
      EXPECT_TRUE(pc.files.FileExists(std::string(kTasksFolder) + c.path));
    }
    // Runs on the same fake and the same entry, which works because the first refusal left
    // everything in place.
    EXPECT_EQ(DeleteEntry(context, *hidden, true), DeleteResult::Failed) << "nor by the guard's Undo";
    EXPECT_TRUE(pc.files.FileExists(victim));
  }
}

// ---- visible tasks whose actions are COM handlers (group 12) ----
//
// Wine cannot list tasks, so the scan's use of them runs against the fake
// scheduler; tests/win/tasks_test.cpp reads the actions on Windows.

constexpr char kHandlerClass[] = "{0F87369F-A4E5-4CFC-BD3E-73E6154572DD}";
// Well formed, but FillComHandlerTasks registers no server for it, so a handler of this class
// leads to no file.
constexpr char kUnknownClass[] = "{11111111-2222-3333-4444-555555555555}";
constexpr char kHandlerDll[] = "C:\\Vendor\\handler.dll";

// A registered class with its server, a task whose only action is a COM
// handler, a task with programs and handlers, and a disabled one.
void FillComHandlerTasks(fake::FakePlatform& pc) {
  pc.files.AddFolder("C:\\Program Files\\Kelvane");
  // The empty value name is the key's default value, where COM keeps the path of an in-process
  // server.
  pc.registry.SetString(HKLM, std::string("Software\\Classes\\CLSID\\") + kHandlerClass + "\\InprocServer32", "",
                        kHandlerDll);
  // Each file gets different contents, so the checksum in a row tells which file the scan really
  // read.
  pc.files.AddFile(kHandlerDll, "handler server");
  pc.files.AddFile("C:\\Vendor\\a.exe", "program a");
  pc.files.AddFile("C:\\Vendor\\b.exe", "program b");
  // Add hands back the stored task, so the handlers are set on the one the scan will see. The
  // empty program list leaves the handler as its sole action.
  pc.tasks.Add("\\Vendor\\OnlyCom", true, {}).comHandlers = {{kHandlerClass, "<Data>1</Data>"}};
  // Programs and handlers together show that the two are numbered apart. Neither handler leads to
  // a file, for different reasons: the first class is not registered, the second text is no class
  // id.
  pc.tasks.Add("\\Vendor\\Mixed", true, {{"C:\\Vendor\\a.exe", "/x"}, {"C:\\Vendor\\b.exe", ""}}).comHandlers = {
      {kUnknownClass, ""}, {"..\\..\\not a class", "d"}};
  pc.tasks.Add("\\Vendor\\Off", false, {}).comHandlers = {{kHandlerClass, ""}};
}

// Starts from an empty table on each call and returns it by value, so a test can scan, change the
// fake and scan again without the first result changing.
AutostartTable ScanOf(fake::FakePlatform& pc) {
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  return table;
}

// Leaves out whatever else the scan lists and keeps the table's order, so a comparison also checks
// the order of the actions.
std::vector<Row> TaskRows(const AutostartTable& table) {
  std::vector<Row> rows;
  for (const TAutostartEntry& e : table) {
    if (e.Group == group::Tasks) rows.push_back(ToRow(e));
  }
  return rows;
}

TEST(TaskComHandlers, AreListedInGroup12WithTheServerOfTheirClass) {
  fake::FakePlatform pc;
  FillComHandlerTasks(pc);
  const uint32_t server = Crc("handler server");
  // The command is the class id, a blank and the handler's data; with empty data the blank goes
  // too, as in the rows for kUnknownClass and \Vendor\Off.
  const std::string com1 = std::string(kHandlerClass) + " <Data>1</Data>";
  // Programs are numbered "1" and "2" and handlers "COM1" and "COM2", each from one, with a task's
  // programs listed first. Where a server is found, the handler's row names the DLL as its file
  // and shows it after the class id in place of the data. The extra 0 closing the last row stands
  // for the disabled task.
  const std::vector<Row> expected = {
      {kTask, kHandlerDll, "", "\\Vendor\\OnlyCom", "COM1", com1, 0, "\\Vendor\\OnlyCom",
       std::string(kHandlerClass) + " " + kHandlerDll, group::Tasks, server},
      {kTask, "C:\\Vendor\\a.exe", "", "\\Vendor\\Mixed", "1", "C:\\Vendor\\a.exe /x", 0, "\\Vendor\\Mixed",
       "C:\\Vendor\\a.exe /x", group::Tasks, Crc("program a")},
      {kTask, "C:\\Vendor\\b.exe", "", "\\Vendor\\Mixed", "2", "C:\\Vendor\\b.exe", 0, "\\Vendor\\Mixed",
       "C:\\Vendor\\b.exe", group::Tasks, Crc("program b")},
      // A class without a server, and a text that is no class id, name no file.
      {kTask, "", "", "\\Vendor\\Mixed", "COM1", kUnknownClass, 0, "\\Vendor\\Mixed", kUnknownClass, group::Tasks, 0},
      {kTask, "", "", "\\Vendor\\Mixed", "COM2", "..\\..\\not a class d", 0, "\\Vendor\\Mixed",
       "..\\..\\not a class d", group::Tasks, 0},
      {kTask, kHandlerDll, "", "\\Vendor\\Off", "COM1", kHandlerClass, 0, "\\Vendor\\Off",
       std::string(kHandlerClass) + " " + kHandlerDll, group::Tasks, server, 0},
  };
  EXPECT_EQ(TaskRows(ScanOf(pc)), expected);
}

TEST(TaskComHandlers, LeaveTheProgramEntriesAsTheyWere) {
  fake::FakePlatform pc;
  FillComHandlerTasks(pc);
  const AutostartTable with = ScanOf(pc);
  // Changes the stored tasks in place, so it has to follow the first scan. The tasks themselves
  // remain; \Vendor\OnlyCom and \Vendor\Off merely have no actions left to list.
  for (ScheduledTask& task : pc.tasks.tasks) task.comHandlers.clear();
  const AutostartTable without = ScanOf(pc);
  std::vector<Row> programs;
  for (const TAutostartEntry& e : with) {
    if (!IsTaskComHandler(e)) programs.push_back(ToRow(e));
  }
  std::vector<Row> before;
  for (const TAutostartEntry& e : without) before.push_back(ToRow(e));
  EXPECT_EQ(programs, before) << "every other entry, in its order, byte for byte";
  // The handlers are one of OnlyCom, two of Mixed and one of Off. Without this count the
  // comparison above would also pass if the scan listed no handlers at all.
  EXPECT_EQ(programs.size() + 4, with.size());
}

TEST(TaskComHandlers, HaveIdsOfTheirOwnAndShowInTheReport) {
  fake::FakePlatform pc;
  FillComHandlerTasks(pc);
  const AutostartTable table = ScanOf(pc);
  std::vector<std::string> ids;
  for (const TAutostartEntry& e : table) {
    if (e.Group != group::Tasks) continue;
    ListedEntry listed;
    listed.record = e;
    ids.push_back(EntryId(listed));
  }
  // One entry for OnlyCom, four for Mixed and one for Off. The fixed count keeps the pairwise loop
  // from passing on an empty list.
  ASSERT_EQ(ids.size(), 6u);
  for (size_t i = 0; i < ids.size(); ++i) {
    for (size_t k = i + 1; k < ids.size(); ++k) EXPECT_NE(ids[i], ids[k]) << i << " and " << k;
  }
  std::vector<std::string> lines;
  const size_t lineCount = language_lines::LineCount(language_lines::kKv6);
  for (size_t i = 0; i < lineCount; ++i) lines.push_back("line" + std::to_string(i));
  const std::string report = BuildReport(table, LanguageStrings(std::move(lines)), "today", pc.files);
  // Looks for the path and the data in neighbouring cells, so both must stand in the same row of
  // the report.
  EXPECT_NE(report.find("\\Vendor\\OnlyCom</td><td nowrap>" + std::string(kHandlerClass) + " " + kHandlerDll),
            std::string::npos);
}

// The check mark and Delete act on the task, as for a program action.
TEST(TaskComHandlers, TheCheckMarkSwitchesTheTaskAndDeleteDeletesIt) {
  fake::FakePlatform pc;
  FillComHandlerTasks(pc);
  const Platform platform = pc.platform();
  const LanguageStrings language = Language();
  ScriptedPrompts prompts;
  fake::QuietGuard guard;
  ui::AutostartPageModel model{platform, language, prompts, guard};
  model.SetAppPath(kApp);
  model.ScanAutostart();
  std::string error;
  // The && stops at the first failure, so the printed error belongs to the load that failed.
  ASSERT_TRUE(model.LoadDatabase(error) && model.LoadInactiveList(error)) << error;
  // Fetches the list anew on each call, so a row number is not carried over from before a change.
  // It suits captions with a single row, since the first match wins. A miss is recorded as a
  // failure and gives the row count, one past the last row.
  const auto rowOf = [&](std::string_view caption) {
    const ui::EntryListFill& fill = model.Fill(group::Tasks);
    for (size_t row = 0; row < fill.rows.size(); ++row) {
      if (fill.rows[row].caption == caption) return row;
    }
    ADD_FAILURE() << caption;
    return fill.rows.size();
  };
  ASSERT_EQ(model.CheckChanged(rowOf("\\Vendor\\OnlyCom"), false), ui::CheckOutcome::UpdateMarks);
  EXPECT_FALSE(pc.tasks.Find("\\Vendor\\OnlyCom")->enabled);
  // The opposite direction, on a task that began disabled, so both settings of the mark are seen
  // to reach the scheduler.
  ASSERT_EQ(model.CheckChanged(rowOf("\\Vendor\\Off"), true), ui::CheckOutcome::UpdateMarks);
  EXPECT_TRUE(pc.tasks.Find("\\Vendor\\Off")->enabled);

  EXPECT_TRUE(model.DeleteRow(rowOf("\\Vendor\\OnlyCom")));
  // Comparing the whole list also proves that just one question was asked. It quotes the handler's
  // class and data, not the DLL shown in the list.
  EXPECT_EQ(prompts.Texts(ScriptedPrompts::Kind::Confirm),
            std::vector<std::string>{"delete task \\Vendor\\OnlyCom running " + std::string(kHandlerClass) +
                                     " <Data>1</Data>?"});
  EXPECT_EQ(pc.tasks.Find("\\Vendor\\OnlyCom"), nullptr);
}

// The guard's Undo: a new task is deleted whatever its actions; of a task the
// snapshot holds only added programs go (by their numbers), while an added
// COM handler is no program the scheduler could remove and is left (line 76).
TEST(TaskComHandlers, TheGuardsUndoDeletesANewTaskAndNeverTakesAHandlerForAProgram) {
  const TaskProgram kept{"C:\\Vendor\\a.exe", "/x"};
  const TaskProgram added{"C:\\Temp\\evil.exe", ""};
  const TaskComHandler handler{kHandlerClass, ""};
  const TaskComHandler addedHandler{kUnknownClass, "evil"};
  struct Actions {
    std::vector<TaskProgram> programs;
    std::vector<TaskComHandler> handlers;
  };
  // The three action lists are the task at the snapshot, at the later scan and after Undo. The
  // result is true only when nothing added is left behind: with a program and a handler added, the
  // program goes but the handler stays, so Undo reports false. For the new task the last list is
  // not read, as the task itself must be gone.
  const struct {
    const char* name;
    bool inSnapshot;
    Actions before, after, left;
    bool undone;
  } cases[] = {
      {"a new task with a COM handler only", false, {}, {{}, {handler}}, {}, true},
      {"a program added beside its handler", true, {{}, {handler}}, {{added}, {handler}}, {{}, {handler}}, true},
      {"a handler added to its program", true, {{kept}, {}}, {{kept}, {addedHandler}}, {{kept}, {addedHandler}}, false},
      {"a program and a handler added", true, {{kept}, {handler}}, {{kept, added}, {handler, addedHandler}},
       {{kept}, {handler, addedHandler}}, false},
      {"its handler changed", true, {{kept}, {handler}}, {{kept}, {addedHandler}}, {{kept}, {addedHandler}}, false},
  };
  const LanguageStrings language{std::vector<std::string>(230, "line")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform pc;
    FillComHandlerTasks(pc);
    if (c.inSnapshot) {
      pc.tasks.Add("\\Watched", true, c.before.programs).comHandlers = c.before.handlers;
    }
    // Takes the same kind of state before and after the change. The extras are captured from the
    // entries just scanned, so the scan has to come first.
    const auto take = [&]() {
      ui::SnapshotState state;
      AutostartPaths paths;
      ScanAutostart(pc.platform(), paths, state.entries, nullptr);
      state.extras = CaptureSnapshotExtras(pc.platform(), state.entries);
      return state;
    };
    const ui::SnapshotState snapshot = take();
    // Registers the new task only after the snapshot was taken, and empty, so that the two
    // assignments below serve both sorts of case.
    if (!c.inSnapshot) pc.tasks.Add("\\Watched", true, {});
    pc.tasks.Find("\\Watched")->programs = c.after.programs;
    pc.tasks.Find("\\Watched")->comHandlers = c.after.handlers;
    const ui::SnapshotState scan = take();
    ui::AseAlertModel alert(CompareWithSnapshot(scan.entries, snapshot.entries), snapshot, scan);
    // Undo works on what the alert reports, so an empty list would make the checks below say
    // nothing about it.
    ASSERT_FALSE(alert.List(0).empty()) << "reported";
    ui::GuardServices services(pc.platform(), kApp, language);
    ScriptedPrompts prompts;
    services.SetPrompts(&prompts);
    EXPECT_EQ(alert.Undo(services, language, prompts), c.undone);
    // Looked up again after Undo, since the task may have been deleted by then.
    const ScheduledTask* task = pc.tasks.Find("\\Watched");
    if (!c.inSnapshot) {
      EXPECT_EQ(task, nullptr) << "a task registered after the snapshot is deleted";
      continue;
    }
    ASSERT_NE(task, nullptr) << "a task the snapshot holds is never deleted";
    // Both sides become command texts, so a mismatch prints readably and the order of the actions
    // counts.
    std::vector<std::string> programs, handlers, expectedPrograms, expectedHandlers;
    for (const TaskProgram& p : task->programs) programs.push_back(TaskCommand(p));
    for (const TaskComHandler& h : task->comHandlers) handlers.push_back(TaskCommand(h));
    for (const TaskProgram& p : c.left.programs) expectedPrograms.push_back(TaskCommand(p));
    for (const TaskComHandler& h : c.left.handlers) expectedHandlers.push_back(TaskCommand(h));
    EXPECT_EQ(programs, expectedPrograms);
    EXPECT_EQ(handlers, expectedHandlers);
  }
}

}  // namespace
}  // namespace kv
