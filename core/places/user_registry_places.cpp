#include "core/places/places.h"

#include "core/places/scan.h"

namespace kv::places {

void ScanComHijacks(Scan&) {}
void ScanShellExtensions(Scan&) {}
void ScanOfficeAddins(Scan&) {}
void ScanScriptsAndSettings(Scan&) {}

}  // namespace kv::places
