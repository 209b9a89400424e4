// The places after group 13, one function per group, called by ScanAutostart
// in group order. Each appends its entries to the scan through Scan::Add.
#pragma once

#include <string_view>

namespace kv::places {

class Scan;

// Machine-side places.
void ScanServiceDlls(Scan& scan);             // group 14, service_places.cpp
void ScanDrivers(Scan& scan);                 // group 15, service_places.cpp
void ScanServiceFailureCommands(Scan& scan);  // group 16, service_places.cpp
void ScanHiddenTasks(Scan& scan);             // group 17, service_places.cpp
void ScanWmiSubscriptions(Scan& scan);        // group 18, subscription_places.cpp
void ScanLogonExtensions(Scan& scan);         // group 19, system_plugins.cpp
void ScanLsaPackages(Scan& scan);             // group 20, system_plugins.cpp
void ScanPrintMonitors(Scan& scan);           // group 21, system_plugins.cpp
void ScanNetshHelpers(Scan& scan);            // group 22, system_plugins.cpp
void ScanTimeProviders(Scan& scan);           // group 23, system_plugins.cpp
void ScanAppCertDlls(Scan& scan);             // group 24, system_plugins.cpp
void ScanBootExecute(Scan& scan);             // group 25, system_plugins.cpp
void ScanWinsockProviders(Scan& scan);        // group 26, system_plugins.cpp
void ScanImageFileOptions(Scan& scan);        // group 27, subscription_places.cpp
void ScanBitsJobs(Scan& scan);                // group 28, subscription_places.cpp

// The programs the logon screen starts for its accessibility button and keys
// (sethc.exe, utilman.exe, ...), by bare file name without regard to case. A
// debugger on one of them runs at that screen, before anyone logs on: group 27
// lists it with kAccessibilityMark before the program's name, group 11 leaves
// it out (subscription_places.cpp).
bool IsAccessibilityProgram(std::string_view imageName);
constexpr std::string_view kAccessibilityMark = "(!) ";

// User-side places.
void ScanComHijacks(Scan& scan);              // group 29, user_registry_places.cpp
void ScanShellExtensions(Scan& scan);         // group 30, user_registry_places.cpp
void ScanBrowserExtensions(Scan& scan);       // group 31, user_file_places.cpp
void ScanOfficeAddins(Scan& scan);            // group 32, user_registry_places.cpp
void ScanShortcuts(Scan& scan);               // group 33, user_file_places.cpp
void ScanScriptsAndSettings(Scan& scan);      // group 34, user_registry_places.cpp

}  // namespace kv::places
