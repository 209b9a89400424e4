// What kvguard does, without its windows: settings, the control messages from
// kv6, the snapshot, and the timer's round of both checks with their alerts.
// guard/ turns these into calls on real windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/entry.h"
#include "core/guard_protocol.h"
#include "core/language_lines.h"
#include "core/platform.h"
#include "core/procsurv.h"
#include "core/scanner.h"
#include "core/slow_queries.h"
#include "core/surveillance.h"
#include "core/checksum_cache.h"
#include "core/ui/guard_signals.h"
#include "core/watch_set.h"

namespace kv {
class LanguageStrings;
}  // namespace kv

namespace kv::ui {

class IPrompts;

// Settings under HKEY_LOCAL_MACHINE.
inline constexpr char kRunKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kRunValueName[] = "Kelvane 6 Guard";
inline constexpr char kSettingsKey[] = "\\Software\\Kelvane\\6";
inline constexpr char kSurvAutostartValue[] = "Surveillance Autostart";
inline constexpr char kSurvProcessesValue[] = "Surveillance Processes";

inline constexpr uint32_t kSurvTimerMs = 5000;

// What the guard needs beyond the platform's interfaces.
class IGuardServices {
 public:
  virtual ~IGuardServices() = default;
  // The running processes (IProcesses::Snapshot); false when there is no snapshot.
  virtual bool ReadProcesses(std::vector<ProcessRecord>& records) = 0;
  // The entry operations: a silent delete, and writing a vanished entry back
  // (a registry value with its exact form when known), which is tried only
  // where CanRestoreEntry says the old form comes back whole.
  virtual bool DeleteEntrySilent(const TAutostartEntry& entry) = 0;
  virtual bool CanRestoreEntry(const TAutostartEntry& entry, const ExactValue* exact) = 0;
  virtual bool RestoreEntry(const TAutostartEntry& entry, const ExactValue* exact) = 0;
  // Removes one program of a task (the task's path in KeyPath, its number in
  // ValueName, its command in Value) and keeps the task; false when the Task
  // Scheduler refuses or the task no longer runs that program there.
  virtual bool RemoveTaskProgram(const TAutostartEntry& program) = 0;
  virtual void BackupStartupFiles() = 0;
  // The copy in backup\accepted\ of a file entry's form that the snapshot
  // takes in, and, once a snapshot is written, dropping the copies of forms it
  // does not hold (KeepAcceptedCopy, DropAcceptedCopiesExcept in core/entry_ops.h).
  virtual void KeepAcceptedCopy(const TAutostartEntry& entry) = 0;
  virtual void DropAcceptedCopiesExcept(const std::vector<TAutostartEntry>& snapshot) = 0;
};

// A snapshot as read or as it is to be written: its records and its extras
// (none when the extras file was missing or not this snapshot's).
struct SnapshotState {
  std::vector<TAutostartEntry> entries;
  std::optional<SnapshotExtras> extras;
};

// The autostart alert: two lists, Accept and Undo.
class AseAlertModel {
 public:
  // compared: the snapshot the scan was compared with; scan: the scan with the extras read right after it.
  AseAlertModel(AlertEntries alert, SnapshotState compared, SnapshotState scan)
      : alert_(std::move(alert)), compared_(std::move(compared)), scan_(std::move(scan)) {}

  // Tab 0 when there are new entries, else tab 1.
  int InitialTab() const { return alert_.added.empty() ? 1 : 0; }
  const std::vector<TAutostartEntry>& List(int tab) const { return tab == 0 ? alert_.added : alert_.vanished; }
  struct Row {
    std::string caption;
    std::string detail;
  };
  std::vector<Row> Rows(int tab) const;
  bool MayClose() const { return mayClose_; }
  // Verifies the program of each new or changed entry (through the cache
  // file at cachePath), so its row names the signature. Hides nothing.
  void VerifyAdded(const Platform& platform, const LanguageStrings& language, const std::string& cachePath);

  // Stores the scan this alert was built from as the snapshot: a change made
  // while the alert was open is reported next. Each new or changed file
  // entry's form is copied into backup\accepted\ first, so Undo can bring back
  // what was accepted; once the snapshot is written, the copies of the forms
  // it does not hold go. False, with the reason, when the snapshot cannot
  // be written (the alert then stays open). A copy that cannot be made is not
  // an error: Undo then leaves that file with line 76.
  bool Accept(IGuardServices& services, IFileSystem& files, const LanguageStrings& language,
              const std::string& snapshotPath, std::string& error);

  // Deletes the new forms that can be undone and restores the vanished ones.
  // The snapshot stays the one the alert was compared with, so anything
  // changed while the alert was open is reported next.
  // A new form is left in place when an entry at the same place vanished that
  // cannot be written back whole (a start-up file without its very backup
  // copy, a value whose record text is cut or lossy and whose exact form is
  // not known): deleting it would lose the old one too.
  // A task the snapshot holds is never deleted, whatever kind it had and has
  // (listed, hidden in the task cache, only a task file: it is known by its
  // path): programs added to a listed task are removed one by one where the
  // Task Scheduler allows it; a task whose programs changed or went, whose
  // programs the snapshot could not read, that turned hidden or visible, or
  // a hidden one that gained a program, is left. Only a task registered after
  // the snapshot (which the scheduler's listing then shows) is deleted.
  // Anything left shows line 76. Returns whether everything was undone.
  bool Undo(IGuardServices& services, const LanguageStrings& language, IPrompts& prompts);

 private:
  bool UndoTask(IGuardServices& services, const std::string& path);

  AlertEntries alert_;
  std::vector<std::string> addedSignatures_;  // per new entry, once verified
  SnapshotState compared_;
  SnapshotState scan_;
  bool mayClose_ = false;
};

// The process alert: missing programs that the user may stop watching.
class ProcAlertModel {
 public:
  explicit ProcAlertModel(std::vector<std::string> missing) : missing_(std::move(missing)) {}
  const std::vector<std::string>& Lines() const { return missing_; }

  // The close button. With removeTicked, the ticked lines leave procsurv.dat
  // by the one removal rule of SurvListFile::Remove. True when the window may
  // close; false when the file is missing or could not be read or written
  // (error shown, nothing removed).
  bool Close(bool removeTicked, const std::vector<bool>& ticked, SurvListFile& watched, const LanguageStrings& language,
             IPrompts& prompts);

 private:
  std::vector<std::string> missing_;
};

// What the timer's round asks of the windows.
class IGuardView {
 public:
  virtual ~IGuardView() = default;
  virtual bool SurvAutostartOn() = 0;
  virtual bool SurvProcessesOn() = 0;
  virtual void SetTimer(bool on) = 0;
  // Shown modally; return when the window has closed.
  virtual void ShowAutostartAlert(AseAlertModel& alert) = 0;
  virtual void ShowProcessAlert(ProcAlertModel& alert) = 0;
  // True once the guard is ending: no further round starts.
  virtual bool Ending() = 0;
};

struct GuardSettings {
  bool startWithWindows = false;
  bool survAutostart = false;
  bool survProcesses = false;
};

// The start of the guard's window, step by step; the window implements each step.
class IGuardStartSteps {
 public:
  virtual ~IGuardStartSteps() = default;
  virtual void ShowSettings(const GuardSettings& settings) = 0;
  virtual bool LanguageFileExists() = 0;
  virtual void ReportMissingLanguageFile() = 0;  // the box; the program then ends
  virtual void LoadLanguage() = 0;               // throws when the file cannot be read
  virtual void ApplyLanguage() = 0;
  virtual void StartTimer() = 0;
  // The application's error box.
  virtual void ShowError(const std::string& text) = 0;
};

enum class GuardStart {
  Running,  // the timer runs; errors of the surveillance's start were shown
  MustEnd,  // no language: shown, the program ends
};

// The process alert's texts, lines 159 to 164.
struct ProcAlertTexts {
  std::string title, explanation, removeBox, removeHint, close, closeHint;
};
ProcAlertTexts ProcAlertTextsOf(const LanguageStrings& language);

class GuardModel {
 public:
  // programPath: the guard's own program file. The messages are lines of
  // `language` (kv6.lng), which outlives the model and may be loaded later,
  // before the first message.
  GuardModel(const Platform& platform, IGuardServices& services, const LanguageStrings& language,
             std::string programPath);

  const std::string& AppPath() const { return paths_.AppPath; }
  const std::string& ProgramPath() const { return programPath_; }
  std::string SnapshotPath() const { return paths_.AppPath + kSnapshotFileName; }
  std::string WatchedPath() const { return paths_.AppPath + kSurvFileName; }
  // procsurv.dat with the system's comparison of texts without case.
  SurvListFile WatchedFile(TextCompare compare) const {
    return SurvListFile(platform_.files, WatchedPath(), std::move(compare));
  }

  // Start: the Run value (ticked only when it names this program exactly),
  // the two switches (a missing or unreadable value is off). Creates the
  // settings key. Changes nothing else: the snapshot survives the start.
  GuardSettings ReadSettings();

  // After the language is loaded: backup copies, and a first snapshot when
  // there is none. False, with the reason, when that snapshot cannot be written.
  bool StartSurveillance(const LanguageStrings& language, std::string& error);

  // The window's start in order: settings, language (missing or unreadable:
  // shown, the program ends), texts and the surveillance's start (an error is
  // shown, the guard still runs), idle priority, timer. Every error is caught
  // here and shown once through steps.ShowError.
  GuardStart RunStart(IGuardStartSteps& steps, const LanguageStrings& language);

  // The start-with-Windows box was clicked to `on`. Writes or deletes the Run
  // value; when that worked, deletes the snapshot so the guard's own change is
  // not reported. Returns the box's state afterwards: on failure the old
  // state, after an error message.
  bool SetStartWithWindows(bool on, IPrompts& prompts);

  // Writes both switches. Each value that cannot be written shows its own
  // error, naming that value; false when one failed.
  bool WriteSwitches(bool survAutostart, bool survProcesses, IPrompts& prompts);

  // 3024 and 3027 come only from our own programs: they are acted on while
  // kv6.exe from this folder runs, and 3024 also while update.exe does.
  bool AcceptsControlMessage(uint32_t message);

  // 3027: a new scan becomes the snapshot, with the accepted copies of its
  // new file forms as Accept keeps them. False, with the reason, when it
  // cannot be written.
  bool TakeSnapshot(std::string& error);

  // The timer's handler: timer off, the checks, again at once after every
  // alert until a round shows none, timer on again whatever happened. A data
  // file that cannot be read or written, or an error thrown in the round (a
  // language line the file lacks), ends the round and is shown through
  // prompts: the guard's round catches in this one place.
  void Tick(IGuardView& view, IPrompts& prompts);

  // One round of both checks; true when an alert was shown. A failure is
  // shown through prompts and ends the round (false).
  bool RunRound(IGuardView& view, IPrompts& prompts);

  const std::vector<std::string>& WatchedFiles() const { return watched_; }

  // Change notifications. A watch fired (`folder` empty for a registry key):
  // true when the settle wait (kSignalSettleMs) is to start.
  bool OnChangeSignal(std::string_view folder) { return signals_.Signal(folder); }
  bool SignalWaiting() const { return signals_.Waiting(); }
  // Before a round: the time (ms of a steady clock); the signalled folders
  // join the next scan, whose checksums of files there are taken again.
  void BeginRound(uint64_t nowMs);
  // What the last scan read, to be watched until the next one.
  const WatchSet& WatchedPlaces() const { return watchSet_; }
  // Files the last scan read for their checksum (the rest came from the cache).
  size_t ChecksumReads() const { return checksumReads_; }

 private:
  // A failed check has shown its error; it ends the round.
  enum class Check { Quiet, Alerted, Failed };
  Check AutostartCheck(IGuardView& view, IPrompts& prompts);
  Check ProcessCheck(IGuardView& view, IPrompts& prompts);
  void Scan(AutostartTable& table);

  // Declared before platform_, which uses its listings.
  SlowQueries slowQueries_;
  Platform platform_;
  IGuardServices& services_;
  std::string programPath_;
  AutostartPaths paths_;
  const LanguageStrings& messages_;
  // The scan's texts, from the surveillance's start on.
  const LanguageStrings* language_ = nullptr;
  std::vector<std::string> watched_;
  RoundSignals signals_;
  std::vector<std::string> signalledFolders_;
  uint64_t nowMs_ = 0;
  ChecksumCache checksums_;
  size_t checksumReads_ = 0;
  WatchSet watchSet_;
};

}  // namespace kv::ui
