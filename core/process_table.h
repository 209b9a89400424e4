// ProcessUnit: the table of running processes, shared by kv6 and kvguard.
// One row per process, named by the full path of its program file where the
// snapshot could read it, else by the snapshot's bare file name. And the one
// rule for "this program file runs".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace kv {

// One process's identifier and path.
struct TProc {
  std::string Path;  // ASCII letters upper-cased; empty for identifier 0
  uint32_t PID = 0;
};

// A row of the table: the snapshot record, named by the process's path.
using ProcessRow = ProcessRecord;

struct ProcessTable {
  std::vector<TProc> ProcPaths;  // in the snapshot's order
  std::vector<ProcessRow> Rows;  // sorted by name (szExeFile)

  size_t ProcCount() const { return Rows.size(); }
  bool Empty() const { return Rows.empty(); }
};

// Rebuilds both arrays as a whole from one snapshot, so each row's name and
// creation time belong to the same process. Every running process is taken: a
// fixed cap would leave programs out on a busy machine, so a watched program
// or the guard would look stopped. A failed snapshot gives an empty table.
void ReadProcesses(IProcesses& processes, ProcessTable& table);
void FillProcessTable(std::vector<ProcessRecord> records, ProcessTable& table);

// The one rule for "this program file runs": the whole paths are equal
// without regard to case, as the file system compares names (ASCII letters and
// the accented letters of the ANSI code page fold).
bool SameProgramFile(std::string_view a, std::string_view b);
// Whether a process of the snapshot runs the program file `programPath` (a full path).
bool ProgramRuns(std::string_view programPath, const std::vector<ProcessRecord>& records);

// The rows' names in table order.
std::vector<std::string> RowNames(const ProcessTable& table);

// Ascending by name as terminated strings of unsigned bytes: a name sorts
// before every longer name that begins with it, upper case before lower case.
void SortProcessTable(std::vector<ProcessRow>& rows);

// Whether two rows name the same process: the same identifier and creation
// time (an identifier alone may name a later process by now).
bool SameProcess(const ProcessRow& a, const ProcessRow& b);

// Ends the process only while it is still the one that was listed (same
// identifier and creation time). True when it was ended.
bool KillProcess(IProcesses& processes, uint32_t pid, uint64_t creationTime);

// An identifier as 8 upper-case hexadecimal digits (420 -> "000001A4").
std::string Hex8(uint32_t value);

}  // namespace kv
