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

TEST(ReadProcesses, NamesRowsByUpperCasePathElseKeepsTheSnapshotName) {
  fake::FakeProcesses procs;
  procs.AddProcess(0, "[System Process]", "");
  procs.AddProcess(4, "System", "C:\\should\\not\\be\\asked.exe");  // listed, but its path is blank below
  procs.paths[4] = " \t ";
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
  EXPECT_EQ(table.ProcPaths[0].PID, 0u);
  EXPECT_EQ(table.ProcPaths[0].Path, "") << "no path is asked for identifier 0";
  EXPECT_EQ(procs.pathCalls, 6);
  EXPECT_EQ(table.ProcPaths[1].Path, " \t ") << "kept untrimmed; only the row name falls back";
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
  for (const ProcessRow& row : table.Rows) last = last || row.szExeFile == "C:\\P\\700.EXE";
  EXPECT_TRUE(last) << "the 700th process is in the table";
}

TEST(ReadProcesses, FailuresGiveAnEmptyTableOrZeroRows) {
  fake::FakeProcesses procs;
  procs.AddProcess(8, "a.exe", "C:\\A.EXE");
  procs.AddProcess(9, "b.exe", "C:\\B.EXE");
  ProcessTable table;
  ReadProcesses(procs, table);
  ASSERT_EQ(table.ProcCount(), 2u);

  procs.idsFail = true;
  ReadProcesses(procs, table);
  EXPECT_TRUE(table.Empty()) << "the old table is replaced, not kept";
  EXPECT_TRUE(table.ProcPaths.empty());

  // The snapshot has fewer records than identifiers: the rest stay zero.
  procs.idsFail = false;
  procs.snapshot.pop_back();
  ReadProcesses(procs, table);
  ASSERT_EQ(table.ProcCount(), 2u);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"", "C:\\A.EXE"}));
  EXPECT_EQ(table.Rows[0].th32ProcessID, 0u);

  procs.snapshotFails = true;
  ReadProcesses(procs, table);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"", ""}));
}

TEST(ReadProcesses, EachIdentifierNamesOnlyTheFirstRowWithIt) {
  fake::FakeProcesses procs;
  procs.AddProcess(7, "x.exe", "C:\\X.EXE");
  procs.snapshot.push_back(procs.snapshot.front());  // the walk reported it twice
  procs.ids.push_back(99);                           // a process that ended before the walk
  ProcessTable table;
  ReadProcesses(procs, table);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"C:\\X.EXE", "x.exe"}));
}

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
      rows.emplace_back();
      rows.back().szExeFile = name;
    }
    SortProcessTable(rows);
    std::vector<std::string> names;
    for (const ProcessRow& row : rows) names.push_back(row.szExeFile);
    EXPECT_EQ(names, c.out);
  }
}

TEST(Hex8, EightUpperCaseDigits) {
  EXPECT_EQ(Hex8(420), "000001A4");
  EXPECT_EQ(Hex8(4), "00000004");
  EXPECT_EQ(Hex8(0xFFFFFFFFu), "FFFFFFFF");
}

}  // namespace
}  // namespace kv
