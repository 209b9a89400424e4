/*
 * Carries out the guard's requests on the real platform, mostly by passing them to the shared
 * entry operations with the stored platform and application folder. Deleting also needs a prompt
 * target, which must be set beforehand. Removing a task's program is worked out here, against a
 * fresh listing of the scheduled tasks.
 */
#include "core/ui/guard_services.h"

#include "core/entry_ops.h"
#include "core/process_table.h"
#include "core/text.h"

namespace kv::ui {

GuardServices::GuardServices(const Platform& platform, std::string appPath, const LanguageStrings& language)
    : platform_(platform), language_(language) {
  paths_.AppPath = std::move(appPath);
  ReadSystemDirs(platform_.system, paths_);
}

bool GuardServices::ReadProcesses(std::vector<ProcessRecord>& records) {
  return platform_.processes.Snapshot(records);
}

bool GuardServices::DeleteEntrySilent(const TAutostartEntry& entry) {
  // Without prompts nothing is deleted, because the delete may have to ask the user.
  if (!prompts_) return false;
  // The warning before system.ini's shell line is asked even so: a no leaves it, as asked.
  const DeleteResult result = DeleteEntry(DeleteContext{platform_, paths_, language_, *prompts_}, entry, true);
  // A cancelled delete counts as success: the entry stays by the user's own choice.
  return result == DeleteResult::Deleted || result == DeleteResult::Cancelled;
}

bool GuardServices::CanRestoreEntry(const TAutostartEntry& entry, const ExactValue* exact) {
  return kv::CanRestoreEntry(platform_, paths_.AppPath, entry, exact);
}

bool GuardServices::RestoreEntry(const TAutostartEntry& entry, const ExactValue* exact) {
  return kv::RestoreEntry(platform_, paths_.AppPath, entry, exact);
}

bool GuardServices::RemoveTaskProgram(const TAutostartEntry& program) {
  uint32_t number = 0;
  std::vector<ScheduledTask> tasks;
  // A COM handler is no program action: the scheduler's numbers count programs only.
  if (program.Kind != kTask || IsTaskComHandler(program) || !ParseDecimal32(program.ValueName.View(), number) ||
      number == 0 || !platform_.tasks.Tasks(tasks)) {
    return false;
  }
  // The program the entry names, by the scanner's rule for the record's texts.
  ShortString path{};
  ShortString command{};
  for (const ScheduledTask& task : tasks) {
    path.Assign(task.path);
    if (path.View() != program.KeyPath.View() || number > task.programs.size()) continue;
    // Numbers in entries start at 1, the list at 0: ValueName "2" picks programs[1].
    const TaskProgram& found = task.programs[number - 1];
    command.Assign(TaskCommand(found));
    // The command must still match, since numbers shift after a removal: once program 1 of three
    // is gone, number 2 finds the former third. Removing several therefore works from the highest
    // number down.
    return command.View() == program.Value.View() && platform_.tasks.RemoveProgram(task.path, number - 1, found);
  }
  return false;
}

void GuardServices::BackupStartupFiles() { kv::BackupStartupFiles(platform_, paths_.AppPath); }

void GuardServices::KeepAcceptedCopy(const TAutostartEntry& entry) {
  kv::KeepAcceptedCopy(platform_, paths_.AppPath, entry);
}

void GuardServices::DropAcceptedCopiesExcept(const std::vector<TAutostartEntry>& snapshot) {
  kv::DropAcceptedCopiesExcept(platform_, paths_.AppPath, snapshot);
}

}  // namespace kv::ui
