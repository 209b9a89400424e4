// The guard's process table and entry operations behind IGuardServices.
#pragma once

#include <string>
#include <vector>

#include "core/platform.h"
#include "core/scanner.h"
#include "core/ui/guard_model.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

class IPrompts;

class GuardServices final : public IGuardServices {
 public:
  // language and prompts serve the one question a silent delete still asks
  // (system.ini's shell line); prompts may be set once the window exists.
  GuardServices(const Platform& platform, std::string appPath, const LanguageStrings& language);
  void SetPrompts(IPrompts* prompts) { prompts_ = prompts; }

  bool ReadProcesses(std::vector<ProcessRecord>& records) override;
  bool DeleteEntrySilent(const TAutostartEntry& entry) override;
  bool CanRestoreEntry(const TAutostartEntry& entry, const ExactValue* exact) override;
  bool RestoreEntry(const TAutostartEntry& entry, const ExactValue* exact) override;
  bool RemoveTaskProgram(const TAutostartEntry& program) override;
  void BackupStartupFiles() override;
  void KeepAcceptedCopy(const TAutostartEntry& entry) override;
  void DropAcceptedCopiesExcept(const std::vector<TAutostartEntry>& snapshot) override;

 private:
  Platform platform_;
  AutostartPaths paths_;
  const LanguageStrings& language_;
  IPrompts* prompts_ = nullptr;
};

}  // namespace kv::ui
