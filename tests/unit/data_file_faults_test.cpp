// A failure at any step of any save of kv6's data files: the entry stays in
// its place or in the inactive list (and comes back from there whole), and
// every data file is its old or its new self, never anything in between.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/entry_database.h"
#include "core/exact_texts_file.h"
#include "core/inactive_list.h"
#include "core/language.h"
#include "core/scanner.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/run_key.h"
#include "tests/fakes/scripted_prompts.h"

namespace kv {
namespace {

using Step = fake::FakeFileSystem::WriteStep;

constexpr RootKey HKCU = RootKey::CurrentUser;
using fake::kRun;
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
constexpr char kStartup[] = "C:\\Users\\u\\Startup";
const std::string kLink = std::string(kStartup) + "\\Tool.lnk";
// 3 + 300 + 4 = 307 characters. The record keeps only a cut text, so the whole value can come back
// only through the exact texts file, which brings that file into the failures tested.
const std::string kLongData = "C:\\" + std::string(300, 'd') + ".exe";  // longer than a record holds
const char* const kDataFiles[] = {"asedb.dat", "aseinactive.dat", "aseinactive.exact", "isf.dat"};

// The two kinds leave their place differently: a Run value is deleted and lives on in the list's
// files, a file is moved away under a stored name.
enum class Subject { RunValue, File };

// Serves both as the scanned row and, through EntryIdentity, as the key by which Listed finds the
// record again, so a change here affects both.
TAutostartEntry ScannedEntry(Subject subject) {
  TAutostartEntry e = ZeroEntry();
  if (subject == Subject::RunValue) {
    e.Kind = kRegistryValue;
    e.RootOrSection.Assign(RootKeyText(static_cast<uint32_t>(HKCU)));
    e.KeyPath.Assign(kRun);
    e.ValueName.Assign("Tool");
    e.Value.Assign(kLongData);
  } else {
    e.Kind = kFile;
    e.FileName.Assign(kLink);
    e.Group = group::StartupFolders;
  }
  e.Active = 1;
  return e;
}

// One machine with kv6's files as a user has them: a database, an older
// deactivated value with its exact texts, and a deactivated file.
class Machine {
 public:
  Machine() {
    paths.AppPath = kApp;
    paths.WindowsDir = "C:\\WINDOWS\\";
    language = LanguageStrings(std::vector<std::string>(190, "text"));
    fp.files.AddFolder(kStartup);
    fp.registry.SetString(HKCU, kRun, "Tool", kLongData);
    fp.files.AddFile(kLink, "link bytes");
    // The database knows only the Run value, so recording a table that contains the file has
    // something new to save.
    fp.files.AddFile(std::string(kApp) + "asedb.dat", SerializeRecords(std::vector{ScannedEntry(Subject::RunValue)}));
    // Earlier deactivations, made the same way.
    const std::string older = "C:\\" + std::string(280, 'o') + ".exe";
    fp.registry.SetString(HKCU, kRun, "Older", older);
    fp.files.AddFile(std::string(kStartup) + "\\Older.lnk", "older link");
    TAutostartEntry olderValue = ScannedEntry(Subject::RunValue);
    olderValue.ValueName.Assign("Older");
    olderValue.Value.Assign(older);
    TAutostartEntry olderFile = ScannedEntry(Subject::File);
    olderFile.FileName.Assign(std::string(kStartup) + "\\Older.lnk");
    // The rows are marked inactive, not removed, so index 1 still means the older file after row 0
    // has been switched off.
    Restart({olderValue, olderFile});
    EXPECT_EQ(Set(0, false), SetActiveResult::Done);
    EXPECT_EQ(Set(1, false), SetActiveResult::Done);
  }

  // Scanned anew: what is in its place, then the list.
  bool Restart(AutostartTable scanned) {
    table = std::move(scanned);
    // A new list object remembers nothing, so the records that Load appends to the table come from
    // the files alone.
    inactive = InactiveList();
    return inactive.Load(fp.files, kApp, table);
  }
  // The subject is scanned only if it really is in its place, whatever the operation reported. It
  // is then row 0, ahead of the list's records.
  bool RestartWith(Subject subject) {
    AutostartTable scanned;
    if (InPlace(subject)) scanned.push_back(ScannedEntry(subject));
    return Restart(std::move(scanned));
  }

  SetActiveResult Set(size_t index, bool active) {
    const EntryStateContext context{platform, paths, language, prompts, [this] { return draws++; }};
    return SetEntryActive(context, table, inactive, index, active);
  }

  // Compares the content as well, so a value cut to a record's length or a damaged file does not
  // count as in place.
  bool InPlace(Subject subject) {
    if (subject == Subject::RunValue) {
      const RegValue* value = fp.registry.FindValue(HKCU, kRun, "Tool");
      return value && value->text == kLongData;
    }
    const auto* node = fp.files.Find(kLink);
    return node && node->content == "link bytes";
  }

  // The index of the subject's record in the list, or -1.
  int Listed(Subject subject) {
    // A scanned row of the same entry has the same identity; only Active == 0 tells the list's
    // record from it.
    const std::string identity = EntryIdentity(ScannedEntry(subject));
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i].Active == 0 && EntryIdentity(table[i]) == identity) return static_cast<int>(i);
    }
    return -1;
  }

  // A file that does not exist gets an entry too, so that its absence counts as a state to compare
  // and the lookups by name in the test cannot miss.
  std::map<std::string, std::string> DataFiles() {
    std::map<std::string, std::string> files;
    for (const char* name : kDataFiles) {
      const auto* node = fp.files.Find(std::string(kApp) + name);
      files[name] = node ? node->content : "<none>";
    }
    return files;
  }

  bool TemporaryFilesLeft() {
    std::vector<FolderItem> items;
    fp.files.ListFolder(std::string(kApp).substr(0, std::string(kApp).size() - 1), items);
    for (const FolderItem& item : items) {
      if (item.name.ends_with(".tmp")) return true;
    }
    return false;
  }

  // Members are initialized in the order of their declaration, so fp has to stand above platform,
  // which is made from it.
  fake::FakePlatform fp;
  Platform platform = fp.platform();
  AutostartPaths paths;
  LanguageStrings language;
  fake::ScriptedPrompts prompts;
  AutostartTable table;
  InactiveList inactive;
  // Starting at the same number in each Machine makes the stored names repeat, so files from a
  // failing run can be compared with those of the clean run.
  uint32_t draws = 10;
};

struct Operation {
  const char* name;
  Subject subject;
  std::function<void(Machine&)> prepare;  // up to just before the operation
  std::function<void(Machine&)> run;
};

std::vector<Operation> Operations() {
  const auto deactivated = [](Subject subject) {
    return [subject](Machine& m) {
      ASSERT_TRUE(m.RestartWith(subject));
      // The table holds the subject and the two older records, so 3 - 3 gives row 0. The restart
      // afterwards leaves the subject in the list only.
      ASSERT_EQ(m.Set(m.table.size() - 3, false), SetActiveResult::Done);  // behind it: the two older records
      ASSERT_TRUE(m.RestartWith(subject));
    };
  };
  const auto scanned = [](Subject subject) {
    return [subject](Machine& m) { ASSERT_TRUE(m.RestartWith(subject)); };
  };
  const auto set = [](Subject subject, bool active) {
    return [subject, active](Machine& m) {
      const int index = active ? m.Listed(subject) : 0;
      ASSERT_GE(index, 0);
      // The result is not checked, because a run with a fault may end either way; the test judges
      // by the files and the entry's place.
      m.Set(static_cast<size_t>(index), active);
    };
  };
  const auto record = [](Machine& m) {
    EntryDatabase database;
    ASSERT_TRUE(database.Load(m.fp.files, kApp));
    RunDatabaseCommand(database, m.table, DatabaseCommand::RecordAll, std::nullopt);
    database.Save(m.fp.files, kApp);
  };
  return {
      {"deactivate a Run value", Subject::RunValue, scanned(Subject::RunValue), set(Subject::RunValue, false)},
      {"reactivate a Run value", Subject::RunValue, deactivated(Subject::RunValue), set(Subject::RunValue, true)},
      {"deactivate a file", Subject::File, scanned(Subject::File), set(Subject::File, false)},
      {"reactivate a file", Subject::File, deactivated(Subject::File), set(Subject::File, true)},
      {"record every entry in the database", Subject::File, scanned(Subject::File), record},
  };
}

// A clean run of each operation first yields its number of saves and its final files. Then each
// step of each save fails once, on a fresh Machine: an operation with 3 saves gives 3 * 4 = 12
// runs.
TEST(DataFileFaults, EveryStepOfEverySaveLeavesTheEntryAndWholeFiles) {
  for (const Operation& op : Operations()) {
    // The files as the operation leaves them, and how many saves it makes.
    std::map<std::string, std::string> after;
    size_t writes = 0;
    {
      Machine m;
      op.prepare(m);
      // Preparing makes saves of its own, so only the difference to this count belongs to the
      // operation.
      const size_t before = m.fp.files.writeWholeCalls;
      op.run(m);
      writes = m.fp.files.writeWholeCalls - before;
      after = m.DataFiles();
    }
    ASSERT_GT(writes, 0u) << op.name;
    for (size_t failing = 1; failing <= writes; ++failing) {
      for (Step step : {Step::CreateTemp, Step::Write, Step::Flush, Step::Replace}) {
        SCOPED_TRACE(std::string(op.name) + ", save " + std::to_string(failing) + ", step " +
                     std::to_string(static_cast<int>(step)));
        Machine m;
        op.prepare(m);
        // An ASSERT inside prepare leaves only that lambda, so the test has to stop itself.
        if (::testing::Test::HasFatalFailure()) return;
        const std::map<std::string, std::string> old = m.DataFiles();
        const size_t base = m.fp.files.writeWholeCalls;
        // Hits one step of one save; the saves before and after it go through, so taking a change
        // back is not blocked as well.
        m.fp.files.failWriteStep = [&](std::string_view, Step at) {
          return at == step && m.fp.files.writeWholeCalls - base == failing;
        };
        op.run(m);
        // Bringing the entry back below makes saves too, and these have to succeed.
        m.fp.files.failWriteStep = nullptr;

        // Each file is judged by itself: one may already be new while another is still old.
        for (const auto& [name, content] : m.DataFiles()) {
          EXPECT_TRUE(content == old.at(name) || content == after.at(name)) << name << " is neither old nor new";
        }
        EXPECT_FALSE(m.TemporaryFilesLeft());
        // In its place, or in the list and back from there whole.
        ASSERT_TRUE(m.RestartWith(op.subject));
        if (!m.InPlace(op.subject)) {
          const int listed = m.Listed(op.subject);
          ASSERT_GE(listed, 0) << "the entry is nowhere";
          ASSERT_EQ(m.Set(static_cast<size_t>(listed), true), SetActiveResult::Done);
          EXPECT_TRUE(m.InPlace(op.subject)) << "it came back damaged";
        }
        // The older deactivated entries are untouched.
        ASSERT_TRUE(m.RestartWith(op.subject));
        // Takes off the subject's scanned row and its record, if there. With the subject in place
        // and no longer listed, 3 - 1 - 0 leaves the two older records.
        EXPECT_EQ(m.table.size() - (m.InPlace(op.subject) ? 1 : 0) - (m.Listed(op.subject) >= 0 ? 1 : 0), 2u);
      }
    }
  }
}

}  // namespace
}  // namespace kv
