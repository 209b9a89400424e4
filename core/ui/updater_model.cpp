/*
 * Runs an update in two phases: the new files are fetched and checked beside their destinations,
 * and the run replaces installed files only in the one swap made by Install. RunSteps passes a
 * single RunState through the steps, and a step that returns an outcome ends the run. Checked
 * files stay held in pending_ and pendingSelf_ while temporaries_ lists paths to delete, so End
 * and Fail can drop a partial download. Create must succeed before Run, because it sets the
 * appPath_ and language_ that the steps use.
 */
#include "core/ui/updater_model.h"

#include <limits>

#include "core/crypto.h"
#include "core/file_swap.h"
#include "core/paths.h"
#include "core/guard_protocol.h"
#include "core/trusted_keys.h"
#include "core/update_check.h"

namespace kv::ui {

using namespace updater_lines;

namespace {

// The address of a file published beside the file list.
std::string BesideUrl(const std::string& listUrl, const char* name) {
  // Keeps the slash and swaps what follows it: "a/b/list.txt" with the name "x" gives "a/b/x". An
  // address without a slash gives the name alone.
  const size_t slash = listUrl.rfind('/');
  return (slash == std::string::npos ? std::string() : listUrl.substr(0, slash + 1)) + name;
}

// An unknown total (0) shows as 0 percent, and more bytes than announced are capped at 100.
int Percent(uint64_t received, uint64_t total) {
  if (total == 0) return 0;
  if (received >= total) return 100;
  // Multiplying first is exact, 50 of 200 giving 5000 / 200 = 25, and cannot overflow here because
  // received is below total. Larger totals are divided by 100 first instead.
  if (total <= std::numeric_limits<uint64_t>::max() / 100) return static_cast<int>(received * 100 / total);
  return static_cast<int>(received / (total / 100));
}

}  // namespace

bool UpdaterModel::RecoverSwap() {
  // Create has not run yet, so appPath_ is still empty and the folder is taken from the program's
  // own path.
  const std::string folder(FolderOf(deps_.platform.system.ModuleFileName()));
  FileSwap swap(deps_.platform.files, deps_.moves, folder + kSwapJournalName);
  std::string detail;
  const FileSwap::Recovery recovery = swap.Recover(detail);
  switch (recovery) {
    case FileSwap::Recovery::None:
      return true;
    case FileSwap::Recovery::Finished:
    case FileSwap::Recovery::Undone: {
      // In the words of update.lng as the recovery left it; an update.lng
      // that cannot be read leaves the note out.
      const std::string note = ReadLanguage(folder) ? Text(recovery == FileSwap::Recovery::Finished
                                                               ? kSwapFinished
                                                               : kSwapUndone)
                                                    : std::string();
      if (!note.empty()) deps_.prompts.Inform(note);
      return true;
    }
    case FileSwap::Recovery::Failed:
      break;
  }
  // RestartGuardIfAsked looks for update.ini and the guard under appPath_, so it has to be set
  // before that call.
  appPath_ = folder;
  RestartGuardIfAsked();
  deps_.prompts.Error(detail);
  return false;
}

bool UpdaterModel::ReadLanguage(const std::string& folder) {
  IFileSystem& files = deps_.platform.files;
  std::string text;
  if (!files.FileExists(folder + "update.lng") || !files.ReadWhole(folder + "update.lng", text)) return false;
  language_ = LanguageStrings::FromText(text);
  return true;
}

std::string UpdaterModel::Text(size_t line, std::initializer_list<std::string_view> args) const {
  // An index past the end of the language file gives an empty text, so callers need not check the
  // count themselves.
  return language_.Count() > line ? FormatTemplate(language_.At(line), args) : std::string();
}

bool UpdaterModel::HasOrder() {
  return deps_.platform.files.FileExists(std::string(FolderOf(deps_.platform.system.ModuleFileName())) + kUpdateIni);
}

bool UpdaterModel::Create() {
  IFileSystem& files = deps_.platform.files;
  const std::string program = deps_.platform.system.ModuleFileName();
  appPath_ = FolderOf(program);
  // Both refusals below start the guard again before returning, since no run follows that would do
  // it.
  if (!ReadLanguage(appPath_)) {
    RestartGuardIfAsked();
    deps_.prompts.Error(kUpdaterLanguageMissing);
    return false;
  }
  if (!deps_.prompts.Confirm(language_.At(kStartQuestion))) {
    RestartGuardIfAsked();
    return false;
  }
  // The copy of this program that the last update moved aside while it ran
  // (an older copy: the program itself is there).
  if (files.FileExists(program + kOldSuffix)) files.Delete(program + kOldSuffix);
  return true;
}

UpdaterModel::Outcome UpdaterModel::Run(IUpdaterView& view) {
  const Outcome outcome = RunSteps(view);
  // End and Fail have already asked for this by the time they return; guardRestarted_ keeps the
  // second call from opening the guard twice.
  if (outcome != Outcome::Completed) RestartGuardIfAsked();
  return outcome;
}

UpdaterModel::Outcome UpdaterModel::RunSteps(IUpdaterView& view) {
  RunState run;
  // The order is checked before the view or the network is touched, so an incomplete update.ini
  // ends the run with nothing fetched.
  if (auto stop = ReadOrder(run, view)) return *stop;
  view.SetFullLabel(language_.At(kFullStatus));
  view.SetFileLabel(language_.At(kFileLabel));
  view.SetStatus(0, language_.At(kFileLabel));
  view.PumpMessages();
  if (auto stop = FetchDescription(run, view)) return *stop;
  if (auto stop = FetchFileList(run, view)) return *stop;
  if (auto stop = FetchFiles(run, view)) return *stop;
  if (auto stop = KeepDescription(run, view)) return *stop;
  return Install(run, view);
}

HttpProgress UpdaterModel::ProgressOf(IUpdaterView& view) {
  // The callback keeps references to the view and this model, so it must not outlive either.
  // Pumping messages in it lets the window react while a transfer is under way.
  return [&view, this](uint64_t received, uint64_t total) {
    view.SetStatus(1, FormatTemplate(language_.At(kBytes), {std::to_string(received), std::to_string(total)}));
    view.SetSingleProgress(Percent(received, total));
    view.PumpMessages();
  };
}

std::optional<UpdaterModel::Outcome> UpdaterModel::ReadOrder(RunState& run, IUpdaterView& view) {
  const std::string ini = appPath_ + kUpdateIni;
  const auto key = [&](const char* name) {
    std::string value;
    // A key that cannot be read counts as empty, so a missing address and a blank one meet the
    // same checks below.
    if (!deps_.platform.profiles.ReadString(ini, kUpdateSection, name, value)) value.clear();
    return value;
  };
  run.listUrl = key(kKeyFileList);
  const std::string targetAppPath = key(kKeyAppPath);
  run.baseUrl = key(kKeyBaseUrl);
  run.restart = key(kKeyRestart);
  // A missing entry goes through End, which closes the program, whereas a wrong folder or program
  // below goes through Fail, which leaves the window open.
  if (run.listUrl.empty()) return End(kNoFileListUrl);
  if (targetAppPath.empty()) return End(kNoAppPath);
  if (run.baseUrl.empty()) return End(kNoBaseUrl);
  // update.ini is not signed: it may only name this program's own folder and kv6 in it.
  run.kv6 = appPath_ + kKv6File;
  // Both sides are compared as keys, so a difference in case does not matter, and the added
  // backslash lets a folder written without one match appPath_.
  if (Key(WithTrailingBackslash(targetAppPath)) != Key(appPath_))
    return Fail(Text(kOtherFolder, {targetAppPath, appPath_}), view);
  // RestartApplication may be empty: the update then goes ahead, and Install starts nothing
  // afterwards.
  if (!run.restart.empty() && Key(run.restart) != Key(run.kv6))
    return Fail(Text(kOtherProgram, {run.restart, run.kv6}), view);
  return std::nullopt;
}

std::optional<UpdaterModel::Outcome> UpdaterModel::FetchDescription(RunState& run, IUpdaterView& view) {
  // Nothing can be verified without a key: refused before anything is fetched.
  if (deps_.trustedKeys.empty()) return Fail(kNoUpdateKeyMessage, view);
  // The signed description first: nothing else is trusted without it.
  const std::string manifestFile = appPath_ + kFetchedManifestName;
  const std::string signatureFile = appPath_ + kFetchedSignatureName;
  // Assigning starts the list afresh for this run; the later steps append to it. The paths are
  // listed before the download so that a failure halfway still removes them.
  temporaries_ = {manifestFile, signatureFile};
  std::string error;
  const HttpProgress progress = ProgressOf(view);
  // The two requests have their own size limits, and the signature is not requested when the
  // description fails.
  if (!deps_.http.Get(BesideUrl(run.listUrl, kManifestName), manifestFile, kManifestMaxBytes, kRequestTimeLimitMs,
                      progress, error) ||
      !deps_.http.Get(BesideUrl(run.listUrl, kSignatureName), signatureFile, crypto::kSignatureSize,
                      kRequestTimeLimitMs, progress, error))
    return End(kListNotFetched, error);
  IFileSystem& files = deps_.platform.files;
  if (!files.ReadWhole(manifestFile, run.manifestText) || !files.ReadWhole(signatureFile, run.signature))
    return Fail(Text(kDescriptionNotRead), view);
  run.manifest = VerifyReleaseManifest(run.manifestText, run.signature, deps_.trustedKeys, error);
  if (!run.manifest) return Fail(error, view);
  // Newer than the built-in version and than the release installed last (a
  // replayed older release is refused); the same release only to repair.
  const InstalledRelease installed = ReadInstalledRelease(files, appPath_, deps_.trustedKeys, deps_.builtInVersion);
  // The note is kept in the model because both Fail and the closing message of Install append it.
  note_ = installed.note;
  run.installedVersion = installed.version;
  const std::optional<int> order = CompareVersions(run.manifest->version, installed.version);
  // Versions that cannot be compared are refused like an older one. Order 0 goes on, and
  // FetchFileList decides whether there is anything to repair.
  if (!order || *order < 0) return Fail(NotNewer(run), view);
  run.versionOrder = *order;
  return std::nullopt;
}

std::string UpdaterModel::NotNewer(const RunState& run, size_t line) const {
  return Text(line, {run.manifest->version, run.installedVersion});
}

std::optional<UpdaterModel::Outcome> UpdaterModel::FetchFileList(RunState& run, IUpdaterView& view) {
  IFileSystem& files = deps_.platform.files;
  run.listFile = appPath_ + kFetchedListName;
  std::string error;
  // Removing a list left by an earlier run means that the file found after the request is the one
  // just fetched.
  files.Delete(run.listFile);
  if (!deps_.http.Get(run.listUrl, run.listFile, run.manifest->list.size, kRequestTimeLimitMs, ProgressOf(view),
                      error) ||
      !files.FileExists(run.listFile))
    return End(kListNotFetched, error);
  view.SetStatus(0, language_.At(kTransferDone));
  view.PumpMessages();
  std::string listText;
  if (!files.ReadWhole(run.listFile, listText)) return Fail(Text(kListNotRead), view);
  // The list itself must match the signed description in size and hash before a line of it is
  // used, because it decides what is written where.
  if (listText.size() != run.manifest->list.size || crypto::Sha256Hex(listText) != run.manifest->list.sha256) {
    files.Delete(run.listFile);
    return Fail(Text(kListNotInDescription), view);
  }
  if (SplitLines(listText).empty()) return End(kListEmpty);
  const ListFolders folders{appPath_, WithTrailingBackslash(deps_.platform.system.WindowsFolder()),
                            WithTrailingBackslash(deps_.platform.system.SystemFolder()), run.baseUrl};
  run.plan = PlanFileList(listText, *run.manifest, folders, deps_.names, error);
  if (!run.plan) return Fail(error, view);
  // For the same version, the installed files are compared with the description. Of three files
  // with the second damaged, the third is not read, and the run goes on to fetch all three.
  if (run.versionOrder == 0) {
    bool whole = true;
    for (const PlannedFile& file : run.plan->files) {
      std::string data;
      whole = whole && files.ReadWhole(file.localPath, data) && data.size() == file.expected.size &&
              crypto::Sha256Hex(data) == file.expected.sha256;
    }
    if (whole) return Fail(NotNewer(run, kNotNewerAndInstalled), view);
  }
  return std::nullopt;
}

std::optional<UpdaterModel::Outcome> UpdaterModel::FetchFiles(const RunState& run, IUpdaterView& view) {
  view.SetFullRange(static_cast<int>(run.plan->lineCount));
  const std::string selfKey = Key(deps_.platform.system.ModuleFileName());
  std::string error;
  for (const PlannedFile& file : run.plan->files) {
    // The folder is the path less the name: "C:\kv\a.dll" has 11 characters and "a.dll" 5, which
    // leaves the first 6, "C:\kv\".
    const std::string folder = file.localPath.substr(0, file.localPath.size() - file.name.size());
    view.SetStatus(0, FormatTemplate(language_.At(kFetching), {file.name}));
    view.SetSingleProgress(0);
    view.SetFileLabel(file.name + " [ >> " + folder + " ]");
    view.PumpMessages();
    const std::string temp = file.localPath + kNewSuffix;
    // Listed before the fetch, so that a file which arrives but fails its check is deleted as
    // well.
    temporaries_.push_back(temp);
    // The item owns the open file from here on. Moving it into pending_ keeps the file held while
    // the remaining ones are fetched.
    SwapItem item{file.localPath, file.expected, FetchChecked(file.url, temp, file.expected, view, error)};
    if (!item.held) return Fail(error, view);
    // This updater's own file is replaced last.
    if (file.sameFileKey == selfKey) {
      pendingSelf_ = std::move(item);
    } else {
      pending_.push_back(std::move(item));
    }
    view.StepFull();
  }
  return std::nullopt;
}

std::optional<UpdaterModel::Outcome> UpdaterModel::KeepDescription(const RunState& run, IUpdaterView& view) {
  // The description of what is now installed goes in with the files.
  for (const auto& [name, content] : {std::pair{kInstalledSignatureName, run.signature},
                                      std::pair{kInstalledManifestName, run.manifestText}}) {
    const std::string path = appPath_ + name;
    const FileDigest digest{content.size(), crypto::Sha256Hex(content)};
    temporaries_.push_back(path + kNewSuffix);
    SwapItem item{path, digest, nullptr};
    std::string error;
    // Written under the temporary name and then held and checked like a fetched file, so the swap
    // can treat it as one more item.
    if (deps_.platform.files.WriteWhole(path + kNewSuffix, content)) {
      item.held = HoldChecked(path + kNewSuffix, digest, error);
    }
    if (!item.held) return Fail(Text(kDescriptionNotKept, {path}), view);
    pending_.push_back(std::move(item));
  }
  // Appended after the description files, which puts the updater at the very end: files a, updater
  // and b become a, b, signature, manifest, updater.
  if (pendingSelf_) {
    pending_.push_back(std::move(*pendingSelf_));
    pendingSelf_.reset();
  }
  return std::nullopt;
}

UpdaterModel::Outcome UpdaterModel::Install(const RunState& run, IUpdaterView& view) {
  // Only the programs of this folder: kv6 and its guard.
  const std::vector<std::string> programs = {run.kv6, appPath_ + kGuardFile};
  // Waits up to 60 seconds, before the swap begins, so a program that keeps running fails the
  // update with no installed file replaced.
  if (!deps_.processes.WaitUntilEnded(programs, kProgramsEndTimeoutMs))
    return Fail(Text(kProgramsRun), view);
  FileSwap swap(deps_.platform.files, deps_.moves, appPath_ + kSwapJournalName);
  std::string error;
  if (!swap.Swap(pending_, error)) return Fail(error, view);

  // The list joins the temporaries only now that the swap is done and it is no longer needed.
  temporaries_.push_back(run.listFile);
  RemoveTemporaries();
  deps_.prompts.Inform(language_.At(kCompleted) + (note_.empty() ? std::string() : "\r\n\r\n" + note_));
  // What is opened is run.kv6, built from this folder, and not the text in update.ini, which only
  // says whether to restart.
  if (!run.restart.empty() && deps_.platform.files.FileExists(run.kv6)) deps_.platform.shell.Open(run.kv6);
  return Outcome::Completed;
}

std::unique_ptr<IHeldFile> UpdaterModel::FetchChecked(const std::string& url, const std::string& file,
                                                      const FileDigest& expected, IUpdaterView& view,
                                                      std::string& error) {
  std::string reason;
  // Cleared so that an empty error after HoldChecked can only come from that call, not from an
  // earlier file.
  error.clear();
  // The expected size is also the download limit, so a longer body fails in the request and is not
  // stored.
  if (!deps_.http.Get(url, file, expected.size, kRequestTimeLimitMs, ProgressOf(view), reason)) {
    error = url + ": " + reason;
    return nullptr;
  }
  view.SetStatus(0, language_.At(kTransferDone));
  view.PumpMessages();
  std::unique_ptr<IHeldFile> held = HoldChecked(file, expected, error);
  // HoldChecked returns nullptr without a reason when size or hash differ; that case is worded
  // here, where the address is known.
  if (!held && error.empty()) error = Text(kFileNotInDescription, {url});
  return held;
}

std::unique_ptr<IHeldFile> UpdaterModel::HoldChecked(const std::string& file, const FileDigest& expected,
                                                     std::string& error) {
  // Held from here to its move: the bytes checked are the bytes installed.
  std::unique_ptr<IHeldFile> held = deps_.moves.Hold(file);
  std::string data;
  if (!held || !held->ReadAll(data)) {
    error = Text(kFetchedNotRead, {file});
    return nullptr;
  }
  // Returning nullptr here also lets go of the file, and `error` is left as it was.
  if (data.size() != expected.size || crypto::Sha256Hex(data) != expected.sha256) return nullptr;
  return held;
}

std::string UpdaterModel::Key(const std::string& path) {
  std::string opened;
  // A path that does not convert compares equal to nothing else.
  if (!deps_.names.OpenedForm(path, opened)) return "\n" + path;
  return deps_.names.SameFileKey(opened);
}

void UpdaterModel::RestartGuardIfAsked() {
  if (guardRestarted_) return;
  std::string value;
  if (!deps_.platform.profiles.ReadString(appPath_ + kUpdateIni, kUpdateSection, kKeyRestartGuard, value) ||
      value != "1")
    return;
  // Set before the guard file is looked for, so a missing guard is not tried again. When
  // update.ini does not ask for the restart, the flag stays false.
  guardRestarted_ = true;
  const std::string guard = appPath_ + kGuardFile;
  if (deps_.platform.files.FileExists(guard)) deps_.platform.shell.Open(guard);
}

UpdaterModel::Outcome UpdaterModel::End(size_t line, const std::string& detail) {
  // Deleting the files and starting the guard come before the message, so neither depends on the
  // prompt returning.
  RemoveTemporaries();
  RestartGuardIfAsked();
  deps_.prompts.Inform(language_.At(line) + (detail.empty() ? std::string() : "\r\n\r\n" + detail));
  return Outcome::End;
}

UpdaterModel::Outcome UpdaterModel::Fail(const std::string& detail, IUpdaterView& view) {
  RemoveTemporaries();
  RestartGuardIfAsked();
  view.SetStatus(0, "");
  // A language file from before this line existed still gets its message.
  const std::string failed =
      language_.Count() > kFailed ? language_.At(kFailed) : std::string("The update failed and has been stopped.");
  deps_.prompts.Error(failed + "\r\n\r\n" + detail + (note_.empty() ? std::string() : "\r\n" + note_));
  return Outcome::Failed;
}

void UpdaterModel::RemoveTemporaries() {
  // Held files cannot be deleted.
  pending_.clear();
  // The updater's own file is held apart from pending_, so it has to be released separately before
  // the deletion below.
  pendingSelf_.reset();
  for (const std::string& path : temporaries_) {
    if (deps_.platform.files.FileExists(path)) deps_.platform.files.Delete(path);
  }
  // Emptied so that a later call does not delete files which have since been created under the
  // same names.
  temporaries_.clear();
}

}  // namespace kv::ui
