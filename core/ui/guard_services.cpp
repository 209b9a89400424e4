#include "core/ui/guard_services.h"

#include "core/entry_ops.h"
#include "core/process_table.h"

namespace kv::ui {

bool ReadProcessNames(IProcesses& processes, std::vector<std::string>& names) {
  ProcessTable table;
  ReadProcesses(processes, table);
  if (table.Empty()) return false;
  std::vector<std::string> out;
  out.reserve(table.Rows.size());
  for (const ProcessRow& row : table.Rows) out.push_back(row.szExeFile);
  names = std::move(out);
  return true;
}

GuardServices::GuardServices(const Platform& platform, std::string appPath, const LanguageStrings& language)
    : platform_(platform), language_(language) {
  paths_.AppPath = std::move(appPath);
  ReadSystemDirs(platform_.system, paths_);
}

bool GuardServices::ReadProcessNames(std::vector<std::string>& names) {
  return ui::ReadProcessNames(platform_.processes, names);
}

bool GuardServices::DeleteEntrySilent(const TAutostartEntry& entry) {
  if (!prompts_) return false;
  return DeleteEntry(DeleteContext{platform_, paths_, language_, *prompts_}, entry, true);
}

bool GuardServices::RestoreEntry(const TAutostartEntry& entry) {
  return kv::RestoreEntry(platform_, paths_.AppPath, entry);
}

void GuardServices::BackupStartupFiles() { kv::BackupStartupFiles(platform_, paths_.AppPath); }

}  // namespace kv::ui
