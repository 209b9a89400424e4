// Task Manager's own on/off switch of Run values and startup-folder files:
// below Explorer\StartupApproved, a binary value named like the entry whose
// first byte is odd while Windows keeps the entry switched off.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/platform.h"

namespace kv {

namespace startup_approved {
inline constexpr std::string_view kRun = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr std::string_view kRun32 =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run32";
inline constexpr std::string_view kStartupFolder =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";
}  // namespace startup_approved

// True for switch data that says off: binary data whose first byte is odd.
bool IsSwitchedOffData(const RegValue& value);

// The names switched off in one StartupApproved key, read once.
class SwitchedOffNames {
 public:
  SwitchedOffNames(IRegistry& registry, RootKey root, std::string_view keyPath);
  // Without regard to case, as value names compare.
  bool Has(std::string_view name) const;

 private:
  std::vector<std::string> names_;
};

// Where Task Manager keeps an entry's switch.
struct SwitchPlace {
  RootKey root;
  std::string keyPath;
  std::string valueName;
};

// The user's Run key (HKCU), the machine's and its 32-bit twin (HKLM), and the
// files of the user's and the common startup folder have a switch; no other
// entry has. `userStartupFolder` tells the two folders apart.
std::optional<SwitchPlace> SwitchPlaceOf(const TAutostartEntry& entry, std::string_view userStartupFolder);

// Whether Windows keeps the entry switched off now.
bool IsSwitchedOff(IRegistry& registry, const SwitchPlace& place);

// Switches the entry on as Task Manager does: first byte 02, the time of
// switching off (the other bytes) cleared. False when the value cannot be
// read or written; it is then as it was.
bool SwitchOn(IRegistry& registry, const SwitchPlace& place);

}  // namespace kv
