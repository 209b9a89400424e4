// kvscan's output for collection engines: fields, ids, CSV, the baseline and
// the every-user scan, against the in-memory platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/baseline.h"
#include "core/csv.h"
#include "core/entry_json.h"
#include "core/entry_listing.h"
#include "core/scanner.h"
#include "core/text.h"
#include "core/user_platform.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/run_key.h"

namespace kv {
namespace {

// Stands in for the text conversion that ListedFields and ChangeFields apply to values. Passing
// bytes through unchanged lets the tests compare with the strings they put in.
std::string Same(std::string_view text) { return std::string(text); }

// Roots are kept in the record as decimal handle values: 0x80000001 for the current user and
// 0x80000002 for the local machine.
constexpr const char* kCU = "2147483649";
constexpr const char* kLM = "2147483650";

// Caption repeats the name and Detail the command. A test that changes Value alone therefore
// leaves the old command in Detail, and one that wants a realistic change sets both. An empty sid
// leaves the entry without a user.
ListedEntry RunValue(std::string_view root, std::string_view name, std::string_view command,
                     std::string_view sid = "") {
  ListedEntry e;
  e.record.Kind = kRegistryValue;
  e.record.RootOrSection.Assign(root);
  e.record.KeyPath.Assign("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  e.record.ValueName.Assign(name);
  e.record.Value.Assign(command);
  e.record.Caption.Assign(name);
  e.record.Detail.Assign(command);
  e.record.Active = 1;
  e.userSid = sid;
  return e;
}

// Returns a marker for a missing field, so that a test can tell it from a field that is there but
// empty.
std::string FieldOf(const EntryFields& fields, std::string_view name) {
  for (const EntryField& f : fields)
    if (f.name == name) return f.value;
  return "<absent>";
}

TEST(CsvField, QuotesAsRfc4180Asks) {
  struct Case {
    std::string in, out;
  };
  // Commas, quotes, line breaks and outer spaces call for quoting, and inner quotes are doubled.
  // Backslashes, inner spaces and non-ASCII bytes do not, so an ordinary command line stays as it
  // is.
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lf\nonly", "\"lf\nonly\""},
      {" padded ", "\" padded \""},  // spreadsheets would trim it
      {"C:\\x.exe /s", "C:\\x.exe /s"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CsvField(c.in), c.out);
  }
  // An empty last field still gets its comma, so the column count holds, and the record ends in CR
  // LF.
  EXPECT_EQ(CsvRecord({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

TEST(CsvRecord, GuardsFormulaStartsUnlessEveryByteIsAsked) {
  // A spreadsheet runs such a cell with or without a byte order mark, so the
  // guard is the default; Raw keeps every byte (kvscan --raw-text).
  struct Case {
    std::string in, guarded;
  };
  // The guard is an apostrophe put before the text, and quoting comes second: =a,b first becomes
  // '=a,b and is then wrapped for its comma. The other way round the apostrophe would stand
  // outside the quotes and break the field. Only the first character counts, so a=b is left alone.
  const Case cases[] = {
      {"=cmd|' /c calc'!A1", "'=cmd|' /c calc'!A1"},
      {"+1+cmd", "'+1+cmd"},
      {"-2+3", "'-2+3"},
      {"@SUM(1)", "'@SUM(1)"},
      {"\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\""},  // quoted for its CR, after the guard
      {"=a,b", "\"'=a,b\""},
      {"a=b", "a=b"},
      {"C:\\x.exe", "C:\\x.exe"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CsvRecord({c.in}), c.guarded + "\r\n");
    EXPECT_EQ(CsvRecord({c.in}, CsvText::Guarded), c.guarded + "\r\n");
    // CsvField itself adds no guard, which makes it the yardstick for Raw: quoting still applies
    // there, the apostrophe does not.
    EXPECT_EQ(CsvRecord({c.in}, CsvText::Raw), CsvField(c.in) + "\r\n");
  }
  EXPECT_EQ(CsvRecord({"=1+1", "x"}, CsvText::Raw), "=1+1,x\r\n");
}

TEST(EntryId, StaysForTheSamePlaceAndChangesWithThePlace) {
  const ListedEntry base = RunValue(kCU, "Tool", "C:\\tool.exe");
  const std::string id = EntryId(base);
  // An id is 16 lowercase hexadecimal digits.
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);

  // Changes command, state, checksum and file hash at once. If one of them went into the id, a
  // changed entry would look like one removed and another added.
  ListedEntry dataChanged = base;
  dataChanged.record.Value.Assign("C:\\other.exe");
  dataChanged.record.Active = 0;
  dataChanged.record.Checksum = 7;
  dataChanged.sha256 = std::string(64, 'a');
  EXPECT_EQ(EntryId(dataChanged), id) << "the data is not the place";
  EXPECT_EQ(EntryId(RunValue(kCU, "TOOL", "x")), id) << "names compare without case";

  // From here each variant differs from the base in one part of its place: root, value name, user,
  // key path and group in turn.
  EXPECT_NE(EntryId(RunValue(kLM, "Tool", "C:\\tool.exe")), id);
  EXPECT_NE(EntryId(RunValue(kCU, "Tool2", "C:\\tool.exe")), id);
  EXPECT_NE(EntryId(RunValue(kCU, "Tool", "C:\\tool.exe", "S-1-5-21-1-2-3-1001")), id);
  ListedEntry otherKey = base;
  otherKey.record.KeyPath.Assign("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
  EXPECT_NE(EntryId(otherKey), id);
  ListedEntry otherGroup = base;
  otherGroup.record.Group = group::PolicyRunKeys;
  EXPECT_NE(EntryId(otherGroup), id);
  // Parts are length-prefixed: moving a character between them is another place.
  ListedEntry shifted = RunValue(kCU, "ool", "C:\\tool.exe");
  shifted.record.KeyPath.Assign("Software\\Microsoft\\Windows\\CurrentVersion\\RunT");
  EXPECT_NE(EntryId(shifted), id);

  // A file entry's place is its path; a task's is its path and number, not its program.
  ListedEntry file;
  file.record.Kind = kFile;
  file.record.FileName.Assign("C:\\Startup\\a.lnk");
  ListedEntry otherFile = file;
  otherFile.record.FileName.Assign("C:\\Startup\\b.lnk");
  EXPECT_NE(EntryId(file), EntryId(otherFile));
  ListedEntry task;
  task.record.Kind = kTask;
  task.record.KeyPath.Assign("\\Updater");
  task.record.ValueName.Assign("1");
  task.record.FileName.Assign("C:\\a.exe");
  // The program of a task is left out of its id, so pointing the task at another file shows up as
  // a change of the same task. For the file entry above, the same field is the place itself.
  ListedEntry taskNewProgram = task;
  taskNewProgram.record.FileName.Assign("C:\\b.exe");
  EXPECT_EQ(EntryId(task), EntryId(taskNewProgram));
}

// The item text goes into Value, which for this kind belongs to the place: several items share one
// registry value, and nothing else tells them apart. The parameter named group does not hide the
// namespace, because a name before :: is looked up among namespaces and types. Any group other
// than LsaPackages gets the Session Manager key.
ListedEntry ListItem(uint8_t group, std::string_view valueName, std::string_view item) {
  ListedEntry e;
  e.record.Kind = kListItem;
  e.record.Group = group;
  e.record.RootOrSection.Assign(kLM);
  e.record.KeyPath.Assign(group == group::LsaPackages ? "System\\CurrentControlSet\\Control\\Lsa"
                                                      : "System\\CurrentControlSet\\Control\\Session Manager");
  e.record.ValueName.Assign(valueName);
  e.record.Value.Assign(item);
  e.record.Caption.Assign(item);
  e.record.Detail.Assign(item);
  e.record.FileName.Assign("C:\\WINDOWS\\system32\\" + std::string(item) + ".dll");
  e.record.WarnOnDelete = 1;
  e.record.Active = 1;
  return e;
}

// The start type sits in the field that holds the root for registry values. The id must skip it
// for this kind, or a driver going from 0 to 2 would be reported as one gone and one new.
ListedEntry Driver(std::string_view name, uint32_t startType, uint8_t group = group::Drivers) {
  ListedEntry e;
  e.record.Kind = kService;
  e.record.Group = group;
  e.record.RootOrSection.Assign(std::to_string(startType));  // the start type to give back
  e.record.ValueName.Assign(name);
  e.record.Value.Assign("\\SystemRoot\\System32\\drivers\\" + std::string(name) + ".sys");
  e.record.Caption.Assign(name);
  e.record.Active = 1;
  return e;
}

TEST(EntryId, EachListItemIsAPlaceOfItsOwnAndAStartTypeIsData) {
  struct Case {
    std::string name;
    ListedEntry a, b;
    bool same;
  };
  // Differs from Driver("rk", 2) in the command alone, which for a service is data, unlike the
  // Value of a list item.
  ListedEntry otherCommand = Driver("rk", 2);
  otherCommand.record.Value.Assign("\\??\\C:\\rk2.sys");
  const Case cases[] = {
      {"two packages of one list", ListItem(group::LsaPackages, "Security Packages", "kerberos"),
       ListItem(group::LsaPackages, "Security Packages", "evilssp"), false},
      {"two BootExecute lines", ListItem(group::BootExecute, "BootExecute", "autocheck autochk *"),
       ListItem(group::BootExecute, "BootExecute", "evil.exe"), false},
      {"one package in another case", ListItem(group::LsaPackages, "Security Packages", "kerberos"),
       ListItem(group::LsaPackages, "Security Packages", "KERBEROS"), true},
      {"one package in another list", ListItem(group::LsaPackages, "Security Packages", "kerberos"),
       ListItem(group::LsaPackages, "Authentication Packages", "kerberos"), false},
      {"a driver's start type", Driver("rk", 0), Driver("rk", 2), true},
      {"a service's start type", Driver("svc", 2, group::Services), Driver("svc", 3, group::Services), true},
      {"a driver's command", Driver("rk", 2), otherCommand, true},
      {"two drivers", Driver("rk", 2), Driver("rk2", 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the two answers instead of the ids, so one table covers pairs that must match and
    // pairs that must differ.
    EXPECT_EQ(EntryId(c.a) == EntryId(c.b), c.same);
  }
}

// Ids of every other kind are those kvscan always printed: collection engines
// compare hunts by them.
TEST(EntryId, EveryOtherKindKeepsTheIdItAlwaysHad) {
  // The expected ids are literals. Tests that compare ids with each other would still pass if the
  // order of the parts, their length prefixes or the hash changed for all entries alike; these
  // rows would not.
  struct Case {
    uint8_t group, kind;
    std::string root, keyPath, valueName, file, sid, id;
  };
  const Case cases[] = {
      {0, kRegistryValue, kCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Tool", "C:\\tool.exe", "",
       "433c971d274101eb"},
      {0, kRegistryValue, kCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Tool", "", "S-1-5-21-7-1001",
       "68107c9ae5690c20"},
      {6, kIniValue, "windows", "", "load", "C:\\WINDOWS\\win.ini", "", "823efa7306879ec9"},
      {5, kFile, "", "", "", "C:\\Users\\anna\\Startup\\a.lnk", "", "03bfa3c058d07153"},
      {12, kTask, "", "\\Updater", "1", "C:\\a.exe", "", "53c0aa5d06adb663"},
      {17, kHiddenTask, "{0A1B}", "\\Hidden", "1", "C:\\h.exe", "", "5d0ebf1d841dd533"},
      {17, kTaskFile, "", "\\Orphan", "1", "C:\\o.exe", "", "bd880218150fb382"},
      {18, kWmiBinding, "CommandLineEventConsumer", "Filter", "Consumer", "C:\\w.exe", "", "9b5ec14dab5e092e"},
      {28, kBitsJob, "PC\\anna", "{B1}", "Job", "C:\\b.exe", "", "d4deac97e7f59814"},
      {31, kBrowserExtension, "Chrome", "C:\\Users\\anna\\Chrome\\Default", "abcdef", "C:\\m.json", "",
       "c6cd62d407793c74"},
      {31, kPolicyFileExtension, "Firefox", "C:\\Program Files\\Mozilla Firefox\\distribution", "x@y", "C:\\p.json",
       "", "988de4866a829fae"},
      {14, kRegistryValue, kLM, "System\\CurrentControlSet\\Services\\Svc\\Parameters", "ServiceDll", "C:\\s.dll",
       "", "e9a0cce3d69db904"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ListedEntry e;
    e.record.Group = c.group;
    e.record.Kind = c.kind;
    e.record.RootOrSection.Assign(c.root);
    e.record.KeyPath.Assign(c.keyPath);
    e.record.ValueName.Assign(c.valueName);
    e.record.FileName.Assign(c.file);
    // Every row gets the same Value and no caption, so an expected id rests on the columns of the
    // table alone.
    e.record.Value.Assign("data is no part of it");
    e.userSid = c.sid;
    EXPECT_EQ(EntryId(e), c.id);
  }
}

TEST(ListedFields, FlatFieldsWithEcsNamesAfterTheRecordFields) {
  ListedEntry e = RunValue(kCU, "Tool", "\"C:\\Program Files\\t.exe\" /s", "S-1-5-21-9-1001");
  e.userName = "PC\\anna";
  e.filePath = "C:\\Program Files\\t.exe";
  e.sha256 = std::string(64, 'b');
  // Turned off here so that the derived "state" field has to say "off" below.
  e.record.Active = 0;
  const EntryFields fields = ListedFields(e, Same);
  std::vector<std::string_view> names;
  for (const EntryField& f : fields) names.push_back(f.name);
  // Names and order must agree with ListedFieldNames, which lists the columns without needing an
  // entry. If the two drifted apart, values would land under the wrong heading.
  EXPECT_EQ(names, ListedFieldNames());
  const std::vector<std::string_view> recordNames = {"Kind", "FileName", "RootOrSection", "KeyPath",
                                                     "ValueName", "Value", "WarnOnDelete", "Active",
                                                     "Caption", "Detail", "Group", "Checksum"};
  // The twelve record fields come first, in the order in which the record stores them; the added
  // fields follow.
  EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.begin() + 12), recordNames);
  EXPECT_EQ(FieldOf(fields, "id"), EntryId(e));
  EXPECT_EQ(FieldOf(fields, "state"), "off");
  EXPECT_EQ(FieldOf(fields, "user.id"), "S-1-5-21-9-1001");
  EXPECT_EQ(FieldOf(fields, "user.name"), "PC\\anna");
  // The record's root is the current user, but with a SID on the entry the hive is written as
  // HKU\<SID>. Otherwise the same path would be printed for every user.
  EXPECT_EQ(FieldOf(fields, "registry.hive"), "HKU\\S-1-5-21-9-1001");
  EXPECT_EQ(FieldOf(fields, "registry.path"),
            "HKU\\S-1-5-21-9-1001\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Tool");
  EXPECT_EQ(FieldOf(fields, "file.path"), "C:\\Program Files\\t.exe");
  EXPECT_EQ(FieldOf(fields, "file.hash.sha256"), e.sha256);
  // The hash appears under two names, and both have to carry the same value.
  EXPECT_EQ(FieldOf(fields, "sha256"), e.sha256);

  ListedEntry ini;
  ini.record.Kind = kIniValue;
  ini.record.RootOrSection.Assign("windows");
  // An entry outside the registry keeps the field with an empty value; FieldOf would return its
  // marker if the field were missing.
  EXPECT_EQ(FieldOf(ListedFields(ini, Same), "registry.path"), "");
  // One object on one line, no nesting.
  const std::string json = FieldsToJson(fields);
  EXPECT_EQ(json.find('\n'), std::string::npos);
  // None of the values used here contains a bracket, so finding one could only mean a nested list.
  EXPECT_EQ(json.find('['), std::string::npos);
  EXPECT_NE(json.find("\"Kind\":0,"), std::string::npos);
  // JSON doubles each backslash, and the C++ literal doubles it once more, hence four here for one
  // in the value.
  EXPECT_NE(json.find("\"registry.hive\":\"HKU\\\\S-1-5-21-9-1001\""), std::string::npos);
}

TEST(EntryProgramFile, TheProgramOfACommandOrTheRecordsFile) {
  fake::FakeSystem system;
  // The fake keeps variable names in lower case; the command below asks for %ProgramFiles%.
  system.environment["programfiles"] = "C:\\Program Files";
  struct Case {
    uint8_t kind;
    std::string value, fileName, file;
  };
  // For registry and INI values the program is taken from the command: quotes are removed,
  // variables expanded and arguments dropped. A blank command, a %1 placeholder and an unknown
  // variable give no file. The INI row shows why FileName cannot serve there, as it names the INI
  // file itself. File and task entries do use FileName.
  const Case cases[] = {
      {kRegistryValue, "\"C:\\Program Files\\t.exe\" /s", "", "C:\\Program Files\\t.exe"},
      {kRegistryValue, "%ProgramFiles%\\t.exe -x", "", "C:\\Program Files\\t.exe"},
      {kRegistryValue, "   ", "", ""},
      {kRegistryValue, "\"%1\" %*", "", ""},
      {kRegistryValue, "%NoSuchVariable%\\x.exe", "", ""},
      {kIniValue, "C:\\load.exe", "C:\\WINDOWS\\win.ini", "C:\\load.exe"},
      {kFile, "", "C:\\Startup\\a.lnk", "C:\\Startup\\a.lnk"},
      {kTask, "C:\\a.exe /x", "C:\\a.exe", "C:\\a.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TAutostartEntry r = ZeroEntry();
    r.Kind = c.kind;
    r.Value.Assign(c.value);
    r.FileName.Assign(c.fileName);
    EXPECT_EQ(EntryProgramFile(r, "C:\\WINDOWS\\", system), c.file);
  }
}

TEST(Baseline, RoundTripsEveryField) {
  // Puts the characters the file format itself uses into the data: a tab between fields, a line
  // break between entries and the backslash that escapes both. The last two characters of the
  // command are a backslash and the letter t, which must not come back as a tab.
  ListedEntry odd = RunValue(kCU, "tab\there", "line\nbreak \\ back\\t", "S-1-5-21-1");
  odd.userName = "PC\\b\xe9r";
  odd.filePath = "C:\\x.exe";
  odd.sha256 = std::string(64, 'c');
  // The largest 32-bit value; reading it through a signed number would fail or change it.
  odd.record.Checksum = 0xFFFFFFFFu;
  odd.record.WarnOnDelete = 1;
  odd.record.Group = 34;
  // The second entry has an empty name and command, so empty fields must keep their place between
  // the tabs.
  const std::vector<ListedEntry> entries = {odd, RunValue(kLM, "", "")};
  std::vector<ListedEntry> read;
  std::string reason;
  ASSERT_TRUE(ParseBaseline(SerializeBaseline(entries), read, reason)) << reason;
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // Comparing the printed fields covers the record, the user, the file and the id in one step,
    // and a mismatch shows up as readable text.
    EXPECT_EQ(FieldsToJson(ListedFields(read[i], Same)), FieldsToJson(ListedFields(entries[i], Same)));
  }
  // The list still holds two entries from the first round. A baseline without entries is valid and
  // must empty it.
  ASSERT_TRUE(ParseBaseline(SerializeBaseline({}), read, reason)) << reason;
  EXPECT_TRUE(read.empty());
}

TEST(Baseline, RefusesOtherFilesWithAClearReason) {
  const std::string good = SerializeBaseline({RunValue(kCU, "Tool", "C:\\t.exe")});
  std::string otherFormat = good;
  // Changes the format number in the header and leaves the checksum as it was. The expected reason
  // names the format, so that check has to come before the checksum is compared.
  otherFormat.replace(otherFormat.find("\t1\t"), 3, "\t2\t");
  std::string changed = good;
  // Swaps one letter for another, so length, line count and fields all stay valid and only the
  // checksum can tell.
  changed[changed.find("Tool")] = 'P';
  struct Case {
    std::string name, text, reason;
  };
  const Case cases[] = {
      {"empty", "", "not a kvscan baseline"},
      {"a record file", std::string(1800, '\0'), "not a kvscan baseline"},
      {"other format", otherFormat, "format 2"},
      {"cut short", good.substr(0, good.size() - 10), "damaged"},
      {"cut at a line", good.substr(0, good.find('\n') + 1), "damaged"},
      {"a byte changed", changed, "checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with an entry of its own; a refused file must leave it there, so a caller can't end
    // up with half a baseline.
    std::vector<ListedEntry> read = {RunValue(kCU, "kept", "")};
    std::string reason;
    EXPECT_FALSE(ParseBaseline(c.text, read, reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(read.size(), 1u) << "untouched";
  }
}

TEST(CompareWithBaseline, FindsAddedRemovedAndChangedAndNothingElse) {
  const ListedEntry kept = RunValue(kCU, "Kept", "C:\\kept.exe");
  const ListedEntry gone = RunValue(kCU, "Gone", "C:\\gone.exe");
  const ListedEntry before = RunValue(kLM, "Tool", "C:\\tool.exe");
  ListedEntry after = before;
  after.record.Value.Assign("C:\\evil.exe");
  after.record.Detail.Assign("C:\\evil.exe");
  const ListedEntry added = RunValue(kLM, "New", "C:\\new.exe");
  // Order alone differs for the kept ones.
  const std::vector<EntryChange> changes = CompareWithBaseline({kept, gone, before}, {after, added, kept});
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].change, Change::Changed);
  EXPECT_EQ(changes[1].change, Change::Added);
  EXPECT_EQ(changes[2].change, Change::Removed);

  // With false as the last argument, only fields that differ get an "old." twin. With true, as
  // further down, every column is present, so the rows of a CSV file stay equally wide.
  const EntryFields changed = ChangeFields(changes[0], Same, false);
  EXPECT_EQ(FieldOf(changed, "change"), "changed");
  EXPECT_EQ(FieldOf(changed, "Value"), "C:\\evil.exe");
  EXPECT_EQ(FieldOf(changed, "old.Value"), "C:\\tool.exe");
  EXPECT_EQ(FieldOf(changed, "old.Detail"), "C:\\tool.exe");
  EXPECT_EQ(FieldOf(changed, "old.Caption"), "<absent>") << "only what changed";
  // A removed entry has no current side, so its fields are taken from the baseline.
  EXPECT_EQ(FieldOf(ChangeFields(changes[2], Same, false), "ValueName"), "Gone");
  // CSV columns are fixed.
  std::vector<std::string_view> names;
  for (const EntryField& f : ChangeFields(changes[1], Same, true)) names.push_back(f.name);
  EXPECT_EQ(names, ChangeFieldNames());

  EXPECT_TRUE(CompareWithBaseline({kept, gone}, {kept, gone}).empty());
  // Two entries of one id (names that share an ANSI form) pair up in order.
  ListedEntry twin = kept;
  // Same root, key and name as the kept entry but another command: two entries with one id.
  twin.record.Value.Assign("C:\\twin.exe");
  EXPECT_TRUE(CompareWithBaseline({kept, twin}, {kept, twin}).empty());
  // The baseline entry pairs with its exact equal, which leaves the twin without a partner and so
  // makes it an addition.
  const std::vector<EntryChange> oneMore = CompareWithBaseline({kept}, {kept, twin});
  ASSERT_EQ(oneMore.size(), 1u);
  EXPECT_EQ(oneMore[0].change, Change::Added);
}

// Turns each change into one line of text, such as "changed rk old.RootOrSection=0", so that a
// whole comparison can be checked against a list. The lines keep the order of the changes, and
// that order is part of what the tests expect.
std::vector<std::string> ChangesSeen(const std::vector<EntryChange>& changes) {
  std::vector<std::string> seen;
  for (const EntryChange& c : changes) {
    // A removed entry can only be named from the baseline side; the others are named as they are
    // now.
    const ListedEntry& e = c.change == Change::Removed ? c.before : c.now;
    std::string line = std::string(ChangeName(c.change)) + " " + e.record.Caption.Str();
    if (c.change == Change::Changed) {
      const EntryFields fields = ChangeFields(c, Same, false);
      for (const EntryField& f : fields) {
        if (f.name.starts_with("old.")) line += " " + std::string(f.name) + "=" + f.value;
      }
    }
    seen.push_back(line);
  }
  return seen;
}

TEST(CompareWithBaseline, PairsByIdSoAnItemAddedOrRemovedIsOnlyThat) {
  const auto lsa = [](std::string_view item) { return ListItem(group::LsaPackages, "Security Packages", item); };
  const auto boot = [](std::string_view item) { return ListItem(group::BootExecute, "BootExecute", item); };
  // Two values whose names share one ANSI form share an id as well.
  const auto twin = [](std::string_view command) {
    ListedEntry e = RunValue(kCU, "Hidden?x", command);
    // Twins share their name, so the command is used as the caption to tell them apart in the
    // lines. That is why a changed twin also lists old.Caption.
    e.record.Caption.Assign(command);
    return e;
  };
  struct Case {
    std::string name;
    std::vector<ListedEntry> baseline, now;
    std::vector<std::string> seen;
  };
  // The twin rows show how entries of one id are paired: exact equals first, then the rest in
  // order. Pairing by order alone would turn a, b, c against b, c into two changes and the removal
  // of c, where only a is gone. With a, b against a, x the two a's pair up, and b and x are left
  // to form one change. A list item put in place of another has an id of its own, so that is an
  // addition and a removal.
  const Case cases[] = {
      {"a package added among others", {lsa("kerberos"), lsa("msv1_0")}, {lsa("kerberos"), lsa("evilssp"), lsa("msv1_0")},
       {"added evilssp"}},
      {"a package added last", {lsa("kerberos")}, {lsa("kerberos"), lsa("evilssp")}, {"added evilssp"}},
      {"the first of three lines removed", {boot("A"), boot("B"), boot("C")}, {boot("B"), boot("C")}, {"removed A"}},
      {"a line put in place of another", {boot("A"), boot("B")}, {boot("A"), boot("X")}, {"added X", "removed B"}},
      {"the order of the items alone", {lsa("kerberos"), lsa("msv1_0")}, {lsa("msv1_0"), lsa("kerberos")}, {}},
      {"a driver's start type", {Driver("rk", 0)}, {Driver("rk", 2)}, {"changed rk old.RootOrSection=0"}},
      {"the first of three twins gone", {twin("C:\\a.exe"), twin("C:\\b.exe"), twin("C:\\c.exe")},
       {twin("C:\\b.exe"), twin("C:\\c.exe")}, {"removed C:\\a.exe"}},
      {"one of two twins changed", {twin("C:\\a.exe"), twin("C:\\b.exe")}, {twin("C:\\a.exe"), twin("C:\\x.exe")},
       {"changed C:\\x.exe old.Value=C:\\b.exe old.Caption=C:\\b.exe old.Detail=C:\\b.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangesSeen(CompareWithBaseline(c.baseline, c.now)), c.seen);
  }
}

TEST(Baseline, AFileSavedBeforeListItemsHadTheirOwnIdsComparesByTodaysIds) {
  // As kvscan 6.02 saved it: two LSA packages that then shared one id, and a
  // boot driver whose id held its start type. The file keeps the fields, not
  // the ids, so both sides are compared by the ids computed today.
  const std::string saved =
      "KVSCAN-BASELINE\t1\t6.02\n"
      "\t\tC:\\\\WINDOWS\\\\system32\\\\kerberos.dll\t\t9\tC:\\\\WINDOWS\\\\system32\\\\kerberos.dll\t2147483650\t"
      "System\\\\CurrentControlSet\\\\Control\\\\Lsa\tSecurity Packages\tkerberos\t1\t1\tkerberos\tkerberos\t20\t0\n"
      "\t\tC:\\\\WINDOWS\\\\system32\\\\msv1_0.dll\t\t9\tC:\\\\WINDOWS\\\\system32\\\\msv1_0.dll\t2147483650\t"
      "System\\\\CurrentControlSet\\\\Control\\\\Lsa\tSecurity Packages\tmsv1_0\t1\t1\tmsv1_0\tmsv1_0\t20\t0\n"
      "\t\tC:\\\\WINDOWS\\\\System32\\\\drivers\\\\rk.sys\t\t4\tC:\\\\WINDOWS\\\\System32\\\\drivers\\\\rk.sys\t0\t\trk\t"
      "\\\\SystemRoot\\\\System32\\\\drivers\\\\rk.sys\t1\t1\trk\t\\\\SystemRoot\\\\System32\\\\drivers\\\\rk.sys\t15\t0\n"
      "END\t3\t3f26ed791d59a9b4b8cc911cbf75268f02993a782d3f704a10c614a29b08124c\n";
  std::vector<ListedEntry> baseline;
  std::string reason;
  // The END line carries the number of entries, 3, and a checksum, so the saved text is accepted
  // only if it is kept byte for byte.
  ASSERT_TRUE(ParseBaseline(saved, baseline, reason)) << reason;
  ASSERT_EQ(baseline.size(), 3u);

  const auto lsa = [](std::string_view item) {
    ListedEntry e = ListItem(group::LsaPackages, "Security Packages", item);
    // The saved lines contain a file path, so the current side needs the same one to differ in
    // nothing but what the test changes.
    e.filePath = e.record.FileName.Str();
    return e;
  };
  // Copied from the parsed baseline, so the start type set next is its only difference.
  ListedEntry driver = baseline[2];
  driver.record.RootOrSection.Assign("2");  // boot start made automatic
  EXPECT_TRUE(CompareWithBaseline(baseline, baseline).empty());
  // With one id for both packages, the added one could have been paired with the wrong entry. The
  // driver is reported as changed, since its start type is data.
  EXPECT_EQ(ChangesSeen(CompareWithBaseline(baseline, {lsa("kerberos"), lsa("evilssp"), lsa("msv1_0"), driver})),
            (std::vector<std::string>{"added evilssp", "changed rk old.RootOrSection=0"}));
  EXPECT_EQ(ChangesSeen(CompareWithBaseline(baseline, {lsa("msv1_0"), baseline[2]})),
            (std::vector<std::string>{"removed kerberos"}));
}

// ---- The every-user scan ----

// A user's hives in the fake: HKEY_USERS\<SID> kept as LocalMachine keys of the fake below "Users\<SID>".
class FakeHive final : public IUserHive {
 public:
  // The classes hive is a sibling key with the suffix _Classes, not a subkey of the user's hive.
  // Both views refer to the same fake registry, which has to outlive them.
  FakeHive(fake::FakeRegistry& registry, std::string sid, bool classes)
      : user_(registry, "Users\\" + sid), classes_(registry, "Users\\" + sid + "_Classes"), hasClasses_(classes) {}
  IRegistry& User() override { return user_; }
  // A null result means that the user has no classes hive. Otherwise the pointer belongs to this
  // object and ends with it.
  IRegistry* Classes() override { return hasClasses_ ? &classes_ : nullptr; }

 private:
  class Below final : public IRegistry {
   public:
    Below(fake::FakeRegistry& registry, std::string base) : registry_(registry), base_(std::move(base)) {}
    std::unique_ptr<IRegistryKey> Open(RootKey root, std::string_view path, RegAccess access) override {
      // A hive holds one user's keys, so its callers may ask for the current user's root alone.
      // Another root fails the test but does not stop it.
      EXPECT_EQ(root, RootKey::CurrentUser);
      std::string full = base_;
      // Joins base and path with exactly one backslash: "Software" and "\Software" lead to the
      // same key, and an empty path opens the hive's top.
      if (!path.empty() && path.front() != '\\') full.push_back('\\');
      full += path;
      // The keys lie under root value 0x80000003, apart from the three named roots. An entry of
      // the running account's own HKCU can therefore not pass for one read from a hive.
      return registry_.Open(RootKey(0x80000003u), full, access);
    }

   private:
    fake::FakeRegistry& registry_;
    std::string base_;
  };
  Below user_;
  Below classes_;
  bool hasClasses_;
};

class FakeHives final : public IUserHives {
 public:
  explicit FakeHives(fake::FakeRegistry& registry) : registry_(registry) {}
  // SIDs for which Open fails with a reason, as for a user whose hive can't be loaded.
  std::vector<std::string> unreadable;
  std::vector<std::string> opened;
  // Hives currently held; goes back to 0 once the scan has released them all. maxOpen keeps the
  // highest count reached.
  int open = 0;
  int maxOpen = 0;
  std::function<void()> onOpen;  // as a user's pass begins

  std::unique_ptr<IUserHive> Open(const UserProfile& profile, std::string& reason) override {
    // Runs before the check for unreadable hives, so it also marks the start of a user whose hive
    // then fails to open.
    if (onOpen) onOpen();
    opened.push_back(profile.sid);
    for (const std::string& sid : unreadable) {
      if (sid == profile.sid) {
        reason = "the hive file is locked";
        return nullptr;
      }
    }
    // Counts up before taking the maximum. Hives that were refused have already returned and are
    // not counted.
    maxOpen = std::max(maxOpen, ++open);
    // Ties the count to the lifetime of the returned object: its destructor counts down. It holds
    // a reference to the counter, so a hive must be released before the FakeHives that made it.
    struct Counted final : IUserHive {
      Counted(fake::FakeRegistry& r, const std::string& sid, int& open) : hive(r, sid, true), open_(open) {}
      ~Counted() override { --open_; }
      IRegistry& User() override { return hive.User(); }
      IRegistry* Classes() override { return hive.Classes(); }
      FakeHive hive;
      int& open_;
    };
    return std::make_unique<Counted>(registry_, profile.sid, open);
  }
  std::string AccountName(std::string_view sid) override {
    // Every other SID gets an empty name, which makes the scan fall back to the name of the
    // profile folder.
    return sid == "S-1-5-21-7-1001" ? "PC\\anna" : std::string();
  }

 private:
  fake::FakeRegistry& registry_;
};

constexpr RootKey HKU = RootKey(0x80000003u);
constexpr std::string_view kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// The profile folder is stored as an expandable string, since a profile path may contain variables
// such as %SystemDrive%.
void AddProfile(fake::FakePlatform& m, const std::string& sid, const std::string& folder) {
  m.registry.SetExpandString(RootKey::LocalMachine, std::string(kProfileList) + "\\" + sid, "ProfileImagePath",
                             folder);
}

// Sets up three users besides the machine: anna with redirected folders, ben with a plain command
// and carl with a hive that can't be opened. The flat list at the end shows who owns each entry,
// in which order the passes ran and which file was found.
TEST(ScanAllUsers, ReadsTheMachineOnceAndEachUserThroughTheirHive) {
  fake::FakePlatform m;
  m.system.environment["systemdrive"] = "C:";
  m.registry.SetString(RootKey::LocalMachine, std::string(fake::kRun), "Machine", "C:\\m.exe");
  // The running account's own HKCU is nobody's place in this scan.
  m.registry.SetString(RootKey::CurrentUser, std::string(fake::kRun), "SystemOwn", "C:\\own.exe");
  m.files.AddFile("c:\\autoexec.bat", "rem");
  m.tasks.Add("\\Task", true, {{"C:\\task.exe", ""}});

  AddProfile(m, "S-1-5-21-7-1001", "%SystemDrive%\\Users\\anna");
  AddProfile(m, "S-1-5-21-7-1002", "C:\\Users\\ben");
  AddProfile(m, "S-1-5-21-7-1003", "C:\\Users\\carl");
  // Resolving this takes three steps within anna's own data: %APPDATA% leads to her User Shell
  // Folders, that entry holds %USERPROFILE%\Roaming, and her profile is C:\Users\anna. The result
  // is C:\Users\anna\Roaming\tool.exe; the running account's variables would give another folder.
  m.registry.SetString(HKU, "Users\\S-1-5-21-7-1001\\" + std::string(std::string(fake::kRun)), "AnnaTool",
                       "%APPDATA%\\tool.exe");
  // Puts the start-up folder in an unusual place, so the note below is found only if the user's
  // own setting is read.
  m.registry.SetString(HKU, "Users\\S-1-5-21-7-1001\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       "Startup", "C:\\Users\\anna\\Start\\Startup");
  m.registry.SetExpandString(
      HKU, "Users\\S-1-5-21-7-1001\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
      "AppData", "%USERPROFILE%\\Roaming");
  m.files.AddFile("C:\\Users\\anna\\Start\\Startup\\note.lnk", "");
  m.files.AddFile("C:\\Users\\anna\\Roaming\\tool.exe", "MZ");
  m.registry.SetString(HKU, "Users\\S-1-5-21-7-1002\\" + std::string(std::string(fake::kRun)), "BenTool", "C:\\ben.exe");

  FakeHives hives(m.registry);
  // One user who can't be read becomes one line in the failures, and the entries of the others
  // still arrive.
  hives.unreadable = {"S-1-5-21-7-1003"};
  AutostartPaths paths;
  AllUsersScan result;
  ScanAllUsers(m.platform(), hives, paths, nullptr, result);

  std::vector<std::string> seen;
  for (const ListedEntry& e : result.entries) {
    // Value name and caption are joined without a separator, hence "MachineMachine" for a Run
    // value and "1\Task" for the first action of a task. File entries have no value name.
    seen.push_back(e.userSid + "|" + e.record.ValueName.Str() + e.record.Caption.Str() + "|" + e.filePath);
  }
  // The machine's entries come first, without a SID, then the users in the order of their
  // profiles. "SystemOwn" is missing on purpose: it belongs to the account running the scan.
  const std::vector<std::string> expected = {
      "|MachineMachine|C:\\m.exe",
      "|c:\\autoexec.bat|c:\\autoexec.bat",
      "|1\\Task|C:\\task.exe",
      "S-1-5-21-7-1001|AnnaToolAnnaTool|C:\\Users\\anna\\Roaming\\tool.exe",
      "S-1-5-21-7-1001|note.lnk|C:\\Users\\anna\\Start\\Startup\\note.lnk",
      "S-1-5-21-7-1002|BenToolBenTool|C:\\ben.exe",
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(result.entries[3].userName, "PC\\anna");
  EXPECT_EQ(result.entries[5].userName, "ben") << "no account name: the profile folder's";
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_NE(result.failures[0].find("S-1-5-21-7-1003"), std::string::npos);
  EXPECT_NE(result.failures[0].find("locked"), std::string::npos);
  EXPECT_EQ(hives.maxOpen, 1) << "one hive at a time";
  EXPECT_EQ(hives.open, 0) << "every hive released";
}

// Every path asked of the files while `on`, passed on unchanged.
class FileReadLog final : public IFileSystem {
 public:
  // Keeps a reference, so the wrapped file system has to outlive the log.
  explicit FileReadLog(IFileSystem& inner) : inner_(inner) {}
  bool on = false;
  std::vector<std::string> paths;

  // The comma operator notes the path first and then returns the inner result, so a call that
  // fails is logged too. The methods below work the same way.
  bool FileExists(std::string_view path) override { return Note(path), inner_.FileExists(path); }
  bool FolderExists(std::string_view path) override { return Note(path), inner_.FolderExists(path); }
  bool ListFolder(std::string_view folder, std::vector<FolderItem>& items) override {
    return Note(folder), inner_.ListFolder(folder, items);
  }
  bool GetAttributes(std::string_view path, uint32_t& attributes) override {
    return Note(path), inner_.GetAttributes(path, attributes);
  }
  bool SetAttributes(std::string_view path, uint32_t attributes) override {
    return Note(path), inner_.SetAttributes(path, attributes);
  }
  // Only the source is noted, not the target.
  bool CopyNew(std::string_view from, std::string_view to) override { return Note(from), inner_.CopyNew(from, to); }
  bool Delete(std::string_view path) override { return Note(path), inner_.Delete(path); }
  bool CreateFolders(std::string_view path) override { return Note(path), inner_.CreateFolders(path); }
  bool ReadWhole(std::string_view path, std::string& data) override { return Note(path), inner_.ReadWhole(path, data); }
  bool WriteWhole(std::string_view path, std::string_view data) override {
    return Note(path), inner_.WriteWhole(path, data);
  }
  std::unique_ptr<IReadStream> OpenRead(std::string_view path) override { return Note(path), inner_.OpenRead(path); }
  bool Identity(std::string_view path, FileIdentity& identity) override {
    return Note(path), inner_.Identity(path, identity);
  }

 private:
  // Stores a copy, because the view may point to text that is gone after the call.
  void Note(std::string_view path) {
    if (on) paths.emplace_back(path);
  }
  IFileSystem& inner_;
};

TEST(ScanAllUsers, AUsersPassReadsNoPlaceOfTheMachine) {
  fake::FakePlatform m;
  m.system.environment["programfiles"] = "C:\\Program Files";
  // Machine places that lie in files: a registered task's file, the old start-up
  // files, win.ini, the local policy's logon scripts, the PowerShell profile of
  // every user, Firefox's distribution folder.
  m.tasks.Add("\\Registered", true, {{"C:\\task.exe", ""}});
  // Gives the registered task a file as well, so a user's pass that walked the task folder would
  // leave a trace in the log.
  m.files.AddFile("C:\\WINDOWS\\system32\\Tasks\\Registered",
                  "<Task><Actions><Exec><Command>C:\\task.exe</Command></Exec></Actions></Task>");
  m.files.AddFile("c:\\autoexec.bat", "rem");
  m.files.AddFile("c:\\explorer.exe", "MZ");
  m.files.AddFile("C:\\WINDOWS\\win.ini");
  m.profiles.WriteString("C:\\WINDOWS\\win.ini", "windows", "load", "C:\\load.exe");
  const std::string scripts = "C:\\WINDOWS\\system32\\GroupPolicy\\User\\Scripts\\scripts.ini";
  m.files.AddFile(scripts);
  m.profiles.WriteString(scripts, "Logon", "0CmdLine", "C:\\logon.cmd");
  m.files.AddFile("C:\\WINDOWS\\system32\\WindowsPowerShell\\v1.0\\profile.ps1", "#");
  m.files.AddFile("C:\\Program Files\\Mozilla Firefox\\distribution\\extensions\\x@y.xpi", "PK");
  m.files.AddFolder("C:\\WINDOWS\\SysWOW64");

  AddProfile(m, "S-1-5-21-7-1001", "C:\\Users\\anna");
  const std::string hive = "Users\\S-1-5-21-7-1001\\";
  m.registry.SetString(HKU, hive + std::string(fake::kRun), "AnnaTool", "C:\\Users\\anna\\tool.exe");
  m.registry.SetString(HKU, hive + "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Startup",
                       "C:\\Users\\anna\\Startup");
  m.files.AddFile("C:\\Users\\anna\\Startup\\note.bat", "@echo");
  // Has the same file name as the profile under system32, so "34 profile.ps1" must turn up once
  // for the machine and once for anna.
  m.files.AddFile("C:\\Users\\anna\\Documents\\WindowsPowerShell\\profile.ps1", "#");

  FileReadLog log(m.files);
  const Platform base = m.platform();
  // Replaces the file system and passes on all the other parts in the order of the structure's
  // members. The INI fake still goes straight to m.files, so its reads don't reach the log; the
  // check of the users' entries covers win.ini and scripts.ini instead.
  const Platform logged{base.registry, base.profiles, log,  base.shell, base.system,     base.processes, base.tasks,
                        base.services, base.exact,    base.ownPriority, base.wmi, base.bits, base.signatures};
  FakeHives hives(m.registry);
  // Opening the first hive marks the end of the machine's pass, and the log stays on from there.
  // This relies on the machine being scanned before any user.
  hives.onOpen = [&log] { log.on = true; };
  AutostartPaths paths;
  AllUsersScan result;
  ScanAllUsers(logged, hives, paths, nullptr, result);

  std::vector<std::string> users, machine;
  for (const ListedEntry& e : result.entries) {
    (e.userSid.empty() ? machine : users).push_back(std::to_string(e.record.Group) + " " + e.record.Caption.Str());
  }
  EXPECT_EQ(users, (std::vector<std::string>{"0 AnnaTool", "5 note.bat", "34 profile.ps1"}))
      << "the user's places only, each once";
  for (const std::string_view place :
       {"6 [WIN.INI] [WINDOWS] LOAD", "7 c:\\autoexec.bat", "12 \\Registered", "34 profile.ps1"}) {
    // A count of exactly 1 catches both a place the machine's pass missed and one that was listed
    // twice.
    EXPECT_EQ(std::count(machine.begin(), machine.end(), place), 1) << place << " in the machine's pass";
  }
  // Without this, the loop below would also pass if nothing had been logged at all.
  ASSERT_FALSE(log.paths.empty());
  for (const std::string& path : log.paths) {
    EXPECT_TRUE(StartsWithNoCaseAscii(path, "C:\\Users\\anna\\")) << path << " read in the user's pass";
  }
}

TEST(UserPlatform, MapsCurrentUserAndTheFolderVariablesOnly) {
  fake::FakePlatform m;
  m.system.environment["windir"] = "C:\\WINDOWS";
  m.registry.SetString(HKU, "Users\\S-1\\Software\\Tool", "v", "user");
  // The classes lie in the second hive, so a lookup sent to the user's hive by mistake would find
  // nothing.
  m.registry.SetString(HKU, "Users\\S-1_Classes\\CLSID\\{x}", "v", "classes");
  m.registry.SetString(RootKey::LocalMachine, "Software\\Tool", "v", "machine");
  FakeHive hive(m.registry, "S-1", true);
  // In this order: the profile folder, roaming application data and local application data, as the
  // expansions below show.
  const UserFolders folders{"C:\\Users\\u", "C:\\Users\\u\\Roam", "C:\\Users\\u\\Loc"};
  UserPlatform user(m.platform(), hive, folders, "S-1");
  const Platform p = user.Get();

  RegValue value;
  auto key = p.registry.Open(RootKey::CurrentUser, "\\Software\\Tool", RegAccess::ReadOnly);
  ASSERT_TRUE(key && key->ReadValue("v", value));
  EXPECT_EQ(value.text, "user");
  // A path below Software\Classes, in any case, goes to the classes hive with that prefix removed:
  // CLSID\{x} is looked up under Users\S-1_Classes.
  key = p.registry.Open(RootKey::CurrentUser, "Software\\CLASSES\\CLSID\\{x}", RegAccess::ReadOnly);
  ASSERT_TRUE(key && key->ReadValue("v", value));
  EXPECT_EQ(value.text, "classes");
  // The key exists in the machine's registry, so a null result means that the user's view hides
  // it. Otherwise each user's pass would list the machine's entries again.
  EXPECT_EQ(p.registry.Open(RootKey::LocalMachine, "Software\\Tool", RegAccess::ReadOnly), nullptr);
  EXPECT_EQ(p.system.UserSid(), "S-1");
  std::vector<ScheduledTask> tasks;
  // Tasks belong to the machine's pass, so the user's view reports that it can't list them.
  EXPECT_FALSE(p.tasks.Tasks(tasks));

  struct Case {
    std::string in, out;
  };
  // The three folder variables come from the user, in any case and several to a text, and %windir%
  // still comes from the system. An unknown name and a percent sign without a partner stay as they
  // are, so "50% of %APPDATA" is unchanged.
  const Case cases[] = {
      {"%USERPROFILE%\\x", "C:\\Users\\u\\x"},
      {"%appdata%\\a;%LocalAppData%\\b", "C:\\Users\\u\\Roam\\a;C:\\Users\\u\\Loc\\b"},
      {"%windir%\\%APPDATA%", "C:\\WINDOWS\\C:\\Users\\u\\Roam"},
      {"%unknown%\\y", "%unknown%\\y"},
      {"50% of %APPDATA", "50% of %APPDATA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(p.system.ExpandEnvironment(c.in), c.out);
    // Without a user's folders no text may gain a path below C:\Users, whichever variable it
    // contains.
    EXPECT_EQ(ExpandForUser(m.system, nullptr, c.in).find("C:\\Users"), std::string::npos);
  }

  MachinePlatform machineOnly(m.platform());
  const Platform mp = machineOnly.Get();
  // Makes sure the key exists for the running account, so the null result below comes from the
  // machine's view and not from a missing key.
  m.registry.SetString(RootKey::CurrentUser, "Software\\Tool", "v", "own");
  EXPECT_EQ(mp.registry.Open(RootKey::CurrentUser, "Software\\Tool", RegAccess::ReadOnly), nullptr);
  EXPECT_NE(mp.registry.Open(RootKey::LocalMachine, "Software\\Tool", RegAccess::ReadOnly), nullptr);
  // The machine's view leaves a user's variable unexpanded, since the running account's folder
  // would be the wrong answer, and still expands %windir%.
  EXPECT_EQ(mp.system.ExpandEnvironment("%APPDATA%\\x %windir%"), "%APPDATA%\\x C:\\WINDOWS");
}

}  // namespace
}  // namespace kv
