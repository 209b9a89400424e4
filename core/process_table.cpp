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
  table.ProcPaths.clear();
  table.Rows.clear();

  std::vector<uint32_t> ids;
  if (!processes.ProcessIds(ids) || ids.empty()) return;

  std::vector<TProc> paths(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    paths[i].PID = ids[i];
    if (ids[i] != 0) paths[i].Path = AsciiUpper(processes.ProcessPath(ids[i]));
  }

  std::vector<ProcessRow> rows(ids.size());
  std::vector<ProcessRecord> records;
  if (processes.Snapshot(records)) {
    const size_t taken = std::min(records.size(), rows.size());
    std::copy_n(records.begin(), taken, rows.begin());
  }

  for (const TProc& proc : paths) {
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const ProcessRow& r) { return r.th32ProcessID == proc.PID; });
    if (row != rows.end() && !BlankAfterTrim(proc.Path)) row->szExeFile = proc.Path;
  }

  SortProcessTable(rows);
  table.ProcPaths = std::move(paths);
  table.Rows = std::move(rows);
}

void SortProcessTable(std::vector<ProcessRow>& rows) { std::stable_sort(rows.begin(), rows.end(), NameLess); }

bool KillProcess(IProcesses& processes, uint32_t pid, uint64_t creationTime) {
  return processes.Terminate(pid, creationTime);
}

std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace kv
