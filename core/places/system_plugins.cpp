#include "core/places/places.h"

#include "core/places/scan.h"

namespace kv::places {

void ScanLogonExtensions(Scan&) {}
void ScanLsaPackages(Scan&) {}
void ScanPrintMonitors(Scan&) {}
void ScanNetshHelpers(Scan&) {}
void ScanTimeProviders(Scan&) {}
void ScanAppCertDlls(Scan&) {}
void ScanBootExecute(Scan&) {}
void ScanWinsockProviders(Scan&) {}

}  // namespace kv::places
