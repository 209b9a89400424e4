/*
 * Runs the process page: it lists processes, ends ticked ones and edits the watched-programs file,
 * showing results through the view and prompts. Refresh rebuilds items_ and signedFiles_ in step
 * and hands the view a table number with the files to verify; AcceptPublishers takes verdicts back
 * under such a number. Additions and removals go through survFile_, then
 * ShowWatchedProgramsAfterChange carries the ticks over. Indexes and tick lists passed in refer to
 * the lists held here.
 */
#include "core/ui/process_page_model.h"

#include "core/language.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/ui/prompts.h"
#include "core/ui/signature_view.h"

namespace kv::ui {

namespace {

std::string CountCaption(const LanguageStrings& language, size_t line, size_t count) {
  return FormatTemplate(language.At(line), {std::to_string(count)});
}

// Restores the priority class however the loop is left.
class PriorityScope {
 public:
  // old_ is read while the members are initialised, so it holds the class from before the Set in
  // the body.
  PriorityScope(IOwnPriority& priority, uint32_t raised) : priority_(priority), old_(priority.Get()) {
    priority_.Set(raised);
  }
  ~PriorityScope() {
    if (old_ != 0) priority_.Set(old_);
  }
  PriorityScope(const PriorityScope&) = delete;
  PriorityScope& operator=(const PriorityScope&) = delete;

 private:
  IOwnPriority& priority_;
  uint32_t old_;
};

}  // namespace

// One element or none is returned as it is. With more, the first is the folder and the rest are
// names in it: "C:\Tools", "a.exe", "b.exe" give "C:\Tools\a.exe" and "C:\Tools\b.exe".
std::vector<std::string> ChosenPaths(const std::vector<std::string>& answer) {
  if (answer.size() <= 1) return answer;
  const std::string folder = WithTrailingBackslash(answer.front());
  std::vector<std::string> paths;
  paths.reserve(answer.size() - 1);
  for (size_t i = 1; i < answer.size(); ++i) paths.push_back(folder + answer[i]);
  return paths;
}

std::string KillFailureLine(const std::string& caption, uint32_t pid) {
  return caption + " [PID:" + Hex8(pid) + "]";
}

std::string KillFailureMessage(const std::string& heading, const std::vector<std::string>& failures) {
  std::string text = heading + "\r";
  for (size_t i = 0; i < failures.size(); ++i) {
    if (i > 0) text += "\r";
    text += "\"" + failures[i] + "\"";
  }
  return text;
}

// A name without a folder does not say which file it is, so it gives an empty string, which stands
// for no file to check.
std::string SignedFileOf(const ProcessRow& row) {
  return FolderOf(row.szExeFile).empty() ? std::string() : row.szExeFile;
}

std::vector<EntryVerdict> VerifyProgramFiles(const std::vector<std::string>& programFiles, ISignatures& signatures,
                                             IFileSystem& files, SignatureCache& cache,
                                             const std::atomic<bool>& stop) {
  std::vector<EntryVerdict> verdicts;
  verdicts.reserve(programFiles.size());
  for (const std::string& file : programFiles) {
    // Stopping gives a shorter list; the verdicts made so far still match the files by index.
    if (stop.load()) break;
    EntryVerdict verdict;
    verdict.program.file = file;
    // An empty name still gets a blank verdict, or the later ones would slip to the wrong row.
    if (!file.empty()) verdict.info = cache.Check(signatures, files, file);
    verdicts.push_back(std::move(verdict));
  }
  return verdicts;
}

// Members are initialised in the order the class declares them; compare_ has to be copied before
// survFile_ takes compare by move.
ProcessPageModel::ProcessPageModel(IProcesses& processes, IOwnPriority& priority, IFileSystem& files,
                                   IPrompts& prompts, const LanguageStrings& language, IProcessPageView& view,
                                   const std::string& appPath, TextCompare compare)
    : processes_(processes),
      priority_(priority),
      prompts_(prompts),
      language_(language),
      view_(view),
      compare_(compare),
      survFile_(files, appPath + kSurvFileName, std::move(compare)) {}

void ProcessPageModel::Refresh(bool force) {
  if (!force && !table_.Empty() && !items_.empty()) return;
  // A copy, since items_ is replaced below. The selection is then found again by process, not by
  // row number.
  const std::optional<ProcessItem> before = Item(view_.SelectedProcess());
  ReadProcesses(processes_, table_);
  std::vector<ProcessItem> items;
  items.reserve(table_.Rows.size());
  for (const ProcessRow& row : table_.Rows) items.push_back(ProcessItem{row.szExeFile, row});
  items_ = std::move(items);
  signedFiles_.clear();
  for (const ProcessItem& item : items_) signedFiles_.push_back(SignedFileOf(item.row));
  // Reset must come before VerifyInBackground, which needs the new number.
  const uint64_t table = publishers_.Reset(items_.size());
  std::optional<size_t> selected;
  for (size_t i = 0; before && i < items_.size() && !selected; ++i) {
    if (SameProcess(items_[i].row, before->row)) selected = i;
  }
  view_.ShowProcesses(items_, selected);
  ShowPublishers();
  view_.VerifyInBackground(table, signedFiles_);
  view_.SetProcBoxCaption(CountCaption(language_, kLineProcBoxCaption, items_.size()));
  LoadSurvList();
}

void ProcessPageModel::ShowPublishers() {
  std::vector<std::string> texts;
  texts.reserve(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    texts.push_back(signedFiles_[i].empty() ? std::string() : publishers_.Text(language_, i));
  }
  view_.ShowPublishers(texts);
}

// When publishers_ refuses the verdicts for this table number, the view is left alone and the
// result is false.
bool ProcessPageModel::AcceptPublishers(uint64_t table, std::vector<EntryVerdict> verdicts) {
  if (!publishers_.Accept(table, std::move(verdicts))) return false;
  ShowPublishers();
  return true;
}

void ProcessPageModel::LoadSurvList() {
  std::vector<std::string> entries;
  const bool read = survFile_.Load(entries);
  survEntries_ = std::move(entries);  // empty after a failed read, as for a missing file
  view_.ShowSurvEntries(survEntries_, std::vector<bool>(survEntries_.size(), false));
  SetSurvCaption();
  if (!read) prompts_.Error(view_.LastErrorText());
}

void ProcessPageModel::SetSurvCaption() {
  view_.SetSurvBoxCaption(CountCaption(language_, kLineSurvBoxCaption, survEntries_.size()));
}

void ProcessPageModel::KillTicked(const std::vector<bool>& ticked) {
  if (items_.empty()) return;
  // Every line is read before anything is ended: a short language file stops here.
  const std::string& question = language_.At(kLineKillConfirm);
  const std::string& status = language_.At(kLineKillStatus);
  const std::string& heading = language_.At(kLineKillFailedHeading);
  if (!prompts_.Confirm(question)) return;
  view_.Status(status);

  // Copies: the refresh below replaces the items.
  const std::vector<ProcessItem> listed = items_;
  std::vector<std::string> failures;
  {
    // The block ends the raised priority before the pause, the refresh and the message box.
    PriorityScope realtime(priority_, priority::Realtime);
    for (size_t i = 0; i < listed.size() && i < ticked.size(); ++i) {
      if (!ticked[i]) continue;
      const ProcessRow& row = listed[i].row;
      // The creation time goes along because Windows can give the id of an ended process to a new
      // one.
      if (!KillProcess(processes_, row.th32ProcessID, row.creationTime)) {
        failures.push_back(KillFailureLine(listed[i].caption, row.th32ProcessID));
      }
    }
  }
  view_.Pause(kKillPauseMs);
  Refresh(true);
  if (!failures.empty()) prompts_.Inform(KillFailureMessage(heading, failures));
  view_.Status("");
}

std::optional<ProcessItem> ProcessPageModel::Item(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return std::nullopt;
  return items_[static_cast<size_t>(index)];
}

// Ticks belong to programs, not rows: a new entry is ticked when compare_ finds it equal to a
// ticked old one. If A and C were ticked and B is added, A and C stay ticked and B is not. The
// loops need the old survEntries_, so it is replaced only after them.
void ProcessPageModel::ShowWatchedProgramsAfterChange(SurvListFile::Outcome outcome,
                                                      std::vector<std::string> entries,
                                                      const std::vector<bool>& oldTicks) {
  // After a failed read entries is not used, and the list shown keeps its ticks.
  if (outcome == SurvListFile::Outcome::ReadFailed) {
    SetSurvCaption();
    prompts_.Error(view_.LastErrorText());
    return;
  }
  std::vector<bool> ticks(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    for (size_t k = 0; k < survEntries_.size() && k < oldTicks.size(); ++k) {
      if (oldTicks[k] && compare_(survEntries_[k], entries[i]) == 0) ticks[i] = true;
    }
  }
  // Taken before the view calls below, which could change the system's last error.
  const std::string error = outcome == SurvListFile::Outcome::WriteFailed ? view_.LastErrorText() : std::string();
  survEntries_ = std::move(entries);
  view_.ShowSurvEntries(survEntries_, ticks);
  SetSurvCaption();
  if (outcome == SurvListFile::Outcome::WriteFailed) prompts_.Error(error);
}

void ProcessPageModel::DropProcess(int selectedProcess, const std::vector<bool>& survTicks) {
  const auto item = Item(selectedProcess);
  // An index outside the list, such as -1, ends the call before the file is touched.
  if (!item) return;
  std::vector<std::string> entries;
  const auto outcome = survFile_.Add({AsciiUpper(item->caption)}, entries);
  ShowWatchedProgramsAfterChange(outcome, std::move(entries), survTicks);
}

void ProcessPageModel::AddFiles(const std::vector<bool>& survTicks) {
  std::vector<std::string> answer;
  // A false from ChooseFiles counts as an empty answer: only the caption is set again.
  const std::vector<std::string> paths = view_.ChooseFiles(answer) ? ChosenPaths(answer) : std::vector<std::string>();
  if (paths.empty()) {
    SetSurvCaption();
    return;
  }
  std::vector<std::string> entries;
  const auto outcome = survFile_.Add(paths, entries);
  ShowWatchedProgramsAfterChange(outcome, std::move(entries), survTicks);
}

void ProcessPageModel::RemoveTicked(const std::vector<bool>& survTicks) {
  std::vector<std::string> ticked;
  for (size_t i = 0; i < survEntries_.size() && i < survTicks.size(); ++i) {
    if (survTicks[i]) ticked.push_back(survEntries_[i]);
  }
  // With nothing ticked, Remove is not called and the file stays as it is.
  if (ticked.empty()) {
    SetSurvCaption();
    return;
  }
  std::vector<std::string> entries;
  const auto outcome = survFile_.Remove(ticked, entries);
  ShowWatchedProgramsAfterChange(outcome, std::move(entries), survTicks);
}

}  // namespace kv::ui
