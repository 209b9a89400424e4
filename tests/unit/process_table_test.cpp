/*
 * Checks how a snapshot of processes becomes a table, how a running program is recognized by its
 * path, and how rows are sorted and identifiers printed. ReadProcesses fills two lists from one
 * snapshot: ProcPaths in the order of the snapshot, and Rows sorted by name. An index therefore
 * means a different process in each of them. Most tests build the snapshot with a fake and then
 * compare the names in row order, which covers naming and sorting at once.
 */
#include "core/process_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/fake_platform.h"

namespace kv {
namespace {

std::vector<std::string> Names(const ProcessTable& table) {
  std::vector<std::string> names;
  for (const ProcessRow& row : table.Rows) names.push_back(row.szExeFile);
  return names;
}

// A row is named by its path in upper case, or by the snapshot's name as it stands if the path is
// empty or blank. Only ASCII letters are raised: the byte E9 stays E9 in "CAF\xE9".
TEST(ReadProcesses, NamesRowsByUpperCasePathElseKeepsTheSnapshotName) {
  fake::FakeProcesses procs;
  // The fake offers a path for identifier 0 so that the test can show it is ignored.
  procs.AddProcess(0, "[System Process]", "C:\\never\\used.exe");
  procs.AddProcess(4, "System", " \t ");  // a blank path
  procs.AddProcess(88, "notepad.exe", "C:\\Windows\\notepad.exe");
  procs.AddProcess(90, "explorer.exe", "C:\\Windows\\Explorer.EXE");
  procs.AddProcess(91, "notepad.exe", "C:\\Windows\\notepad.exe");
  procs.AddProcess(120, "svchost.exe", "");
  procs.AddProcess(130, "caf\xE9.exe", "c:\\caf\xE9\\caf\xE9.exe");

  ProcessTable table;
  ReadProcesses(procs, table);

  // Sorted by unsigned bytes: upper-case paths before lower-case snapshot
  // names, duplicates adjacent, the high byte of the accented letter last.
  EXPECT_EQ(Names(table), (std::vector<std::string>{
                              "C:\\CAF\xE9\\CAF\xE9.EXE", "C:\\WINDOWS\\EXPLORER.EXE", "C:\\WINDOWS\\NOTEPAD.EXE",
                              "C:\\WINDOWS\\NOTEPAD.EXE", "System", "[System Process]", "svchost.exe"}));
  ASSERT_EQ(table.ProcPaths.size(), 7u);
  // ProcPaths follows the snapshot, so identifier 0 is first although its row sorts sixth.
  EXPECT_EQ(table.ProcPaths[0].PID, 0u);
  EXPECT_EQ(table.ProcPaths[0].Path, "") << "identifier 0 has no path";
  EXPECT_EQ(table.ProcPaths[1].Path, " \t ") << "kept untrimmed; only the row name falls back";
  // The identifier moves with its row when the table is sorted: the explorer was fourth in the
  // snapshot and is second here.
  EXPECT_EQ(table.Rows[1].th32ProcessID, 90u);
}

TEST(ReadProcesses, TakesEveryProcessBeyondFiveHundred) {
  fake::FakeProcesses procs;
  for (uint32_t pid = 1; pid <= 700; ++pid) {
    procs.AddProcess(pid * 4, "p.exe", "C:\\P\\" + std::to_string(pid) + ".exe");
  }
  ProcessTable table;
  ReadProcesses(procs, table);
  ASSERT_EQ(table.ProcCount(), 700u);
  EXPECT_EQ(table.ProcPaths.back().PID, 2800u);
  bool last = false;
  // Rows are sorted as text, where "99.EXE" comes after "700.EXE", so the last process read is not
  // the last row and has to be searched for.
  for (const ProcessRow& row : table.Rows) last = last || row.szExeFile == "C:\\P\\700.EXE";
  EXPECT_TRUE(last) << "the 700th process is in the table";
}

TEST(ReadProcesses, AFailedSnapshotGivesAnEmptyTable) {
  fake::FakeProcesses procs;
  procs.AddProcess(8, "a.exe", "C:\\A.EXE");
  procs.AddProcess(9, "b.exe", "C:\\B.EXE");
  ProcessTable table;
  ReadProcesses(procs, table);
  // The table must hold something before the failure, or finding it empty afterwards would prove
  // nothing.
  ASSERT_EQ(table.ProcCount(), 2u);

  procs.snapshotFails = true;
  ReadProcesses(procs, table);
  EXPECT_TRUE(table.Empty()) << "the old table is replaced, not kept";
  EXPECT_TRUE(table.ProcPaths.empty());
}

// Name and creation time come from one record: an identifier listed twice
// (reused between two walks) can no longer lend one process's path to another.
TEST(ReadProcesses, EachRowKeepsItsOwnPathAndCreationTime) {
  fake::FakeProcesses procs;
  procs.AddProcess(7, "x.exe", "C:\\X.EXE", 100);
  procs.AddProcess(7, "y.exe", "C:\\Y.EXE", 200);
  // The third process has the same identifier but no path. It must fall back to its own name and
  // not borrow the path of X or Y.
  procs.AddProcess(7, "z.exe", "", 300);
  ProcessTable table;
  ReadProcesses(procs, table);
  ASSERT_EQ(Names(table), (std::vector<std::string>{"C:\\X.EXE", "C:\\Y.EXE", "z.exe"}));
  EXPECT_EQ(table.Rows[0].creationTime, 100u);
  EXPECT_EQ(table.Rows[1].creationTime, 200u);
  EXPECT_EQ(table.Rows[2].creationTime, 300u);
}

// kv6's "does the guard run", the guard's "does kv6 or the updater run" and
// the updater's wait ask this one rule.
TEST(ProgramRuns, TheWholePathWithoutRegardToCase) {
  constexpr char kGuard[] = "C:\\Program Files\\Kelvane\\kvguard.exe";
  // 3 + 270 + 1 characters make 274, and the file name brings the path to 285, beyond the classic
  // Windows limit of 260.
  const std::string longFolder = "C:\\" + std::string(270, 'd') + "\\";
  // Both sides have to be whole paths. A bare name in the snapshot does not match, since it does
  // not tell which folder the program came from. The bytes E9 and C9 are one letter in two cases
  // and lie 0x20 apart; F7 and D7 lie just as far apart but are signs, so case folding cannot
  // simply shift the upper half of the code page.
  struct Case {
    const char* trace;
    std::string asked;
    std::vector<std::string> running;
    bool runs;
  };
  const std::vector<Case> cases = {
      {"the same path", kGuard, {"C:\\Program Files\\Kelvane\\kvguard.exe"}, true},
      {"ASCII case differs", kGuard, {"C:\\PROGRAM FILES\\KELVANE\\KVGUARD.EXE"}, true},
      {"accented case differs", "C:\\Caf\xE9\\kvguard.exe", {"C:\\CAF\xC9\\KVGUARD.EXE"}, true},
      {"division sign is no letter", "C:\\\xF7\\kvguard.exe", {"C:\\\xD7\\kvguard.exe"}, false},
      {"another folder", kGuard, {"C:\\Other\\kvguard.exe"}, false},
      {"a bare name (no path)", kGuard, {"kvguard.exe"}, false},
      {"a longer name", kGuard, {"C:\\Program Files\\Kelvane\\kvguard.exe.old"}, false},
      {"a shorter name", kGuard, {"C:\\Program Files\\Kelvane\\kvguard.ex"}, false},
      {"a path past 260 characters", longFolder + "kvguard.exe", {longFolder + "KVGUARD.EXE"}, true},
      {"nothing runs", kGuard, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    EXPECT_EQ(ProgramRuns(c.asked, fake::RecordsNamed(c.running)), c.runs);
  }
}

// Bytes compare as unsigned values, and a prefix comes before the longer name. With a signed char,
// 0x80 would be negative and sort ahead of "z" instead of behind "~".
TEST(SortProcessTable, OrdersByUnsignedBytesForEverySize) {
  struct Case {
    const char* trace;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"one", {"b"}, {"b"}},
      {"two rows", {"b", "a"}, {"a", "b"}},
      {"prefix first", {"C:\\AB.EXE", "C:\\AB", "C:\\A"}, {"C:\\A", "C:\\AB", "C:\\AB.EXE"}},
      {"upper before lower", {"abc.exe", "ABC.EXE", "Zed", "zed"}, {"ABC.EXE", "Zed", "abc.exe", "zed"}},
      {"high bytes last", {"\xFC", "z", "\x80", "~"}, {"z", "~", "\x80", "\xFC"}},
      {"many", {"e", "d", "c", "b", "a", "f", "a", "g"}, {"a", "a", "b", "c", "d", "e", "f", "g"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    std::vector<ProcessRow> rows;
    for (const std::string& name : c.in) {
      // Only the name is set, as it is all that these cases compare.
      rows.emplace_back();
      rows.back().szExeFile = name;
    }
    SortProcessTable(rows);
    std::vector<std::string> names;
    for (const ProcessRow& row : rows) names.push_back(row.szExeFile);
    EXPECT_EQ(names, c.out);
  }
}

// Small values are padded with zeros, and the largest 32-bit value fills the eight digits exactly.
// For 420 the digits are 1 * 256 + 10 * 16 + 4.
TEST(Hex8, EightUpperCaseDigits) {
  EXPECT_EQ(Hex8(420), "000001A4");
  EXPECT_EQ(Hex8(4), "00000004");
  EXPECT_EQ(Hex8(0xFFFFFFFFu), "FFFFFFFF");
}

}  // namespace
}  // namespace kv
