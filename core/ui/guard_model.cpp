#include "core/ui/guard_model.h"

#include <algorithm>
#include <stdexcept>

#include "core/language.h"
#include "core/platform.h"
#include "core/scanner.h"
#include "core/ui/prompts.h"

namespace kv::ui {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The messages of the file and registry layers, as the error box shows them.
std::runtime_error CannotCreate(const std::string& path) {
  return std::runtime_error("Cannot create file \"" + path + "\".");
}
std::runtime_error CannotOpen(const std::string& path) {
  return std::runtime_error("Cannot open file \"" + path + "\".");
}

// A 32-bit value that reads as a number; anything else counts as off.
bool SwitchOn(IRegistryKey& key, const char* name) {
  RegValue value;
  if (!key.ReadValue(name, value) || value.type != RegType::DWord) return false;
  return !value.text.empty() && value.text != "0";
}

}  // namespace

// ---- Autostart alert -------------------------------------------------------------

std::vector<AseAlertModel::Row> AseAlertModel::Rows(int tab) const {
  std::vector<Row> rows;
  for (const TAutostartEntry& e : List(tab)) rows.push_back(Row{e.Caption.Str(), e.Detail.Str()});
  return rows;
}

void AseAlertModel::Accept(IFileSystem& files, const std::string& snapshotPath) {
  if (!WriteSnapshot(files, snapshotPath, scan_)) throw CannotCreate(snapshotPath);
  mayClose_ = true;
}

bool AseAlertModel::Undo(IGuardServices& services, IFileSystem& files, const std::string& appPath,
                         const std::string& snapshotPath, const LanguageStrings& language,
                         IPrompts& prompts) {
  // Whether the old form at a place comes back whole: values and ini keys from
  // the record, a start-up file from its backup copy. A task's definition and
  // a service's program are not in the record.
  auto canWriteBack = [&](const TAutostartEntry& e) {
    if (e.Kind == kRegistryValue || e.Kind == kIniValue) return true;
    return e.Kind == kFile && files.FileExists(appPath + "backup\\" + std::string(FileNamePart(e.FileName.View())));
  };
  bool complete = true;
  for (const TAutostartEntry& added : alert_.added) {
    const TAutostartEntry* old = nullptr;
    for (const TAutostartEntry& vanished : alert_.vanished) {
      if (SameLocation(added, vanished)) {
        old = &vanished;
        break;
      }
    }
    if (old && !canWriteBack(*old)) {
      complete = false;  // the new form stays rather than nothing at all
      continue;
    }
    // Winlogon's Shell and Userinit are never deleted: writing the old value
    // back over the new one undoes the change.
    if (old && IsLogonRequiredValue(added)) continue;
    if (!services.DeleteEntrySilent(added)) complete = false;
  }
  for (const TAutostartEntry& old : alert_.vanished) {
    if (!services.RestoreEntry(old)) complete = false;
  }
  mayClose_ = true;
  if (complete) {
    files.Delete(snapshotPath);
  } else {
    prompts.Inform(language.At(kLineUndoIncomplete));
  }
  return complete;
}

// ---- Process alert ---------------------------------------------------------------

bool ProcAlertModel::Close(bool removeTicked, const std::vector<bool>& ticked, IFileSystem& files,
                           const std::string& watchedPath, IPrompts& prompts) {
  if (!removeTicked) return true;
  std::string text;
  if (!files.ReadWhole(watchedPath, text)) {
    prompts.Error(CannotOpen(watchedPath).what());
    return false;
  }
  std::vector<std::string> lines = ParseWatchedList(text);
  std::vector<std::string> remove;
  for (size_t i = 0; i < missing_.size() && i < ticked.size(); ++i) {
    if (ticked[i]) remove.push_back(missing_[i]);
  }
  RemoveWatched(lines, remove);
  if (!files.WriteWhole(watchedPath, SerializeWatchedList(lines))) {
    prompts.Error(CannotCreate(watchedPath).what());
    return false;
  }
  return true;
}

// ---- Guard -----------------------------------------------------------------------

GuardModel::GuardModel(const Platform& platform, IGuardServices& services, std::string programPath)
    : platform_(platform), services_(services), programPath_(std::move(programPath)) {
  paths_.AppPath = FolderOf(programPath_);
}

GuardSettings GuardModel::ReadSettings() {
  GuardSettings settings;
  if (auto run = platform_.registry.Open(RootKey::LocalMachine, kRunKey, RegAccess::ReadOnly)) {
    RegValue value;
    settings.startWithWindows = run->ReadValue(kRunValueName, value) &&
                                (value.type == RegType::String || value.type == RegType::ExpandString) &&
                                value.text == programPath_;
  }
  if (auto key = platform_.registry.Open(RootKey::LocalMachine, kSettingsKey, RegAccess::Create)) {
    settings.survAutostart = SwitchOn(*key, kSurvAutostartValue);
    settings.survProcesses = SwitchOn(*key, kSurvProcessesValue);
  }
  return settings;
}

void GuardModel::StartSurveillance(const LanguageStrings& language) {
  language_ = &language;
  services_.BackupStartupFiles();
  std::vector<TAutostartEntry> snapshot;
  bool missing = false;
  if (!ReadSnapshot(platform_.files, SnapshotPath(), snapshot, missing) && missing) TakeSnapshot();
}

bool GuardModel::SetStartWithWindows(bool on, IPrompts& prompts) {
  bool done = false;
  if (auto run = platform_.registry.Open(RootKey::LocalMachine, kRunKey, RegAccess::Create)) {
    done = on ? run->WriteString(kRunValueName, programPath_)
              : (run->DeleteValue(kRunValueName) || !run->HasValue(kRunValueName));
  }
  if (!done) {
    prompts.Error(on ? std::string("Failed to set data for '") + kRunValueName + "'"
                     : std::string("Failed to delete value '") + kRunValueName + "'");
    return !on;
  }
  // The guard's own change is not to be reported.
  platform_.files.Delete(SnapshotPath());
  return on;
}

bool GuardModel::WriteSwitches(bool survAutostart, bool survProcesses) {
  auto key = platform_.registry.Open(RootKey::LocalMachine, kSettingsKey, RegAccess::Create);
  if (!key) return false;
  const bool first = key->WriteDword(kSurvAutostartValue, survAutostart ? 1 : 0);
  const bool second = key->WriteDword(kSurvProcessesValue, survProcesses ? 1 : 0);
  return first && second;
}

bool GuardModel::AcceptsControlMessage(uint32_t message) {
  if (message != kMsgStopGuard && message != kMsgEntriesEdited) return true;
  std::vector<std::string> names;
  if (!services_.ReadProcessNames(names)) return false;
  if (ProgramRuns(paths_.AppPath + kKv6File, names)) return true;
  return message == kMsgStopGuard && ProgramRuns(paths_.AppPath + kUpdaterFile, names);
}

void GuardModel::Scan(AutostartTable& table) { ScanAutostart(platform_, paths_, table, language_); }

void GuardModel::TakeSnapshot() {
  AutostartTable scan;
  Scan(scan);
  if (!WriteSnapshot(platform_.files, SnapshotPath(), scan)) throw CannotCreate(SnapshotPath());
}

void GuardModel::Tick(IGuardView& view, IPrompts& prompts) {
  view.SetTimer(false);
  try {
    while (!view.Ending() && RunRound(view)) {
    }
  } catch (const std::exception& error) {
    prompts.Error(error.what());
  }
  // Whatever happened: a guard that shows itself running keeps checking.
  view.SetTimer(true);
}

bool GuardModel::RunRound(IGuardView& view) {
  if (view.SurvAutostartOn() && AutostartCheck(view)) return true;
  if (view.Ending()) return false;
  return view.SurvProcessesOn() && ProcessCheck(view);
}

bool GuardModel::AutostartCheck(IGuardView& view) {
  AutostartTable scan;
  Scan(scan);
  std::vector<TAutostartEntry> snapshot;
  bool missing = false;
  if (!ReadSnapshot(platform_.files, SnapshotPath(), snapshot, missing)) {
    if (!missing) throw CannotOpen(SnapshotPath());
    if (!WriteSnapshot(platform_.files, SnapshotPath(), scan)) throw CannotCreate(SnapshotPath());
    return false;
  }
  AlertEntries alert = CompareWithSnapshot(scan, snapshot);
  if (alert.Empty()) return false;
  AseAlertModel model(std::move(alert), std::move(scan));
  view.ShowAutostartAlert(model);
  return true;
}

bool GuardModel::ProcessCheck(IGuardView& view) {
  const std::string path = WatchedPath();
  if (platform_.files.FileExists(path)) {
    std::string text;
    if (!platform_.files.ReadWhole(path, text)) throw CannotOpen(path);
    watched_ = ParseWatchedList(text);
  }
  if (watched_.empty()) return false;
  std::vector<std::string> names;
  if (!services_.ReadProcessNames(names) || names.empty()) return false;
  std::vector<std::string> missing = MissingPrograms(watched_, names);
  if (missing.empty()) return false;
  ProcAlertModel model(std::move(missing));
  view.ShowProcessAlert(model);
  return true;
}

}  // namespace kv::ui
