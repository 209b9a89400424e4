// The guard's process table and entry operations, as the guard model asks for them.
#pragma once

#include "core/platform.h"
#include "core/scanner.h"
#include "core/ui/guard_model.h"

namespace kv::guard {

class GuardServices final : public ui::IGuardServices {
 public:
  GuardServices(const Platform& platform, std::string appPath);

  bool ReadProcessNames(std::vector<std::string>& names) override;
  bool DeleteEntrySilent(const TAutostartEntry& entry) override;
  bool RestoreEntry(const TAutostartEntry& entry) override;
  void BackupStartupFiles() override;

 private:
  Platform platform_;
  AutostartPaths paths_;
};

}  // namespace kv::guard
