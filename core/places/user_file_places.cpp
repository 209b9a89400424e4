#include "core/places/places.h"

#include "core/places/scan.h"

namespace kv::places {

void ScanBrowserExtensions(Scan&) {}
void ScanShortcuts(Scan&) {}

}  // namespace kv::places
