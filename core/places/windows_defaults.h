// What a clean installation of Windows puts into the places it fills itself
// (LSA packages, print monitors and processors, netsh helpers, time
// providers, BootExecute, the Winsock catalogs): only what differs from it is
// listed. One table, by Windows version, in windows_defaults.cpp.
#pragma once

#include <cstdint>
#include <string_view>

namespace kv {

class IRegistry;

namespace places {

enum class DefaultPlace {
  AuthenticationPackages,
  SecurityPackages,  // Lsa and Lsa\OSConfig
  NotificationPackages,
  PrintMonitors,
  PrintProcessors,
  NetshHelpers,
  TimeProviders,
  BootExecute,
  WinsockProviders,
};

// The build number of the running Windows (CurrentBuildNumber); 0 when it
// cannot be read, which counts as the newest Windows the table knows.
uint32_t WindowsBuild(IRegistry& registry);

// Whether a clean installation of that build has the item: `name` the
// package, monitor, processor, helper, provider or line (compared without
// regard to case; the Winsock catalogs compare the file only), `file` the bare
// file name of its DLL when it lies in the folder Windows keeps it in
// (anything else never matches); empty for places that name no file.
bool IsWindowsDefault(uint32_t build, DefaultPlace place, std::string_view name, std::string_view file);

}  // namespace places
}  // namespace kv
