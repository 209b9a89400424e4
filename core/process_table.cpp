/*
 * Turns a process snapshot into a table for display and lookup, and identifies, finds and ends
 * processes. The table's two lists come from the same records but differ in order: ProcPaths keeps
 * snapshot order while Rows is sorted, so entries pair up by process identifier, not by index.
 */
#include "core/process_table.h"

#include <algorithm>
#include <cstdio>

#include "core/text.h"

namespace kv {

namespace {

bool BlankAfterTrim(std::string_view text) {
  // Spaces and control characters, as a trim of the text would drop them.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

bool NameLess(const ProcessRow& a, const ProcessRow& b) {
  // std::string compares through char_traits<char>, which orders bytes as unsigned char.
  return a.szExeFile < b.szExeFile;
}

}  // namespace

void ReadProcesses(IProcesses& processes, ProcessTable& table) {
  std::vector<ProcessRecord> records;
  // A failed snapshot empties the table instead of leaving old rows in it.
  if (!processes.Snapshot(records)) records.clear();
  FillProcessTable(std::move(records), table);
}

void FillProcessTable(std::vector<ProcessRecord> records, ProcessTable& table) {
  std::vector<TProc> paths(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    ProcessRecord& record = records[i];
    paths[i].PID = record.th32ProcessID;
    if (record.th32ProcessID == 0) continue;
    paths[i].Path = AsciiUpper(record.path);
    // The row takes the upper-cased full path as its name, and so sorts by it; without a path the
    // bare file name stays.
    if (!BlankAfterTrim(paths[i].Path)) record.szExeFile = paths[i].Path;
  }
  SortProcessTable(records);
  table.ProcPaths = std::move(paths);
  table.Rows = std::move(records);
}


bool SameProgramFile(std::string_view a, std::string_view b) { return EqualsNoCaseAnsi(a, b); }

bool ProgramRuns(std::string_view programPath, const std::vector<ProcessRecord>& records) {
  return std::any_of(records.begin(), records.end(), [&](const ProcessRecord& record) {
    // Without the empty check, an empty programPath would match any process whose path could not
    // be had.
    return !record.path.empty() && SameProgramFile(record.path, programPath);
  });
}

std::vector<std::string> RowNames(const ProcessTable& table) {
  std::vector<std::string> names;
  names.reserve(table.Rows.size());
  for (const ProcessRow& row : table.Rows) names.push_back(row.szExeFile);
  return names;
}

// Stable, so rows with equal names keep their snapshot order.
void SortProcessTable(std::vector<ProcessRow>& rows) { std::stable_sort(rows.begin(), rows.end(), NameLess); }

bool SameProcess(const ProcessRow& a, const ProcessRow& b) {
  // Two unknown creation times (0) compare equal, leaving only the identifier to decide.
  return a.th32ProcessID == b.th32ProcessID && a.creationTime == b.creationTime;
}

bool KillProcess(IProcesses& processes, uint32_t pid, uint64_t creationTime) {
  return processes.Terminate(pid, creationTime);
}

std::string Hex8(uint32_t value) {
  // Eight digits and the terminator: 255 gives "000000FF".
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace kv
