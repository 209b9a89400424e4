/*
 * Checks how a list of program paths is read from one text file, changed and written back, on a
 * fake platform. Load, Add and Remove each read the file afresh and hand the caller a sorted list
 * in place of what it held. Add and Remove write only when something changed, and their Outcome
 * tells a written file from an unchanged, missing, unreadable or unwritable one. Add writes the
 * list sorted, while Remove keeps the file's own line order.
 */
#include "core/procsurv.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_platform.h"

namespace kv {
namespace {

// ASCII letters fold; enough to stand in for the system's comparison here.
int CompareFolded(std::string_view a, std::string_view b) {
  // Both sides are folded before comparing, so C:\TOOLS\B.EXE and C:\Tools\B.exe give 0 and count
  // as one entry.
  const std::string la = fake::Lower(a);
  const std::string lb = fake::Lower(b);
  return la < lb ? -1 : (la == lb ? 0 : 1);
}

constexpr char kFile[] = "C:\\Program Files\\Kelvane\\procsurv.dat";

using Lines = std::vector<std::string>;

TEST(ProcSurvFile, ReadsEveryLineEndAndWritesCrLf) {
  struct Case {
    const char* trace;
    std::string text;
    Lines entries;
  };
  // Every row but the empty one holds B before A and expects A before B, so it proves the sorting
  // along with the line end.
  const std::vector<Case> cases = {
      {"CR LF", "C:\\B.EXE\r\nC:\\A.EXE\r\n", {"C:\\A.EXE", "C:\\B.EXE"}},
      {"lone LF", "C:\\B.EXE\nC:\\A.EXE\n", {"C:\\A.EXE", "C:\\B.EXE"}},
      {"lone CR", "C:\\B.EXE\rC:\\A.EXE", {"C:\\A.EXE", "C:\\B.EXE"}},
      {"last line without end", "C:\\B.EXE\r\nC:\\A.EXE", {"C:\\A.EXE", "C:\\B.EXE"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    fake::FakePlatform machine;
    machine.files.AddFile(kFile, c.text);
    SurvListFile file(machine.files, kFile, CompareFolded);
    // The leftover entry must vanish: Load replaces the list instead of appending to it.
    Lines entries{"stale"};
    ASSERT_TRUE(file.Load(entries));
    EXPECT_EQ(entries, c.entries);
    // The next change writes every line back with CR LF.
    ASSERT_EQ(file.Add({"C:\\C.EXE"}, entries), SurvListFile::Outcome::Written);
    // After Add the file equals the sorted list line for line: A, B, C for the first row, though B
    // stood first in the text.
    EXPECT_EQ(machine.files.Find(kFile)->content, FormatSurvList(entries));
    EXPECT_EQ(FormatSurvList({"a", "b"}), "a\r\nb\r\n");
  }
}

TEST(ProcSurvFile, MissingFileIsAnEmptyListUnreadableFileChangesNothing) {
  fake::FakePlatform machine;
  SurvListFile file(machine.files, kFile, CompareFolded);
  Lines entries{"stale"};
  // A missing file is a successful load of nothing, so true comes back and the stale entry is
  // cleared.
  ASSERT_TRUE(file.Load(entries));
  EXPECT_TRUE(entries.empty());

  machine.files.AddFile(kFile, "C:\\KEEP.EXE\r\n");
  machine.files.SetUnreadable(kFile);
  // A failed read must leave the caller's list alone. If Add went on with an empty list instead,
  // its write would wipe KEEP.EXE from the file.
  entries = {"on screen"};
  EXPECT_FALSE(file.Load(entries));
  EXPECT_EQ(file.Add({"C:\\NEW.EXE"}, entries), SurvListFile::Outcome::ReadFailed);
  EXPECT_EQ(file.Remove({"C:\\KEEP.EXE"}, entries), SurvListFile::Outcome::ReadFailed);
  EXPECT_EQ(entries, Lines{"on screen"});
  machine.files.SetUnreadable(kFile, false);
  EXPECT_EQ(machine.files.Find(kFile)->content, "C:\\KEEP.EXE\r\n") << "never overwritten from a failed read";
}

TEST(ProcSurvFile, AddSkipsDuplicatesWithoutRegardToCaseAndWritesOnce) {
  fake::FakePlatform machine;
  machine.files.AddFile(kFile, "C:\\Tools\\B.exe\r\n");
  SurvListFile file(machine.files, kFile, CompareFolded);
  Lines entries;
  // Three chosen files, one already watched in another case, one twice.
  EXPECT_EQ(file.Add({"C:\\TOOLS\\B.EXE", "c:\\tools\\c.exe", "C:\\Tools\\A.exe", "C:\\TOOLS\\C.EXE"}, entries),
            SurvListFile::Outcome::Written);
  // The first spelling wins: B.exe stays as the file had it, and c.exe keeps the lower-case form
  // that came before C:\TOOLS\C.EXE in the call.
  EXPECT_EQ(entries, (Lines{"C:\\Tools\\A.exe", "C:\\Tools\\B.exe", "c:\\tools\\c.exe"}));
  EXPECT_EQ(machine.files.Find(kFile)->content, "C:\\Tools\\A.exe\r\nC:\\Tools\\B.exe\r\nc:\\tools\\c.exe\r\n");

  machine.files.AddFile(kFile, "C:\\Tools\\A.exe\n");  // lone LF: a write would show as CR LF
  EXPECT_EQ(file.Add({"c:\\TOOLS\\a.EXE"}, entries), SurvListFile::Outcome::Unchanged);
  EXPECT_EQ(machine.files.Find(kFile)->content, "C:\\Tools\\A.exe\n") << "nothing added, nothing written";
  EXPECT_EQ(entries, Lines{"C:\\Tools\\A.exe"}) << "the list shows the file as it is now";
}

TEST(ProcSurvFile, EachChangeStartsFromTheFileSoTheGuardsRemovalStays) {
  fake::FakePlatform machine;
  machine.files.AddFile(kFile, "C:\\A.EXE\r\nC:\\B.EXE\r\nC:\\C.EXE\r\n");
  SurvListFile file(machine.files, kFile, CompareFolded);
  Lines onScreen;
  ASSERT_TRUE(file.Load(onScreen));

  // The guard's alert drops B while kv6 still shows it.
  machine.files.AddFile(kFile, "C:\\A.EXE\r\nC:\\C.EXE\r\n");
  Lines entries;
  // Starting from onScreen would bring B back; starting from the file gives A, C, D.
  EXPECT_EQ(file.Add({"C:\\D.EXE"}, entries), SurvListFile::Outcome::Written);
  EXPECT_EQ(machine.files.Find(kFile)->content, "C:\\A.EXE\r\nC:\\C.EXE\r\nC:\\D.EXE\r\n");

  // Removing B (ticked on the old screen) and A: only A is still there to remove.
  EXPECT_EQ(file.Remove({"C:\\B.EXE", "c:\\a.exe"}, entries), SurvListFile::Outcome::Written);
  EXPECT_EQ(entries, (Lines{"C:\\C.EXE", "C:\\D.EXE"}));
  // B is already gone, so nothing matches and no write takes place.
  EXPECT_EQ(file.Remove({"C:\\B.EXE"}, entries), SurvListFile::Outcome::Unchanged);
  EXPECT_EQ(file.Remove({"C:\\C.EXE", "C:\\D.EXE"}, entries), SurvListFile::Outcome::Written);
  EXPECT_EQ(machine.files.Find(kFile)->content, "") << "an empty list is a file of 0 bytes";
}

TEST(ProcSurvFile, WriteFailureKeepsTheChangeOnScreen) {
  fake::FakePlatform machine;
  machine.files.AddFile(kFile, "C:\\A.EXE\r\n", attr::ReadOnly);
  SurvListFile file(machine.files, kFile, CompareFolded);
  Lines entries;
  // The read succeeds and the write does not, so entries already holds B while the file still ends
  // at A. Callers must go by the Outcome, not by the list, to know what was saved.
  EXPECT_EQ(file.Add({"C:\\B.EXE"}, entries), SurvListFile::Outcome::WriteFailed);
  EXPECT_EQ(entries, (Lines{"C:\\A.EXE", "C:\\B.EXE"}));
  EXPECT_EQ(machine.files.Find(kFile)->content, "C:\\A.EXE\r\n");
}

// kv6's list and the guard's alert remove by this one rule.
TEST(ProcSurvFile, RemovalTakesEveryMatchAndKeepsTheFileOrder) {
  struct Case {
    const char* trace;
    std::string text;
    Lines ticked;
    SurvListFile::Outcome outcome;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"a line written twice goes as a whole", "C:\\A.EXE\r\nC:\\B.EXE\r\nc:\\a.exe\r\n", {"C:\\A.EXE"},
       SurvListFile::Outcome::Written, "C:\\B.EXE\r\n"},
      {"an unsorted file keeps its order", "C:\\C.EXE\nC:\\A.EXE\nC:\\B.EXE\n", {"c:\\a.exe"},
       SurvListFile::Outcome::Written, "C:\\C.EXE\r\nC:\\B.EXE\r\n"},
      {"nothing ticked is there", "C:\\A.EXE\n", {"C:\\GONE.EXE"}, SurvListFile::Outcome::Unchanged,
       "C:\\A.EXE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    fake::FakePlatform machine;
    machine.files.AddFile(kFile, c.text);
    SurvListFile file(machine.files, kFile, CompareFolded);
    Lines entries;
    // A match removes all equal lines, and the remaining ones are written in file order: C, A, B
    // without A becomes C, B on disk.
    EXPECT_EQ(file.Remove(c.ticked, entries), c.outcome);
    EXPECT_EQ(machine.files.Find(kFile)->content, c.after);
    // The list handed back is sorted even where the file is not: the second row leaves C, B in the
    // file but shows B, C.
    EXPECT_EQ(entries, SortedLikeListBox(ParseSurvList(c.after), CompareFolded)) << "shown as the list box sorts";
  }
  fake::FakePlatform machine;
  SurvListFile file(machine.files, kFile, CompareFolded);
  Lines entries{"stale"};
  // Missing is told apart from Unchanged, and the stale list is still emptied.
  EXPECT_EQ(file.Remove({"C:\\A.EXE"}, entries), SurvListFile::Outcome::Missing);
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(machine.files.FileExists(kFile)) << "nothing to remove from: no file is made";
}

TEST(InsertSorted, EqualEntriesKeepTheirOrderOfArrival) {
  // An entry goes in behind those it equals, so b, B, a, b ends as a, b, B, b, with the three
  // equal ones in the order they came.
  const Lines sorted = SortedLikeListBox({"b", "B", "a", "b"}, CompareFolded);
  EXPECT_EQ(sorted, (Lines{"a", "b", "B", "b"}));
}

}  // namespace
}  // namespace kv
