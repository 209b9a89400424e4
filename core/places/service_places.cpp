#include "core/places/places.h"

#include "core/places/scan.h"

namespace kv::places {

void ScanServiceDlls(Scan&) {}
void ScanDrivers(Scan&) {}
void ScanServiceFailureCommands(Scan&) {}
void ScanHiddenTasks(Scan&) {}

}  // namespace kv::places
