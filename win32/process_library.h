// Our process library: the three calls through which the process table learns
// which processes run and where their program files lie. Every process is
// listed, however many run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::win::procs {

// The number of running processes; 0 when the system gives no list.
int GetNumberOfProcesses();

// The identifiers of every running process, in the system's order. False when
// the system gives no list; ids is then untouched.
bool GetProcessIDList(std::vector<uint32_t>& ids);

// The full path of the process's program file (ANSI), or empty when it cannot
// be had: the process has ended, access is refused, or the path is longer
// than the 259 characters the table's names hold.
std::string GetProcessPath(uint32_t pid);

}  // namespace kv::win::procs
