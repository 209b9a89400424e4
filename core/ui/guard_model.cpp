#include "core/ui/guard_model.h"

#include <algorithm>
#include <exception>

#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/process_table.h"
#include "core/scanner.h"
#include "core/signature_cache.h"
#include "core/signatures.h"
#include "core/ui/prompts.h"
#include "core/ui/signature_view.h"

namespace kv::ui {

namespace {

// The messages of a data file that cannot be written or read, as the error box shows them.
std::string CannotCreate(const LanguageStrings& language, const std::string& path) {
  return FormatTemplate(language.At(kLineGuardFileNotCreated), {path});
}
std::string CannotOpen(const LanguageStrings& language, const std::string& path) {
  return FormatTemplate(language.At(kLineGuardFileNotOpened), {path});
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
  for (size_t i = 0; tab == 0 && i < rows.size() && i < addedSignatures_.size(); ++i) {
    rows[i].detail += "  [" + addedSignatures_[i] + "]";
  }
  return rows;
}

void AseAlertModel::VerifyAdded(const Platform& platform, const LanguageStrings& language,
                                const std::string& cachePath) {
  SignatureCache cache;
  cache.Load(platform.files, cachePath);
  addedSignatures_.clear();
  for (const TAutostartEntry& e : alert_.added) {
    const EntryProgram program = ProgramOfEntry(e, platform.files, platform.system);
    addedSignatures_.push_back(SignatureLine(language, cache.Check(platform.signatures, platform.files, program.file)));
  }
  cache.Save(platform.files, cachePath);  // a cache: a failed write costs time only
}

namespace {

// The copies of the file forms a new snapshot takes in, made before it is
// written; once it is, services.DropAcceptedCopiesExcept(snapshot).
void KeepAccepted(IGuardServices& services, const std::vector<TAutostartEntry>& added) {
  for (const TAutostartEntry& e : added) {
    if (e.Kind == kFile) services.KeepAcceptedCopy(e);
  }
}

}  // namespace

bool AseAlertModel::Accept(IGuardServices& services, IFileSystem& files, const LanguageStrings& language,
                           const std::string& snapshotPath, std::string& error) {
  KeepAccepted(services, alert_.added);
  if (!WriteSnapshot(files, snapshotPath, scan_.entries, scan_.extras.value_or(SnapshotExtras{}))) {
    error = CannotCreate(language, snapshotPath);
    return false;
  }
  services.DropAcceptedCopiesExcept(scan_.entries);
  mayClose_ = true;
  return true;
}

namespace {

// A task's programs: its entries of any kind (core/surveillance.h IsTaskEntry) in program order.
std::vector<const TAutostartEntry*> ProgramsOf(const std::vector<TAutostartEntry>& entries, std::string_view path) {
  std::vector<const TAutostartEntry*> programs;
  for (const TAutostartEntry& e : entries) {
    if (IsTaskEntry(e) && SameTaskPath(e.KeyPath.View(), path)) programs.push_back(&e);
  }
  return programs;
}

// The same program of the same kind of task, wherever it stands in the task's
// list; a COM handler is never the same as a program action, whatever their texts.
bool SameProgram(const TAutostartEntry& a, const TAutostartEntry& b) {
  if (IsTaskComHandler(a) != IsTaskComHandler(b)) return false;
  TAutostartEntry renumbered = a;
  renumbered.ValueName = b.ValueName;
  return a.Kind == b.Kind && SameEntry(renumbered, b);
}

}  // namespace

bool AseAlertModel::UndoTask(IGuardServices& services, const std::string& path) {
  const std::vector<const TAutostartEntry*> held = ProgramsOf(compared_.entries, path);
  const std::optional<SnapshotExtras>& extras = compared_.extras;
  if (held.empty()) {
    // Only a task that the snapshot holds in no kind and that the scheduler
    // did not list then is new: one it listed without programs may have had
    // any of them, and without its listing any task may have been there.
    if (!extras || !extras->tasksListed || extras->HasTask(path)) return false;
    // Deleted as what it is now: from the scheduler, or its cache keys and file.
    bool deleted = true;
    std::vector<uint8_t> kinds;
    for (const TAutostartEntry& added : alert_.added) {
      if (!IsTaskEntry(added) || !SameTaskPath(added.KeyPath.View(), path) ||
          std::find(kinds.begin(), kinds.end(), added.Kind) != kinds.end()) {
        continue;
      }
      kinds.push_back(added.Kind);
      if (!services.DeleteEntrySilent(added)) deleted = false;
    }
    return deleted;
  }
  // The snapshot's programs must all still be there, in their order and in
  // the same kind of task; the others were added. A program that changed or
  // went, or a task that turned hidden or visible, cannot be written back.
  const std::vector<const TAutostartEntry*> now = ProgramsOf(scan_.entries, path);
  std::vector<const TAutostartEntry*> added;
  size_t matched = 0;
  for (const TAutostartEntry* program : now) {
    if (matched < held.size() && SameProgram(*program, *held[matched])) {
      ++matched;
    } else {
      added.push_back(program);
    }
  }
  if (matched < held.size()) return false;
  // The last first, so the numbers of the others stay. Only the scheduler
  // takes a program out of a task; a hidden task keeps what was added to it.
  bool removed = true;
  for (auto it = added.rbegin(); it != added.rend(); ++it) {
    if ((*it)->Kind != kTask || !services.RemoveTaskProgram(**it)) removed = false;
  }
  return removed;
}

bool AseAlertModel::Undo(IGuardServices& services, const LanguageStrings& language, IPrompts& prompts) {
  const auto exactOf = [&](const TAutostartEntry& e) {
    return compared_.extras ? compared_.extras->Value(e) : nullptr;
  };
  bool complete = true;
  // Each task the alert names, as a whole, whatever kind it had and has.
  std::vector<std::string> tasks;
  for (const std::vector<TAutostartEntry>* list : {&alert_.added, &alert_.vanished}) {
    for (const TAutostartEntry& e : *list) {
      if (!IsTaskEntry(e) || std::any_of(tasks.begin(), tasks.end(), [&](const std::string& task) {
            return SameTaskPath(task, e.KeyPath.View());
          })) {
        continue;
      }
      tasks.push_back(e.KeyPath.Str());
      if (!UndoTask(services, tasks.back())) complete = false;
    }
  }
  for (const TAutostartEntry& added : alert_.added) {
    if (IsTaskEntry(added)) continue;
    const TAutostartEntry* old = nullptr;
    for (const TAutostartEntry& vanished : alert_.vanished) {
      if (SameLocation(added, vanished)) {
        old = &vanished;
        break;
      }
    }
    // A service's record holds its start type, not its program: a changed one stays (core/kinds/).
    if (old && (!KindOpsOf(old->Kind).undoesChange || !services.CanRestoreEntry(*old, exactOf(*old)))) {
      complete = false;  // the new form stays rather than nothing at all
      continue;
    }
    // Winlogon's Shell and Userinit are never deleted: writing the old value
    // back over the new one undoes the change.
    if (old && IsLogonRequiredValue(added)) continue;
    if (!services.DeleteEntrySilent(added)) complete = false;
  }
  for (const TAutostartEntry& old : alert_.vanished) {
    if (IsTaskEntry(old)) continue;
    if (!services.CanRestoreEntry(old, exactOf(old)) || !services.RestoreEntry(old, exactOf(old))) complete = false;
  }
  mayClose_ = true;
  if (!complete) prompts.Inform(language.At(kLineUndoIncomplete));
  return complete;
}

// ---- Process alert ---------------------------------------------------------------

bool ProcAlertModel::Close(bool removeTicked, const std::vector<bool>& ticked, SurvListFile& watched,
                           const LanguageStrings& language, IPrompts& prompts) {
  if (!removeTicked) return true;
  std::vector<std::string> remove;
  for (size_t i = 0; i < missing_.size() && i < ticked.size(); ++i) {
    if (ticked[i]) remove.push_back(missing_[i]);
  }
  std::vector<std::string> remaining;
  switch (watched.Remove(remove, remaining)) {
    case SurvListFile::Outcome::Missing:
    case SurvListFile::Outcome::ReadFailed:
      prompts.Error(CannotOpen(language, watched.Path()));
      return false;
    case SurvListFile::Outcome::WriteFailed:
      prompts.Error(CannotCreate(language, watched.Path()));
      return false;
    case SurvListFile::Outcome::Unchanged:
    case SurvListFile::Outcome::Written:
      break;
  }
  return true;
}

ProcAlertTexts ProcAlertTextsOf(const LanguageStrings& language) {
  return {language.At(kLineProcAlertTitle),  language.At(kLineProcAlertText),
          language.At(kLineProcAlertRemove), language.At(kLineProcAlertRemoveHint),
          language.At(kLineProcAlertClose),  language.At(kLineProcAlertCloseHint)};
}

// ---- Guard -----------------------------------------------------------------------

GuardModel::GuardModel(const Platform& platform, IGuardServices& services, const LanguageStrings& language,
                       std::string programPath)
    : slowQueries_(platform.wmi, platform.bits),
      platform_(slowQueries_.Wrap(platform)),
      services_(services),
      programPath_(std::move(programPath)),
      messages_(language) {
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

bool GuardModel::StartSurveillance(const LanguageStrings& language, std::string& error) {
  language_ = &language;
  services_.BackupStartupFiles();
  std::vector<TAutostartEntry> snapshot;
  bool missing = false;
  if (!ReadSnapshot(platform_.files, SnapshotPath(), snapshot, missing) && missing) return TakeSnapshot(error);
  return true;
}

bool GuardModel::SetStartWithWindows(bool on, IPrompts& prompts) {
  bool done = false;
  if (auto run = platform_.registry.Open(RootKey::LocalMachine, kRunKey, RegAccess::Create)) {
    done = on ? run->WriteString(kRunValueName, programPath_)
              : (run->DeleteValue(kRunValueName) || !run->HasValue(kRunValueName));
  }
  if (!done) {
    prompts.Error(FormatTemplate(messages_.At(on ? kLineGuardValueNotSet : kLineGuardValueNotDeleted), {kRunValueName}));
    return !on;
  }
  // The guard's own change is not to be reported.
  platform_.files.Delete(SnapshotPath());
  return on;
}

bool GuardModel::WriteSwitches(bool survAutostart, bool survProcesses, IPrompts& prompts) {
  auto key = platform_.registry.Open(RootKey::LocalMachine, kSettingsKey, RegAccess::Create);
  bool all = true;
  for (const auto& [name, on] : {std::pair{kSurvAutostartValue, survAutostart}, std::pair{kSurvProcessesValue, survProcesses}}) {
    if (key && key->WriteDword(name, on ? 1 : 0)) continue;
    prompts.Error(FormatTemplate(messages_.At(kLineGuardValueNotSet), {name}));
    all = false;
  }
  return all;
}

GuardStart GuardModel::RunStart(IGuardStartSteps& steps, const LanguageStrings& language) {
  try {
    steps.ShowSettings(ReadSettings());
    if (!steps.LanguageFileExists()) {
      steps.ReportMissingLanguageFile();
      return GuardStart::MustEnd;
    }
    // There, but unreadable: the box names the file.
    steps.LoadLanguage();
  } catch (const std::exception& error) {
    steps.ShowError(error.what());
    return GuardStart::MustEnd;
  }
  try {
    steps.ApplyLanguage();
    std::string error;
    if (!StartSurveillance(language, error)) steps.ShowError(error);
  } catch (const std::exception& error) {
    steps.ShowError(error.what());
  }
  platform_.ownPriority.Set(priority::Idle);
  steps.StartTimer();
  return GuardStart::Running;
}

bool GuardModel::AcceptsControlMessage(uint32_t message) {
  if (message != kMsgStopGuard && message != kMsgEntriesEdited) return true;
  std::vector<ProcessRecord> records;
  if (!services_.ReadProcesses(records)) return false;
  if (ProgramRuns(paths_.AppPath + kKv6File, records)) return true;
  return message == kMsgStopGuard && ProgramRuns(paths_.AppPath + kUpdaterFile, records);
}

void GuardModel::BeginRound(uint64_t nowMs) {
  nowMs_ = nowMs;
  slowQueries_.BeginRound(nowMs);
  for (std::string& folder : signals_.TakeForRound()) signalledFolders_.push_back(std::move(folder));
}

// Every scan records what it read (watched until the next) and takes the
// checksums of unchanged files from the cache.
void GuardModel::Scan(AutostartTable& table) {
  WatchRecorder recorder;
  RecordingPlatform recorded(platform_, recorder);
  checksums_.BeginRound(nowMs_, signalledFolders_);
  signalledFolders_.clear();
  auto finish = [&] {
    checksums_.EndRound();
    checksumReads_ = checksums_.ReadsThisRound();
    watchSet_ = recorder.Take();
  };
  try {
    ScanAutostart(recorded.Get(), paths_, table, language_, &checksums_);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

bool GuardModel::TakeSnapshot(std::string& error) {
  // kv6 asks after its own changes, which may be a WMI binding or BITS job it removed.
  slowQueries_.TakeFresh();
  AutostartTable scan;
  Scan(scan);
  // What kv6 changed is accepted as Accept takes a change in (none at the first snapshot).
  std::vector<TAutostartEntry> old;
  bool missing = false;
  const AlertEntries changed = ReadSnapshot(platform_.files, SnapshotPath(), old, missing)
                                   ? CompareWithSnapshot(scan, old)
                                   : AlertEntries{};
  KeepAccepted(services_, changed.added);
  if (!WriteSnapshot(platform_.files, SnapshotPath(), scan, CaptureSnapshotExtras(platform_, scan))) {
    error = CannotCreate(messages_, SnapshotPath());
    return false;
  }
  services_.DropAcceptedCopiesExcept(scan);
  return true;
}

void GuardModel::Tick(IGuardView& view, IPrompts& prompts) {
  view.SetTimer(false);
  try {
    while (!view.Ending() && RunRound(view, prompts)) {
    }
  } catch (const std::exception& error) {
    prompts.Error(error.what());
  }
  // Whatever happened: a guard that shows itself running keeps checking.
  view.SetTimer(true);
}

bool GuardModel::RunRound(IGuardView& view, IPrompts& prompts) {
  if (view.SurvAutostartOn()) {
    const Check autostart = AutostartCheck(view, prompts);
    if (autostart != Check::Quiet) return autostart == Check::Alerted;
  }
  if (view.Ending()) return false;
  return view.SurvProcessesOn() && ProcessCheck(view, prompts) == Check::Alerted;
}

GuardModel::Check GuardModel::AutostartCheck(IGuardView& view, IPrompts& prompts) {
  AutostartTable scan;
  Scan(scan);
  SnapshotState compared;
  bool missing = false;
  if (!ReadSnapshot(platform_.files, SnapshotPath(), compared.entries, missing)) {
    if (!missing) {
      prompts.Error(CannotOpen(messages_, SnapshotPath()));
      return Check::Failed;
    }
    if (!WriteSnapshot(platform_.files, SnapshotPath(), scan, CaptureSnapshotExtras(platform_, scan))) {
      prompts.Error(CannotCreate(messages_, SnapshotPath()));
      return Check::Failed;
    }
    services_.DropAcceptedCopiesExcept(scan);
    return Check::Quiet;
  }
  AlertEntries alert = CompareWithSnapshot(scan, compared.entries);
  if (alert.Empty()) return Check::Quiet;
  // Read for an alert only: a quiet round reads nothing more. The scan's are
  // read now, so Accept stores the extras of the scan it stores.
  compared.extras = ReadSnapshotExtras(platform_.files, SnapshotPath(), compared.entries);
  SnapshotExtras extras = CaptureSnapshotExtras(platform_, scan);
  AseAlertModel model(std::move(alert), std::move(compared), SnapshotState{std::move(scan), std::move(extras)});
  view.ShowAutostartAlert(model);
  // Undo changes WMI bindings and BITS jobs around the listings' cache: the
  // next round lists them again, so what it removed is not reported as new.
  slowQueries_.TakeFresh();
  return Check::Alerted;
}

GuardModel::Check GuardModel::ProcessCheck(IGuardView& view, IPrompts& prompts) {
  const std::string path = WatchedPath();
  if (platform_.files.FileExists(path)) {
    std::string text;
    if (!platform_.files.ReadWhole(path, text)) {
      prompts.Error(CannotOpen(messages_, path));
      return Check::Failed;
    }
    watched_ = ParseSurvList(text);
  }
  if (watched_.empty()) return Check::Quiet;
  std::vector<ProcessRecord> records;
  if (!services_.ReadProcesses(records) || records.empty()) return Check::Quiet;
  ProcessTable table;
  FillProcessTable(std::move(records), table);
  std::vector<std::string> missing = MissingPrograms(watched_, RowNames(table));
  if (missing.empty()) return Check::Quiet;
  ProcAlertModel model(std::move(missing));
  view.ShowProcessAlert(model);
  return Check::Alerted;
}

}  // namespace kv::ui
