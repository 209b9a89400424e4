// The process page of kv6 without the window: the process list with its
// refresh rules and publisher column, ending ticked processes, and the list of
// watched programs (procsurv.dat). main/process_page.cpp draws what this says.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/language_lines.h"
#include "core/process_table.h"
#include "core/procsurv.h"
#include "core/signature_cache.h"
#include "core/signatures.h"
#include "core/ui/publisher_column.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

class IPrompts;

inline constexpr uint32_t kKillPauseMs = 1000;

// One item of the process list: the row as it was when the list was filled.
// Ending a process and the information dialog use this copy, never the table,
// which the guard check rebuilds meanwhile.
struct ProcessItem {
  std::string caption;  // the row's name
  ProcessRow row;
};

class IProcessPageView {
 public:
  virtual ~IProcessPageView() = default;
  // Refills the process list and its icons in one update, `selected` the
  // selected row afterwards (none: no row is).
  virtual void ShowProcesses(const std::vector<ProcessItem>& items, std::optional<size_t> selected) = 0;
  // The selected row of the process list; -1 when none is.
  virtual int SelectedProcess() const = 0;
  // The publisher column, one text per listed process, in list order.
  virtual void ShowPublishers(const std::vector<std::string>& texts) = 0;
  // Verifies these program files (list order; an empty name is skipped) off
  // the window's thread with VerifyProgramFiles, ending an earlier run first,
  // and hands the verdicts to ProcessPageModel::AcceptPublishers with `table`.
  virtual void VerifyInBackground(uint64_t table, std::vector<std::string> files) = 0;
  virtual void SetProcBoxCaption(const std::string& text) = 0;
  // Refills the watched programs with these ticks, in one update.
  virtual void ShowSurvEntries(const std::vector<std::string>& entries, const std::vector<bool>& ticks) = 0;
  virtual void SetSurvBoxCaption(const std::string& text) = 0;
  // The status line, drawn at once (pending window messages are handled).
  virtual void Status(const std::string& text) = 0;
  // Blocks the user-interface thread.
  virtual void Pause(uint32_t milliseconds) = 0;
  // The file dialog's answer, as it gives it: one full path, or the folder
  // followed by each chosen name (ChosenPaths); false when cancelled.
  virtual bool ChooseFiles(std::vector<std::string>& answer) = 0;
  // The system's message for the last failure (after a failed read or write).
  virtual std::string LastErrorText() = 0;
};

class ProcessPageModel {
 public:
  ProcessPageModel(IProcesses& processes, IOwnPriority& priority, IFileSystem& files, IPrompts& prompts,
                   const LanguageStrings& language, IProcessPageView& view, const std::string& appPath,
                   TextCompare compare);

  // The tab switched to the page (force false) or the refresh button was
  // pressed (force true). Without force a filled list stays as it is. A
  // refill keeps the selected process selected while it runs (SameProcess).
  void Refresh(bool force);

  // Ends the ticked processes (ticks in list order) after the confirmation.
  void KillTicked(const std::vector<bool>& ticked);

  // The listed item for the information dialog; nothing when none is selected.
  std::optional<ProcessItem> Item(int index) const;

  // The worker's verdicts for the list numbered `table`; false (and nothing
  // shown) when the list was refilled since, or they do not fit it.
  bool AcceptPublishers(uint64_t table, std::vector<EntryVerdict> verdicts);
  // The row gets the mark that stands out (signed, but changed after signing).
  bool PublisherStandsOut(size_t index) const { return publishers_.StandsOut(index); }

  // Watched programs. survTicks are the list's current ticks, in list order;
  // entries that stay keep their ticks.
  void DropProcess(int selectedProcess, const std::vector<bool>& survTicks);
  void AddFiles(const std::vector<bool>& survTicks);
  void RemoveTicked(const std::vector<bool>& survTicks);

  const std::vector<ProcessItem>& Items() const { return items_; }
  const std::vector<std::string>& SurvEntries() const { return survEntries_; }
  const ProcessTable& Table() const { return table_; }

 private:
  void LoadSurvList();
  void ShowPublishers();
  // The watched programs after a change of procsurv.dat; the entries that
  // stay keep their ticks (ShowSurvChange).
  void ShowWatchedProgramsAfterChange(SurvListFile::Outcome outcome, std::vector<std::string> entries,
                                      const std::vector<bool>& oldTicks);
  void SetSurvCaption();

  IProcesses& processes_;
  IOwnPriority& priority_;
  IPrompts& prompts_;
  const LanguageStrings& language_;
  IProcessPageView& view_;
  TextCompare compare_;
  SurvListFile survFile_;
  ProcessTable table_;
  std::vector<ProcessItem> items_;
  std::vector<std::string> signedFiles_;  // per item: the file its publisher names, or empty
  PublisherColumn publishers_;
  std::vector<std::string> survEntries_;
};

// The file whose signature a row shows: the row's path. Empty for a row named
// only by its bare file name (its path could not be read): that row stays blank.
std::string SignedFileOf(const ProcessRow& row);
// The worker's part: each file verified through the cache, in order; an empty
// name is left unchecked. Touches no window. Stops early (with fewer verdicts)
// when `stop` turns true, so a closing window never waits for the whole list.
std::vector<EntryVerdict> VerifyProgramFiles(const std::vector<std::string>& programFiles, ISignatures& signatures,
                                             IFileSystem& files, SignatureCache& cache,
                                             const std::atomic<bool>& stop);

// The message after ending processes: the heading, then each failure in
// double quotes, separated by carriage returns.
std::string KillFailureMessage(const std::string& heading, const std::vector<std::string>& failures);
// The paths of a file dialog's answer, in its order: a single part is the one
// chosen path; several are the folder and then the names chosen in it.
std::vector<std::string> ChosenPaths(const std::vector<std::string>& answer);
// "<caption> [PID:000001A4]"
std::string KillFailureLine(const std::string& caption, uint32_t pid);

}  // namespace kv::ui
