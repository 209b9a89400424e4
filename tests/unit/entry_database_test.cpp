/*
 * Tests the entry database, the exact texts file and the switching of entries on and off, all on a
 * fake platform. An entry switched off leaves the registry, ini file or folder and becomes a
 * record in aseinactive.dat; texts too long for a record are kept in aseinactive.exact, and moved
 * files are tied to their paths by isf.dat. The switching tests put the entry into its fake place,
 * fill the table, load the list and only then set the mark, because a list that is not loaded
 * refuses changes. A restart is played by reading the same files into a new list object.
 */
#include "core/entry_database.h"
#include "core/exact_texts_file.h"
#include "core/inactive_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/language.h"
#include "core/scanner.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/run_key.h"
#include "tests/fakes/scripted_prompts.h"

namespace kv {
namespace {

using fake::ScriptedPrompts;

constexpr RootKey HKCU = RootKey::CurrentUser;
using fake::kRun;
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
constexpr char kStartup[] = "C:\\Users\\u\\Startup";

// Builds the row that a scan of the Run key would give. Assign cuts a text to the 255 characters a
// record's field holds, which the test with long data relies on.
TAutostartEntry RegistryEntry(std::string_view name, std::string_view value, uint8_t group = 0) {
  TAutostartEntry e = ZeroEntry();
  e.Kind = kRegistryValue;
  e.RootOrSection.Assign(RootKeyText(static_cast<uint32_t>(HKCU)));
  e.KeyPath.Assign(kRun);
  e.ValueName.Assign(name);
  e.Value.Assign(value);
  e.Caption.Assign(name);
  e.Detail.Assign(value);
  e.Group = group;
  e.Active = 1;
  return e;
}

// ---- the match rule and the database ----

TEST(EntryDatabase, MatchRuleComparesLocationValueAndChecksumOnly) {
  const TAutostartEntry base = RegistryEntry("Tool", "C:\\tool.exe");
  struct Case {
    const char* name;
    void (*change)(TAutostartEntry&);
    bool matches;
  };
  // Each case changes one thing in a copy of base. Texts are compared exactly, so a different case
  // or a trailing blank is another entry. The last case writes far behind the 11 characters of the
  // value, which a comparison of whole fields would wrongly count as a difference.
  const Case cases[] = {
      {"same", [](TAutostartEntry&) {}, true},
      {"kind", [](TAutostartEntry& e) { e.Kind = kIniValue; }, true},
      {"caption", [](TAutostartEntry& e) { e.Caption.Assign("other"); }, true},
      {"detail", [](TAutostartEntry& e) { e.Detail.Assign("other"); }, true},
      {"group", [](TAutostartEntry& e) { e.Group = 4; }, true},
      {"active", [](TAutostartEntry& e) { e.Active = 0; }, true},
      {"warn", [](TAutostartEntry& e) { e.WarnOnDelete = 1; }, true},
      {"value case", [](TAutostartEntry& e) { e.Value.Assign("C:\\TOOL.exe"); }, false},
      {"value blank", [](TAutostartEntry& e) { e.Value.Assign("C:\\tool.exe "); }, false},
      {"name", [](TAutostartEntry& e) { e.ValueName.Assign("tool"); }, false},
      {"key", [](TAutostartEntry& e) { e.KeyPath.Assign("\\x"); }, false},
      {"root", [](TAutostartEntry& e) { e.RootOrSection.Assign("2147483650"); }, false},
      {"file", [](TAutostartEntry& e) { e.FileName.Assign("x"); }, false},
      {"checksum", [](TAutostartEntry& e) { e.Checksum = 1; }, false},
      // Bytes behind the length are not part of the text.
      {"bytes behind the text", [](TAutostartEntry& e) { e.Value.chars[200] = 'x'; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAutostartEntry other = base;
    c.change(other);
    EXPECT_EQ(MatchesForDatabase(base, other), c.matches);
  }
}

// Add accepts a record that matches an older one, and Find then reports the lower index. Remove
// takes out one match, not all, and returns how many records are left: 2 of 3 here, and 2 again
// when nothing matches.
TEST(EntryDatabase, FindAddRemoveKeepOrderAndRemoveTheOldestMatch) {
  EntryDatabase db;
  const TAutostartEntry a = RegistryEntry("a", "1");
  const TAutostartEntry b = RegistryEntry("b", "2");
  EXPECT_EQ(db.Find(a), -1);
  EXPECT_EQ(db.Add(a), 0u);
  EXPECT_EQ(db.Add(b), 1u);
  TAutostartEntry a2 = a;
  a2.Caption.Assign("second copy");
  EXPECT_EQ(db.Add(a2), 2u);
  EXPECT_EQ(db.Find(a2), 0);
  EXPECT_EQ(db.Remove(a), 2u);
  ASSERT_EQ(db.Records().size(), 2u);
  EXPECT_EQ(db.Records()[0].ValueName.View(), "b");
  EXPECT_EQ(db.Records()[1].Caption.View(), "second copy");
  EXPECT_EQ(db.Remove(RegistryEntry("none", "")), 2u);
}

TEST(EntryDatabase, LoadsWholeRecordsAndSavesThemBack) {
  fake::FakePlatform fp;
  fp.files.AddFolder("C:\\Program Files\\Kelvane");
  EntryDatabase db;
  // Put there to show that loading replaces what the object held, even when there is no file to
  // read.
  db.Add(RegistryEntry("stale", "x"));
  ASSERT_TRUE(db.Load(fp.files, kApp));  // no file: empty
  EXPECT_TRUE(db.Records().empty());

  const std::vector<TAutostartEntry> records = {RegistryEntry("a", "1"), RegistryEntry("b", "2")};
  // A record takes 1800 bytes, so the 1000 bytes at the end are no whole record. Of 4600 bytes,
  // two records are read, and the save writes back just their 3600.
  fp.files.AddFile(std::string(kApp) + "asedb.dat", SerializeRecords(records) + std::string(1000, 'x'));
  ASSERT_TRUE(db.Load(fp.files, kApp));
  ASSERT_EQ(db.Records().size(), 2u);
  ASSERT_TRUE(db.Save(fp.files, kApp));
  EXPECT_EQ(fp.files.Find(std::string(kApp) + "asedb.dat")->content, SerializeRecords(records));

  // Unlike a missing file, which loads as an empty database, a file that exists but cannot be read
  // is an error.
  fp.files.SetUnreadable(std::string(kApp) + "asedb.dat");
  EXPECT_FALSE(db.Load(fp.files, kApp));
}

// The result tells whether the database changed: it is false without a selection, when nothing new
// is recorded and when the selected entry has no record. The index selects a row of the table, not
// a record of the database.
TEST(EntryDatabase, CommandsActOnEveryGroupOrTheSelectedEntry) {
  AutostartTable table = {RegistryEntry("a", "1", 0), RegistryEntry("b", "2", 5), RegistryEntry("c", "3", 8)};
  // Recording takes inactive rows as well, so all three entries are expected in the database.
  table[2].Active = 0;
  EntryDatabase db;
  EXPECT_FALSE(RunDatabaseCommand(db, table, DatabaseCommand::RecordSelected, std::nullopt));
  EXPECT_TRUE(RunDatabaseCommand(db, table, DatabaseCommand::RecordAll, std::nullopt));
  EXPECT_EQ(db.Records().size(), 3u);
  EXPECT_FALSE(RunDatabaseCommand(db, table, DatabaseCommand::RecordAll, std::nullopt));  // nothing new
  EXPECT_TRUE(RunDatabaseCommand(db, table, DatabaseCommand::RemoveSelected, 1));
  EXPECT_EQ(db.Find(table[1]), -1);
  EXPECT_FALSE(RunDatabaseCommand(db, table, DatabaseCommand::RemoveSelected, 1));
  EXPECT_TRUE(RunDatabaseCommand(db, table, DatabaseCommand::RecordSelected, 1));

  // Records of entries no longer in the table stay.
  db.Add(RegistryEntry("gone", "x"));
  EXPECT_TRUE(RunDatabaseCommand(db, table, DatabaseCommand::RemoveAll, std::nullopt));
  ASSERT_EQ(db.Records().size(), 1u);
  EXPECT_EQ(db.Records()[0].ValueName.View(), "gone");
}

// ---- the exact texts file ----

TEST(ExactTexts, RoundTripAnyBytesAndKeepDamagedLines) {
  // The first line's texts contain a tab and CR LF, which separate fields and lines in the file,
  // so they must be written in another form and read back; the literal %20 must return as these
  // three characters. The second line has no texts at all, which is kept apart from empty ones.
  Sidecar sidecar;
  const TAutostartEntry a = RegistryEntry("a", "1");
  const TAutostartEntry b = RegistryEntry("b", std::string(255, 'v'));
  sidecar.lines.push_back(
      {EntryIdentity(a), RecordCrc(a),
       {ExactTexts{"\xD0\x9F\xD1\x83\xD1\x81\xD0\xBA", "C:\\\xC5\x81ukasz\\x.exe\t%20\r\n", ""}, "", "S-1-5-21-9"}});
  sidecar.lines.push_back({EntryIdentity(b), RecordCrc(b), {std::nullopt, "file77", ""}});
  const std::string text = SerializeSidecar(sidecar);
  Sidecar parsed;
  ASSERT_TRUE(ParseSidecar(text, parsed));
  EXPECT_EQ(parsed.lines, sidecar.lines);
  EXPECT_TRUE(parsed.kept.empty());

  // Lines that do not parse are kept as they are, in their order.
  const std::vector<std::string> damaged = {"zz\tno\tgood\t", "ab\t%4\t\t", "61\t\t\t\tfile1\t\t2\t00000000"};
  std::string withDamage = text;
  for (const std::string& line : damaged) withDamage += line + "\r\n";
  // parsed still holds the first result. Equal lines afterwards show that ParseSidecar replaces
  // its output instead of adding to it.
  ASSERT_TRUE(ParseSidecar(withDamage, parsed));
  EXPECT_EQ(parsed.lines, sidecar.lines);
  EXPECT_EQ(parsed.kept, damaged);
  // Kept lines are written behind the parsed ones, so the text comes out identical only because
  // the damage was added at the end.
  EXPECT_EQ(SerializeSidecar(parsed), withDamage);

  // The first kind of line (four fields) still reads: texts known, nothing else.
  Sidecar old;
  // The identity is stored as hex, so 61 reads as "a". What the short line does not have comes out
  // as 0 or empty.
  ASSERT_TRUE(ParseSidecar("Kelvane 6 exact texts 1\r\n61\tN\tD\tP\r\n", old));
  ASSERT_EQ(old.lines.size(), 1u);
  EXPECT_EQ(old.lines[0].identity, "a");
  EXPECT_EQ(old.lines[0].recordCrc, 0u);
  EXPECT_EQ(old.lines[0].details, (InactiveDetails{ExactTexts{"N", "D", "P"}, "", ""}));

  // An empty text is not taken for a file without lines; it is refused like a foreign first line.
  for (const char* notOurs : {"another format\r\n", "", "\r\n"}) EXPECT_FALSE(ParseSidecar(notOurs, parsed));
}

// ---- SetEntryActive ----

class SetEntryActiveTest : public ::testing::Test {
 protected:
  SetEntryActiveTest() {
    paths.AppPath = kApp;
    paths.WindowsDir = "C:\\WINDOWS\\";
    fp.files.AddFolder("C:\\Program Files\\Kelvane");
    // Texts are looked up by index: 46 is the warning before the shell line is switched off, 187
    // the question before a file is replaced, with %s for its path.
    std::vector<std::string> lines(190);
    lines[46] = "shell warning";
    lines[187] = "replace %s?";
    language = LanguageStrings(std::move(lines));
  }

  // A file entry of the user's startup folder (group 5).
  static TAutostartEntry StartupLink(const std::string& path) {
    // Active stays 0, as in a record of the list. A test that needs a scanned row sets it to 1.
    TAutostartEntry e = ZeroEntry();
    e.Kind = kFile;
    e.FileName.Assign(path);
    e.Group = 5;
    return e;
  }

  // Scans nothing: the table is what the test put there, then the inactive list.
  void Load() {
    // Load appends the list's records behind the rows already in the table, so the table has to be
    // filled before.
    ASSERT_TRUE(inactive.Load(fp.files, kApp, table));
  }

  SetActiveResult Set(size_t index, bool active) {
    // The drawn number is always 77, so the first stored copy is file77 and a second one meets a
    // name that is taken.
    const EntryStateContext context{platform, paths, language, prompts, [] { return 77u; }};
    return SetEntryActive(context, table, inactive, index, active);
  }

  // A restart: the table holds the scanned entries again, then the list's records.
  void Reload(AutostartTable scanned = {}) {
    // Without an argument the table ends up with the list's records only, as if the scan had found
    // nothing.
    table = std::move(scanned);
    inactive = InactiveList();
    Load();
  }

  // A missing file gives a text of its own, so that tests can tell it from an empty one.
  std::string Content(std::string_view name) {
    const auto* node = fp.files.Find(std::string(kApp) + std::string(name));
    return node ? node->content : "<none>";
  }

  // Reads the file itself rather than the list in memory, so the tests see what was really saved.
  std::vector<TAutostartEntry> InactiveFile() {
    std::vector<TAutostartEntry> records;
    EXPECT_TRUE(ReadRecordFile(fp.files, std::string(kApp) + "aseinactive.dat", records));
    return records;
  }

  fake::FakePlatform fp;
  Platform platform = fp.platform();
  AutostartPaths paths;
  LanguageStrings language;
  ScriptedPrompts prompts;
  AutostartTable table;
  InactiveList inactive;
};

TEST_F(SetEntryActiveTest, RunValueGoesToTheInactiveListAndComesBack) {
  fp.registry.SetString(HKCU, kRun, "Tool", "C:\\tool.exe");
  table = {RegistryEntry("Tool", "C:\\tool.exe")};
  Load();
  ASSERT_EQ(Set(0, false), SetActiveResult::Done);
  EXPECT_EQ(fp.registry.FindValue(HKCU, kRun, "Tool"), nullptr);
  // The row stays in the table with its mark cleared, so the same index can be used to switch the
  // entry on again.
  EXPECT_EQ(table[0].Active, 0);
  ASSERT_EQ(InactiveFile().size(), 1u);
  EXPECT_EQ(InactiveFile()[0].Active, 0);
  EXPECT_EQ(fp.files.Find(std::string(kApp) + "aseinactive.dat")->content.size(), 1800u);

  // After a restart the record is listed behind the scanned entries.
  AutostartTable rescanned;
  InactiveList reloaded;
  ASSERT_TRUE(reloaded.Load(fp.files, kApp, rescanned));
  ASSERT_EQ(rescanned.size(), 1u);
  EXPECT_EQ(rescanned[0].Active, 0);
  table = rescanned;
  inactive = reloaded;

  ASSERT_EQ(Set(0, true), SetActiveResult::Done);
  ASSERT_NE(fp.registry.FindValue(HKCU, kRun, "Tool"), nullptr);
  EXPECT_EQ(fp.registry.FindValue(HKCU, kRun, "Tool")->text, "C:\\tool.exe");
  // The list stays behind as a file of 0 bytes when its last record goes, while the exact texts
  // file is deleted.
  EXPECT_EQ(fp.files.Find(std::string(kApp) + "aseinactive.dat")->content.size(), 0u);
  EXPECT_FALSE(fp.files.FileExists(std::string(kApp) + "aseinactive.exact"));
}

TEST_F(SetEntryActiveTest, LongDataComesBackWholeThroughTheExactTexts) {
  // The name has 300 characters and the data 3 + 400 + 4 = 407. Both exceed a record's 255, so
  // neither could be restored from the record alone.
  const std::string name(300, 'N');
  const std::string data = "C:\\" + std::string(400, 'd') + ".exe";
  fp.registry.SetExpandString(HKCU, kRun, name, data);
  table = {RegistryEntry(name, data)};  // cut to 255 as the scanner stores it
  Load();
  ASSERT_EQ(Set(0, false), SetActiveResult::Done);
  // The row holds only the cut name, yet the value with the full name has to be the one that is
  // deleted.
  EXPECT_EQ(fp.registry.FindKey(HKCU, kRun)->values.size(), 0u);

  AutostartTable rescanned;
  InactiveList reloaded;
  ASSERT_TRUE(reloaded.Load(fp.files, kApp, rescanned));
  table = rescanned;
  inactive = reloaded;
  ASSERT_EQ(Set(0, true), SetActiveResult::Done);
  const RegValue* back = fp.registry.FindValue(HKCU, kRun, name);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->text, data);
  EXPECT_EQ(back->type, RegType::ExpandString);  // with its type: the system expands it again

  // Without the exact texts the record's own texts are written back.
  fp.registry.SetString(HKCU, kRun, "Short", "C:\\s.exe");
  table = {RegistryEntry("Short", "C:\\s.exe")};
  Load();
  ASSERT_EQ(Set(0, false), SetActiveResult::Done);
  // Works here because name and data fit into the record; for the long value above, this would
  // lose the rest of its texts.
  ASSERT_TRUE(fp.files.Delete(std::string(kApp) + "aseinactive.exact"));
  AutostartTable again;
  InactiveList plain;
  ASSERT_TRUE(plain.Load(fp.files, kApp, again));
  table = again;
  inactive = plain;
  ASSERT_EQ(Set(0, true), SetActiveResult::Done);
  EXPECT_EQ(fp.registry.FindValue(HKCU, kRun, "Short")->text, "C:\\s.exe");
}

// The record has to be saved before the value is deleted. In the other order a failed save would
// lose the entry, whereas here the value, the mark and the absence of a list file stay as they
// were.
TEST_F(SetEntryActiveTest, AFailedSaveKeepsTheValueWhereItIs) {
  fp.registry.SetString(HKCU, kRun, "Tool", "C:\\tool.exe");
  table = {RegistryEntry("Tool", "C:\\tool.exe")};
  Load();
  fp.files.failWrite = [](std::string_view path) { return path.ends_with("aseinactive.dat"); };
  EXPECT_EQ(Set(0, false), SetActiveResult::Failed);
  EXPECT_NE(fp.registry.FindValue(HKCU, kRun, "Tool"), nullptr);
  EXPECT_EQ(table[0].Active, 1);
  EXPECT_FALSE(fp.files.FileExists(std::string(kApp) + "aseinactive.dat"));
}

// The record is already in the list when the deletion in the registry fails, so it has to be taken
// out again. Otherwise the next start would list an entry that was never switched off.
TEST_F(SetEntryActiveTest, AFailedRemovalTakesTheRecordBack) {
  // The key is gone: nothing to delete.
  table = {RegistryEntry("Tool", "C:\\tool.exe"), RegistryEntry("Old", "x")};
  table[1].Active = 0;
  fp.files.AddFile(std::string(kApp) + "aseinactive.dat", SerializeRecords(std::vector{table[1]}));
  // The row was needed only to write the file. Load appends the record itself, so leaving it here
  // would give three rows.
  table.pop_back();
  Load();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(Set(0, false), SetActiveResult::Failed);
  EXPECT_EQ(table[0].Active, 1);
  ASSERT_EQ(InactiveFile().size(), 1u);
  EXPECT_EQ(InactiveFile()[0].ValueName.View(), "Old");
}

// Changes are refused while the list was never loaded, after a failed load and after the table was
// replaced. Saving in such a state could overwrite records that were not read; the 1800 bytes at
// the end are the one old record, still there.
TEST_F(SetEntryActiveTest, CheckMarksWaitForTheInactiveList) {
  fp.registry.SetString(HKCU, kRun, "Tool", "C:\\tool.exe");
  fp.files.AddFile(std::string(kApp) + "aseinactive.dat", SerializeRecords(std::vector{RegistryEntry("Old", "x")}));
  table = {RegistryEntry("Tool", "C:\\tool.exe")};
  EXPECT_EQ(Set(0, false), SetActiveResult::Failed);  // never loaded
  fp.files.SetUnreadable(std::string(kApp) + "aseinactive.dat");
  EXPECT_FALSE(inactive.Load(fp.files, kApp, table));
  EXPECT_EQ(Set(0, false), SetActiveResult::Failed);
  fp.files.SetUnreadable(std::string(kApp) + "aseinactive.dat", false);
  Load();
  inactive.TableReplaced();  // a new scan
  EXPECT_EQ(Set(0, false), SetActiveResult::Failed);
  EXPECT_NE(fp.registry.FindValue(HKCU, kRun, "Tool"), nullptr);
  EXPECT_EQ(fp.files.Find(std::string(kApp) + "aseinactive.dat")->content.size(), 1800u);
}

TEST_F(SetEntryActiveTest, IniValueOfReadOnlyWinIni) {
  const std::string winIni = "C:\\WINDOWS\\win.ini";
  fp.files.AddFile(winIni, "[windows]\r\nload=C:\\a.exe\r\n", attr::ReadOnly);
  TAutostartEntry e = ZeroEntry();
  // For an ini value FileName names the ini file and RootOrSection its section, where a registry
  // value has its root.
  e.Kind = kIniValue;
  e.FileName.Assign(winIni);
  e.RootOrSection.Assign("windows");
  e.ValueName.Assign("load");
  e.Value.Assign("C:\\a.exe");
  e.Group = 6;
  e.Active = 1;
  table = {e};
  Load();
  ASSERT_EQ(Set(0, false), SetActiveResult::Done);
  EXPECT_FALSE(fp.profiles.KeyExists(winIni, "windows", "load"));
  // The write has to succeed although the file is read-only, and the attribute must be there
  // afterwards, in both directions.
  EXPECT_EQ(fp.files.Find(winIni)->attributes, attr::ReadOnly);
  ASSERT_EQ(Set(0, true), SetActiveResult::Done);
  std::string value;
  EXPECT_TRUE(fp.profiles.ReadString(winIni, "windows", "load", value));
  EXPECT_EQ(value, "C:\\a.exe");
  EXPECT_EQ(fp.files.Find(winIni)->attributes, attr::ReadOnly);
}

TEST_F(SetEntryActiveTest, ShellLineAsksFirst) {
  const std::string systemIni = "C:\\WINDOWS\\system.ini";
  fp.files.AddFile(systemIni, "[boot]\r\nshell=Explorer.exe\r\n");
  TAutostartEntry e = ZeroEntry();
  e.Kind = kIniValue;
  e.FileName.Assign(systemIni);
  e.RootOrSection.Assign("boot");
  e.ValueName.Assign("shell");
  e.Value.Assign("Explorer.exe");
  e.Active = 1;
  table = {e};
  Load();
  // One scripted refusal: the first call uses it up and ends as Cancelled, not Failed, with the
  // line untouched. With no answer left, the second call goes through.
  prompts.answers = {false};
  EXPECT_EQ(Set(0, false), SetActiveResult::Cancelled);
  EXPECT_TRUE(fp.profiles.KeyExists(systemIni, "boot", "shell"));
  EXPECT_EQ(table[0].Active, 1);
  EXPECT_EQ(prompts.Texts(ScriptedPrompts::Kind::Warn), std::vector<std::string>{"shell warning"});
  EXPECT_EQ(Set(0, false), SetActiveResult::Done);
  EXPECT_FALSE(fp.profiles.KeyExists(systemIni, "boot", "shell"));
}

TEST_F(SetEntryActiveTest, FileEntryMovesIntoInactiveAndBack) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  fp.files.AddFile(link, "link", attr::Archive);
  TAutostartEntry e = ZeroEntry();
  e.Kind = kFile;
  e.FileName.Assign(link);
  e.Group = 5;
  e.Active = 1;
  table = {e};
  Load();
  ASSERT_EQ(Set(0, false), SetActiveResult::Done);
  EXPECT_FALSE(fp.files.FileExists(link));
  // The stored copy takes its name from the drawn number 77, not from the link, so links with the
  // same name in different folders do not collide.
  EXPECT_TRUE(fp.files.FileExists(std::string(kApp) + "inactive\\file77.bak"));
  ASSERT_EQ(InactiveFile().size(), 1u);
  EXPECT_EQ(InactiveFile()[0].FileName.View(), link);

  // A program that runs cannot be moved: the entry stays active and listed once.
  ASSERT_EQ(Set(0, true), SetActiveResult::Done);
  fp.files.SetLocked(link);
  EXPECT_EQ(Set(0, false), SetActiveResult::Failed);
  EXPECT_EQ(table[0].Active, 1);
  // The list must not keep a record of a file that never left its place, or the entry would show
  // up twice after a restart.
  EXPECT_TRUE(InactiveFile().empty());
  EXPECT_TRUE(fp.files.FileExists(link));
}

// The list leaves first; once it has, a details file that cannot be rewritten
// only keeps a line that no record uses.
TEST_F(SetEntryActiveTest, AReactivationWhoseDetailsFileCannotBeWrittenStillCounts) {
  // Both texts have 307 characters, so each record depends on its own line in the exact texts
  // file.
  const std::string data = "C:\\" + std::string(300, 'd') + ".exe";
  const std::string other = "C:\\" + std::string(300, 'o') + ".exe";
  fp.registry.SetString(HKCU, kRun, "Tool", data);
  fp.registry.SetString(HKCU, kRun, "Other", other);
  table = {RegistryEntry("Tool", data), RegistryEntry("Other", other)};
  Load();
  ASSERT_EQ(Set(0, false), SetActiveResult::Done);
  ASSERT_EQ(Set(1, false), SetActiveResult::Done);
  Reload();
  ASSERT_EQ(table.size(), 2u);
  const std::string exactBefore = Content("aseinactive.exact");
  // Held open by another program: neither rewritten nor deleted.
  fp.files.failWrite = [](std::string_view path) { return path.ends_with("aseinactive.exact"); };
  fp.files.SetLocked(std::string(kApp) + "aseinactive.exact");
  ASSERT_EQ(Set(0, true), SetActiveResult::Done);
  ASSERT_NE(fp.registry.FindValue(HKCU, kRun, "Tool"), nullptr);
  EXPECT_EQ(fp.registry.FindValue(HKCU, kRun, "Tool")->text, data);
  ASSERT_EQ(InactiveFile().size(), 1u);
  EXPECT_EQ(Content("aseinactive.exact"), exactBefore);

  // After the next scan the entry is where it belongs, and only there; the
  // other one still comes back whole.
  fp.files.failWrite = nullptr;
  fp.files.SetLocked(std::string(kApp) + "aseinactive.exact", false);
  // The line left over for the first entry has no record any more, so it must not bring a second
  // row into the table.
  Reload({RegistryEntry("Tool", data)});
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].Active, 1);
  EXPECT_EQ(table[1].ValueName.View(), "Other");
  ASSERT_EQ(Set(1, true), SetActiveResult::Done);
  EXPECT_EQ(fp.registry.FindValue(HKCU, kRun, "Other")->text, other);
  // The last save also drops the left-over line of the first entry; if it stayed, the file would
  // not be deleted.
  EXPECT_FALSE(fp.files.FileExists(std::string(kApp) + "aseinactive.exact"));
}

TEST_F(SetEntryActiveTest, DetailLinesThatDoNotParseAreKeptOnEverySave) {
  fp.registry.SetString(HKCU, kRun, "Tool", "C:\\tool.exe");
  const std::string foreign = "Kelvane 6 exact texts 1\r\nnot a line of ours\r\n7a\tx\r\n";
  fp.files.AddFile(std::string(kApp) + "aseinactive.exact", foreign);
  table = {RegistryEntry("Tool", "C:\\tool.exe")};
  Load();
  ASSERT_EQ(Set(0, false), SetActiveResult::Done);
  // The search text begins with a line end, so the foreign lines must still start on a line of
  // their own and follow each other in the same order.
  EXPECT_NE(Content("aseinactive.exact").find("\r\nnot a line of ours\r\n7a\tx\r\n"), std::string::npos);
  Reload();
  ASSERT_EQ(Set(0, true), SetActiveResult::Done);
  // With no records left the file would normally be deleted, but the lines that were kept hold it
  // in place, and only the added line is gone.
  EXPECT_EQ(Content("aseinactive.exact"), foreign);
}

// Each deactivation of a path keeps its own copy; each record finds its own.
TEST_F(SetEntryActiveTest, ASecondDeactivationOfAPathKeepsTheFirstCopy) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  TAutostartEntry e = StartupLink(link);
  e.Active = 1;
  TAutostartEntry second = e;
  // Both records have the same path; the checksum is what tells them apart after a reload.
  second.Checksum = 2;
  fp.files.AddFile(link, "old");
  table = {e};
  Load();
  ASSERT_EQ(Set(0, false), SetActiveResult::Done);  // file77
  // The program made the file again; the user unticks it too.
  fp.files.AddFile(link, "new");
  // The scanned row comes first, so index 0 is the new file and the older record follows it.
  Reload({second});
  ASSERT_EQ(table.size(), 2u);
  ASSERT_EQ(Set(0, false), SetActiveResult::Done);  // 77 is taken: the next free one
  EXPECT_EQ(Content("inactive\\file77.bak"), "old");
  EXPECT_EQ(Content("inactive\\file78.bak"), "new");
  EXPECT_EQ(InactiveFile().size(), 2u);

  // Reloaded, the first record brings back its own file.
  Reload();
  ASSERT_EQ(table.size(), 2u);
  // Looks the record up by its checksum, so the test does not depend on the order in which the
  // list stores the two.
  const size_t oldRecord = table[0].Checksum == 0 ? 0 : 1;
  ASSERT_EQ(Set(oldRecord, true), SetActiveResult::Done);
  EXPECT_EQ(fp.files.Find(link)->content, "old");
  EXPECT_FALSE(fp.files.FileExists(std::string(kApp) + "inactive\\file77.bak"));
  EXPECT_EQ(Content("inactive\\file78.bak"), "new");
  EXPECT_TRUE(prompts.Texts(ScriptedPrompts::Kind::Confirm).empty());

  // The home path is taken now: the other record asks before replacing it.
  Reload({e});
  ASSERT_EQ(table.size(), 2u);
  // One refusal for the first call, which must leave both files alone. The second call finds no
  // scripted answer, goes ahead and replaces "old" with "new".
  prompts.answers = {false};
  EXPECT_EQ(Set(1, true), SetActiveResult::Cancelled);
  EXPECT_EQ(prompts.Texts(ScriptedPrompts::Kind::Confirm), std::vector<std::string>{"replace " + link + "?"});
  EXPECT_EQ(fp.files.Find(link)->content, "old");
  EXPECT_EQ(Content("inactive\\file78.bak"), "new");
  ASSERT_EQ(Set(1, true), SetActiveResult::Done);
  EXPECT_EQ(fp.files.Find(link)->content, "new");
  EXPECT_TRUE(InactiveFile().empty());
  // Like the list, isf.dat stays as an empty file once no stored copy is left.
  EXPECT_EQ(Content("isf.dat"), "");
}

// Lists from before the copies were named: a record takes the first line of
// its path that no other record claims.
TEST_F(SetEntryActiveTest, RecordsWithoutAKnownCopyTakeTheLinesOfTheirPathInTurn) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  TAutostartEntry e = StartupLink(link);
  TAutostartEntry later = e;
  later.Checksum = 6;
  fp.files.AddFolder(kStartup);
  fp.files.AddFile(std::string(kApp) + "inactive\\file5.bak", "five");
  fp.files.AddFile(std::string(kApp) + "inactive\\file6.bak", "six");
  // Each line ties a stored name to the path it came from. Both name the same path, so the path
  // alone cannot decide which copy belongs to which record.
  fp.files.AddFile(std::string(kApp) + "isf.dat", "file5|\"" + link + "\"|32\r\nfile6|\"" + link + "\"|32\r\n");
  fp.files.AddFile(std::string(kApp) + "aseinactive.dat", SerializeRecords(std::vector{e, later}));
  Reload();
  ASSERT_EQ(table.size(), 2u);
  ASSERT_NE(inactive.Details(0), nullptr);
  ASSERT_NE(inactive.Details(1), nullptr);
  EXPECT_EQ(inactive.Details(0)->storedName, "file5");
  EXPECT_EQ(inactive.Details(1)->storedName, "file6");
  // The second record was given file6, so "six" returns, and file5 stays for the first record.
  ASSERT_EQ(Set(1, true), SetActiveResult::Done);
  EXPECT_EQ(fp.files.Find(link)->content, "six");
  EXPECT_EQ(Content("inactive\\file5.bak"), "five");
}

}  // namespace
}  // namespace kv
