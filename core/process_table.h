// ProcessUnit: the table of running processes, shared by kv6 and kvguard.
// One row per process, named by the full path of its program file where our
// process library can find it, else by the snapshot's bare file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace kv {

// One process as our process library reports it.
struct TProc {
  std::string Path;  // ASCII letters upper-cased; empty for identifier 0
  uint32_t PID = 0;
};

// A row of the table: the snapshot record, named by the process's path.
using ProcessRow = ProcessRecord;

struct ProcessTable {
  std::vector<TProc> ProcPaths;  // in the order of the library's identifiers
  std::vector<ProcessRow> Rows;  // sorted by name (szExeFile)

  size_t ProcCount() const { return Rows.size(); }
  bool Empty() const { return Rows.empty(); }
};

// Rebuilds both arrays as a whole. Every running process is taken: a fixed cap
// would leave programs out on a busy machine, so a watched program or the
// guard would look stopped. Rows that the snapshot did not fill stay zero.
void ReadProcesses(IProcesses& processes, ProcessTable& table);

// Ascending by name as terminated strings of unsigned bytes: a name sorts
// before every longer name that begins with it, upper case before lower case.
void SortProcessTable(std::vector<ProcessRow>& rows);

// Ends the process only while it is still the one that was listed (same
// identifier and creation time). True when it was ended.
bool KillProcess(IProcesses& processes, uint32_t pid, uint64_t creationTime);

// An identifier as 8 upper-case hexadecimal digits (420 -> "000001A4").
std::string Hex8(uint32_t value);

}  // namespace kv
