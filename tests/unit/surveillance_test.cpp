/*
 * Checks how the guard finds out what to report: entries that are new or gone since the snapshot,
 * and watched programs that no longer run. SameEntry decides whether two records are equal, and
 * CompareWithSnapshot must give the lists that a plain search with it would give. The snapshot and
 * its exact texts lie in two files that have to belong together, so the tests let the write of one
 * or the other fail and read both back. Records come from Entry and are compared through Names.
 */
#include "core/surveillance.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/exact_texts_file.h"
#include "tests/fakes/fake_platform.h"

namespace kv {
namespace {

// Starts from a zeroed record and puts each entry at the same place, the Run key of
// HKEY_CURRENT_USER, whose value 0x80000001 is 2147483649 in decimal. Two entries therefore differ
// just by the arguments given here.
TAutostartEntry Entry(std::string_view valueName, std::string_view value, uint32_t checksum = 0) {
  TAutostartEntry e = ZeroEntry();
  e.Kind = kRegistryValue;
  e.RootOrSection.Assign("2147483649");
  e.KeyPath.Assign("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  e.ValueName.Assign(valueName);
  e.Value.Assign(value);
  e.Caption.Assign(valueName);
  e.Detail.Assign(value);
  e.Checksum = checksum;
  return e;
}

// A task's path as its record holds it.
std::string TaskPathOf(std::string_view path) {
  // A path too long for a ShortString comes back cut, which is the form a lookup by record has to
  // work with.
  ShortString cut{};
  cut.Assign(path);
  return cut.Str();
}

// Keeps order and duplicates, which the tests check as well. The checksum is left out, so two
// entries that differ in nothing else look the same here.
std::vector<std::string> Names(const std::vector<TAutostartEntry>& list) {
  std::vector<std::string> names;
  for (const TAutostartEntry& e : list) names.push_back(e.ValueName.Str() + "=" + e.Value.Str());
  return names;
}

TEST(SameEntry, ComparesTheFiveTextsAndTheChecksumOnly) {
  struct Case {
    const char* name;
    void (*change)(TAutostartEntry&);
    bool same;
  };
  // Each case changes one field of a copy. The five texts are the file name, the root, the key
  // path, the value name and the value, compared with their case: "Tool" is not "tool". In the
  // last case the value has 11 characters, so the byte at index 200 lies behind its end.
  const Case cases[] = {
      {"caption", [](TAutostartEntry& e) { e.Caption.Assign("other"); }, true},
      {"detail", [](TAutostartEntry& e) { e.Detail.Assign("other"); }, true},
      {"kind", [](TAutostartEntry& e) { e.Kind = kIniValue; }, true},
      {"group", [](TAutostartEntry& e) { e.Group = 5; }, true},
      {"active", [](TAutostartEntry& e) { e.Active = 0; }, true},
      {"warn", [](TAutostartEntry& e) { e.WarnOnDelete = 1; }, true},
      {"file name", [](TAutostartEntry& e) { e.FileName.Assign("x"); }, false},
      {"root", [](TAutostartEntry& e) { e.RootOrSection.Assign("2147483650"); }, false},
      {"key path", [](TAutostartEntry& e) { e.KeyPath.Assign("\\Software\\X"); }, false},
      {"value name case", [](TAutostartEntry& e) { e.ValueName.Assign("tool"); }, false},
      {"value", [](TAutostartEntry& e) { e.Value.Assign("c:\\tool.exe /x"); }, false},
      {"checksum", [](TAutostartEntry& e) { e.Checksum = 1; }, false},
      // Bytes behind the length do not count.
      {"bytes after the text", [](TAutostartEntry& e) { e.Value.chars[200] = 'x'; }, true},
  };
  const TAutostartEntry base = Entry("Tool", "c:\\tool.exe");
  for (const Case& c : cases) {
    TAutostartEntry changed = base;
    c.change(changed);
    EXPECT_EQ(SameEntry(base, changed), c.same) << c.name;
    // The answer must not depend on which of the two records comes first.
    EXPECT_EQ(SameEntry(changed, base), c.same) << c.name;
  }
}

TEST(CompareWithSnapshot, CaptionChangeIsQuietAndValueChangeShowsOnBothTabs) {
  const std::vector<TAutostartEntry> snapshot = {Entry("A", "a.exe"), Entry("B", "b.exe"), Entry("C", "c.exe")};
  std::vector<TAutostartEntry> scan = snapshot;
  scan[0].Caption.Assign("renamed");
  scan[0].Detail.Assign("other detail");
  EXPECT_TRUE(CompareWithSnapshot(scan, snapshot).Empty());

  scan[1].Value.Assign("evil.exe");
  scan.push_back(Entry("D", "d.exe"));
  const AlertEntries alert = CompareWithSnapshot(scan, snapshot);
  // A changed value is no match in either direction: the new form of B counts as added and the old
  // one as vanished. D has no counterpart and shows up on one side.
  EXPECT_EQ(Names(alert.added), (std::vector<std::string>{"B=evil.exe", "D=d.exe"}));
  EXPECT_EQ(Names(alert.vanished), (std::vector<std::string>{"B=b.exe"}));
}

TEST(CompareWithSnapshot, DuplicatesMatchByExistenceAndAnEmptySideReportsNothing) {
  const std::vector<TAutostartEntry> once = {Entry("A", "a.exe")};
  const std::vector<TAutostartEntry> twice = {Entry("A", "a.exe"), Entry("A", "a.exe")};
  EXPECT_TRUE(CompareWithSnapshot(twice, once).Empty());
  EXPECT_TRUE(CompareWithSnapshot(once, twice).Empty());
  // A new entry that occurs twice is listed twice, as the scan has it.
  const std::vector<TAutostartEntry> scan = {Entry("A", "a.exe"), Entry("N", "n.exe"), Entry("N", "n.exe")};
  EXPECT_EQ(Names(CompareWithSnapshot(scan, once).added), (std::vector<std::string>{"N=n.exe", "N=n.exe"}));
  // An empty list stands for having nothing to compare with. Otherwise an empty scan would report
  // the whole snapshot as vanished, and an empty snapshot the whole scan as new.
  EXPECT_TRUE(CompareWithSnapshot({}, once).Empty());
  EXPECT_TRUE(CompareWithSnapshot(once, {}).Empty());
}

// The hashed comparison gives the lists of a search of every pair, in order.
TEST(CompareWithSnapshot, SameListsAsTheNestedSearch) {
  // The fixed seed gives the same lists in every run, so a round that fails can be repeated.
  std::mt19937 random(42);
  auto randomList = [&random](size_t count) {
    std::vector<TAutostartEntry> list;
    for (size_t i = 0; i < count; ++i) {
      // Few distinct values: many duplicates and matches.
      const int n = static_cast<int>(random() % 40);
      // For n = 25 this is V5 with x2 and checksum 1. Name and value together give n back, so
      // Names loses nothing here by leaving out the checksum.
      list.push_back(Entry("V" + std::to_string(n % 10), "x" + std::to_string(n / 10), n % 3));
    }
    return list;
  };
  // The reference: entries of the first list without an equal in the second, in the first list's
  // order and with their duplicates.
  auto nested = [](const std::vector<TAutostartEntry>& from, const std::vector<TAutostartEntry>& in) {
    std::vector<TAutostartEntry> out;
    for (const TAutostartEntry& a : from) {
      bool found = false;
      for (const TAutostartEntry& b : in) found = found || SameEntry(a, b);
      if (!found) out.push_back(a);
    }
    return out;
  };
  for (int round = 0; round < 50; ++round) {
    // From 1 to 60 entries, never none: for an empty side CompareWithSnapshot reports nothing,
    // while the nested search would list the whole other side.
    const auto scan = randomList(1 + random() % 60);
    const auto snapshot = randomList(1 + random() % 60);
    const AlertEntries alert = CompareWithSnapshot(scan, snapshot);
    EXPECT_EQ(Names(alert.added), Names(nested(scan, snapshot))) << "round " << round;
    EXPECT_EQ(Names(alert.vanished), Names(nested(snapshot, scan))) << "round " << round;
  }
}

TEST(Snapshot, WholeRecordsOnlyAndNoWholeRecordCountsAsMissing) {
  fake::FakePlatform pc;
  const std::string path = "C:\\Program Files\\Kelvane\\asesurv.dat";
  const std::vector<TAutostartEntry> three = {Entry("A", "a"), Entry("B", "b"), Entry("C", "c")};
  struct Case {
    size_t bytes;
    bool read;
    size_t records;
  };
  // The file is the three records cut to the given size. With 2 * kRecordSize + 100 bytes two
  // records are read and the rest is dropped; 0 and 100 bytes hold no whole record and count as
  // missing.
  for (const Case c : {Case{0, false, 0}, Case{100, false, 0}, Case{kRecordSize, true, 1},
                       Case{2 * kRecordSize + 100, true, 2}, Case{3 * kRecordSize, true, 3}}) {
    pc.files.AddFile(path, SerializeRecords(three).substr(0, c.bytes));
    std::vector<TAutostartEntry> snapshot;
    bool missing = false;
    EXPECT_EQ(ReadSnapshot(pc.files, path, snapshot, missing), c.read) << c.bytes;
    EXPECT_EQ(missing, !c.read) << c.bytes;
    EXPECT_EQ(snapshot.size(), c.records) << c.bytes;
  }
  // Holds an entry beforehand, to show that a failed read leaves the caller's list alone.
  std::vector<TAutostartEntry> untouched = {Entry("Z", "z")};
  bool missing = false;
  pc.files.SetUnreadable(path);
  EXPECT_FALSE(ReadSnapshot(pc.files, path, untouched, missing));
  EXPECT_FALSE(missing) << "a locked file is an error, not a missing snapshot";
  EXPECT_EQ(untouched.size(), 1u);
  pc.files.Delete(path);
  EXPECT_FALSE(ReadSnapshot(pc.files, path, untouched, missing));
  EXPECT_TRUE(missing);

  ASSERT_TRUE(WriteSnapshot(pc.files, path, three, {}));
  // The file is the records and nothing else, with no header in front of them.
  EXPECT_EQ(pc.files.Find(path)->content.size(), 3 * kRecordSize);
}

TEST(SnapshotExtras, ComeBackWholeAndOnlyWithTheSnapshotTheyWereWrittenWith) {
  fake::FakePlatform pc;
  const std::string path = "C:\\Program Files\\Kelvane\\asesurv.dat";
  const std::string extrasPath = "C:\\Program Files\\Kelvane\\asesurv.exact";
  pc.files.AddFolder("C:\\Program Files\\Kelvane");
  const std::vector<TAutostartEntry> one = {Entry("A", "a")};
  const std::vector<TAutostartEntry> two = {Entry("A", "a"), Entry("B", "b")};
  SnapshotExtras extras;
  extras.tasksListed = true;
  const std::string longTask = "\\" + std::string(300, 'T');
  extras.tasks = {"\\Vendor\\Update", longTask};
  // Bytes that a line of text cannot hold as they are: a tab in the name, and a NUL, line ends and
  // bytes outside ASCII in the data. The length 7 is given because the string would otherwise end
  // at the NUL.
  extras.values[EntryIdentity(one[0])] = ExactValue{"A\t\xD0\x96", 2, std::string("%\0\r\n\t\x7F\xFF", 7)};
  ASSERT_TRUE(WriteSnapshot(pc.files, path, one, extras));
  // Reads the snapshot first, because the extras are judged by the records they are read with. An
  // empty result means that there are none for these records.
  const auto read = [&]() {
    std::vector<TAutostartEntry> snapshot;
    bool missing = false;
    EXPECT_TRUE(ReadSnapshot(pc.files, path, snapshot, missing));
    return ReadSnapshotExtras(pc.files, path, snapshot);
  };
  ASSERT_TRUE(read().has_value());
  EXPECT_TRUE(*read() == extras);
  // The stored path has 301 characters and is found by its cut form. Part of a path, such as
  // "\\Vendor", is no match.
  EXPECT_TRUE(read()->HasTask(TaskPathOf(longTask)));
  EXPECT_FALSE(read()->HasTask("\\Vendor"));

  // A failed write of either file leaves the snapshot as it was, and never
  // extras that are not its own beside it.
  pc.files.failWrite = [&](std::string_view file) { return file == extrasPath; };
  EXPECT_FALSE(WriteSnapshot(pc.files, path, two, SnapshotExtras{}));
  EXPECT_EQ(pc.files.Find(path)->content, SerializeRecords(one));
  EXPECT_TRUE(*read() == extras);
  pc.files.failWrite = [&](std::string_view file) { return file == path; };
  EXPECT_FALSE(WriteSnapshot(pc.files, path, two, SnapshotExtras{}));
  EXPECT_EQ(pc.files.Find(path)->content, SerializeRecords(one));
  // The old extras do not survive this failure, as they did the one above: no extras at all are
  // better than those of a snapshot that was never written.
  EXPECT_FALSE(read().has_value());
  pc.files.failWrite = nullptr;

  // Missing or damaged: none.
  for (const char* text : {"", "Kelvane 6 exact texts 1\r\n", "garbage"}) {
    // Writes a good pair before each case, so that the damage done next is the one reason for the
    // missing extras.
    ASSERT_TRUE(WriteSnapshot(pc.files, path, one, extras));
    pc.files.AddFile(extrasPath, text);
    EXPECT_FALSE(read().has_value()) << text;
  }
  pc.files.Delete(extrasPath);
  EXPECT_FALSE(read().has_value());
}

TEST(MissingPrograms, MatchingRules) {
  // The rows are mostly in capitals, one has no folder, and one holds the byte 0xC4, an accented
  // letter. Only the letters a to z are compared without their case, so 0xE4 does not match it.
  const std::vector<std::string> running = {"C:\\PROGRAMME\\TOOL.EXE", "C:\\WINDOWS\\EXPLORER.EXE", "bare.exe",
                                            "C:\\\xC4PFEL\\APP.EXE"};
  struct Case {
    const char* watched;
    bool missing;
  };
  const Case cases[] = {
      {"c:\\programme\\tool.exe", false},   // lower case against the table's upper case
      {"C:\\Programme\\Tool.exe", false},
      {"C:\\PROGRAMME\\TOOL.EXE ", true},   // the whole text
      {"C:\\PROGRAMME", true},
      {"BARE.EXE", false},                  // a bare name matches a bare row
      {"tool.exe", true},                   // ... but never a full path
      {"C:\\ELSEWHERE\\BARE.EXE", true},
      {"C:\\\xE4PFEL\\APP.EXE", true},      // accented letters keep their case
      {"C:\\\xC4pfel\\app.exe", false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> watched = {c.watched};
    EXPECT_EQ(MissingPrograms(watched, running).size(), c.missing ? 1u : 0u) << c.watched;
  }
  const std::vector<std::string> watched = {"a.exe", "C:\\WINDOWS\\explorer.exe", "b.exe"};
  // The missing ones keep the order of the watched list.
  EXPECT_EQ(MissingPrograms(watched, running), (std::vector<std::string>{"a.exe", "b.exe"}));
  EXPECT_TRUE(MissingPrograms(watched, {}).empty()) << "no process table: nothing is reported";
  // A row's name counts with at most 260 characters.
  const std::string longName = "C:\\" + std::string(300, 'X');
  // The row has 303 characters, of which the first 260 are compared; a watched path of just these
  // 260 therefore counts as running.
  EXPECT_TRUE(MissingPrograms(std::vector<std::string>{longName.substr(0, 260)},
                              std::vector<std::string>{longName}).empty());
}

}  // namespace
}  // namespace kv
