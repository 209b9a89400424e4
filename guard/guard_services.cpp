#include "guard/guard_services.h"

namespace kv::guard {

GuardServices::GuardServices(const Platform& platform, std::string appPath) : platform_(platform) {
  paths_.AppPath = std::move(appPath);
  ReadSystemDirs(platform_.system, paths_);
}

// Wired to the process table and the entry operations when they land.
bool GuardServices::ReadProcessNames(std::vector<std::string>& names) {
  (void)names;
  return false;
}

bool GuardServices::DeleteEntrySilent(const TAutostartEntry& entry) {
  (void)entry;
  return false;
}

bool GuardServices::RestoreEntry(const TAutostartEntry& entry) {
  (void)entry;
  return false;
}

void GuardServices::BackupStartupFiles() {}

}  // namespace kv::guard
