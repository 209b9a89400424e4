#include "core/places/places.h"

#include "core/places/scan.h"

namespace kv::places {

void ScanWmiSubscriptions(Scan&) {}
void ScanImageFileOptions(Scan&) {}
void ScanBitsJobs(Scan&) {}

}  // namespace kv::places
