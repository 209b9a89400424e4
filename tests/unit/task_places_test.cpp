// Scheduled tasks beyond their program actions: deleting a hidden task whose
// path the file functions would read as another task's, and the visible tasks
// whose actions are COM handlers (group 12), with everything done to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entry_ops.h"
#include "core/language.h"
#include "core/places/task_cache.h"
#include "core/scanner.h"
#include "core/ui/prompts.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/entry_rows.h"

namespace kv {
namespace {

using fake::ScriptedPrompts;

constexpr RootKey HKLM = RootKey::LocalMachine;
const std::string kTree = std::string(places::kTaskCacheKey) + "\\Tree";
const std::string kTasks = std::string(places::kTaskCacheKey) + "\\Tasks";
constexpr char kTasksFolder[] = "C:\\WINDOWS\\system32\\Tasks";

LanguageStrings Language() {
  std::vector<std::string> lines;
  for (int i = 0; i < 230; ++i) lines.push_back("line" + std::to_string(i));
  lines[entry_lines::kAskDeleteTask] = "delete task %s running %s?";
  lines[entry_lines::kTaskNotDeleted] = "task %s stays";
  lines[entry_lines::kAskDeleteHiddenTask] = "delete hidden %s running %s?";
  lines[entry_lines::kHiddenTaskNotDeleted] = "hidden %s stays";
  return LanguageStrings(std::move(lines));
}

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
    ASSERT_NE(hidden, nullptr) << "listed in group 17";

    ScriptedPrompts prompts;
    prompts.answers = {true};
    const DeleteContext context{pc.platform(), paths, language, prompts};
    EXPECT_FALSE(DeleteEntry(context, *hidden, false));
    EXPECT_EQ(prompts.Texts(ScriptedPrompts::Kind::Inform), std::vector<std::string>{"hidden " + std::string(c.path) + " stays"});
    EXPECT_TRUE(pc.files.FileExists(victim));
    EXPECT_TRUE(pc.files.FileExists(nested));
    if (c.kind == kHiddenTask) {
      EXPECT_NE(pc.registry.FindKey(HKLM, kTree + c.path), nullptr) << "nothing is removed";
      EXPECT_NE(pc.registry.FindKey(HKLM, kTasks + "\\{E}"), nullptr) << "nothing is removed";
    } else {
      EXPECT_TRUE(pc.files.FileExists(std::string(kTasksFolder) + c.path));
    }
    EXPECT_FALSE(DeleteEntry(context, *hidden, true)) << "nor by the guard's Undo";
    EXPECT_TRUE(pc.files.FileExists(victim));
  }
}

}  // namespace
}  // namespace kv
