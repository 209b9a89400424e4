// The version of this release, shown on the information page and sent with
// the update check; the updater installs only a newer one.
#pragma once

namespace kv {

inline constexpr char kInstalledVersion[] = "6.02";

}  // namespace kv
