#include "core/ui/updater_model.h"

#include <limits>

#include "core/crypto.h"
#include "core/file_swap.h"
#include "core/guard_protocol.h"
#include "core/trusted_keys.h"
#include "core/update_check.h"

namespace kv::ui {

using namespace updater_lines;

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The address of a file published beside the file list.
std::string BesideUrl(const std::string& listUrl, const char* name) {
  const size_t slash = listUrl.rfind('/');
  return (slash == std::string::npos ? std::string() : listUrl.substr(0, slash + 1)) + name;
}

int Percent(uint64_t received, uint64_t total) {
  if (total == 0) return 0;
  if (received >= total) return 100;
  if (total <= std::numeric_limits<uint64_t>::max() / 100) return static_cast<int>(received * 100 / total);
  return static_cast<int>(received / (total / 100));
}

}  // namespace

bool UpdaterModel::RecoverSwap() {
  const std::string folder = FolderOf(deps_.platform.system.ModuleFileName());
  FileSwap swap(deps_.platform.files, deps_.moves, folder + kSwapJournalName);
  std::string detail;
  switch (swap.Recover(detail)) {
    case FileSwap::Recovery::None:
      return true;
    case FileSwap::Recovery::Finished:
      deps_.prompts.Inform("An update that was interrupted has been completed.");
      return true;
    case FileSwap::Recovery::Undone:
      deps_.prompts.Inform("An update that was interrupted has been undone; the installed files are as before.");
      return true;
    case FileSwap::Recovery::Failed:
      break;
  }
  appPath_ = folder;
  RestartGuardIfAsked();
  deps_.prompts.Error(detail);
  return false;
}

bool UpdaterModel::HasOrder() {
  return deps_.platform.files.FileExists(FolderOf(deps_.platform.system.ModuleFileName()) + kUpdateIni);
}

bool UpdaterModel::Create() {
  IFileSystem& files = deps_.platform.files;
  const std::string program = deps_.platform.system.ModuleFileName();
  appPath_ = FolderOf(program);
  std::string text;
  if (!files.FileExists(appPath_ + "update.lng") || !files.ReadWhole(appPath_ + "update.lng", text)) {
    RestartGuardIfAsked();
    deps_.prompts.Error(kUpdaterLanguageMissing);
    return false;
  }
  language_ = LanguageStrings::FromText(text);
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
  if (outcome != Outcome::Completed) RestartGuardIfAsked();
  return outcome;
}

UpdaterModel::Outcome UpdaterModel::RunSteps(IUpdaterView& view) {
  Platform& platform = deps_.platform;
  const std::string winPath = WithTrailingBackslash(platform.system.WindowsFolder());
  const std::string sysPath = WithTrailingBackslash(platform.system.SystemFolder());

  const std::string ini = appPath_ + kUpdateIni;
  const auto key = [&](const char* name) {
    std::string value;
    if (!platform.profiles.ReadString(ini, kUpdateSection, name, value)) value.clear();
    return value;
  };
  const std::string listUrl = key(kKeyFileList);
  const std::string targetAppPath = key(kKeyAppPath);
  const std::string baseUrl = key(kKeyBaseUrl);
  const std::string restart = key(kKeyRestart);
  if (listUrl.empty()) return End(kNoFileListUrl);
  if (targetAppPath.empty()) return End(kNoAppPath);
  if (baseUrl.empty()) return End(kNoBaseUrl);
  // update.ini is not signed: it may only name this program's own folder and kv6 in it.
  const std::string kv6 = appPath_ + kKv6File;
  if (Key(WithTrailingBackslash(targetAppPath)) != Key(appPath_))
    return Fail("update.ini names another folder (" + targetAppPath + "); the updater installs only into its own (" +
                    appPath_ + ").",
                view);
  if (!restart.empty() && Key(restart) != Key(kv6))
    return Fail("update.ini names another program to start (" + restart + "); the updater starts only " + kv6 + ".",
                view);

  view.SetFullLabel(language_.At(kFullStatus));
  view.SetFileLabel(language_.At(kFileLabel));
  view.SetStatus(0, language_.At(kFileLabel));
  view.PumpMessages();

  // Nothing can be verified without a key: refused before anything is fetched.
  if (deps_.trustedKeys.empty()) return Fail(kNoUpdateKeyMessage, view);

  // The signed description first: nothing else is trusted without it.
  const std::string manifestFile = appPath_ + kFetchedManifestName;
  const std::string signatureFile = appPath_ + kFetchedSignatureName;
  const std::string listFile = appPath_ + kFetchedListName;
  temporaries_ = {manifestFile, signatureFile};
  std::string error;
  const auto progress = [&view, this](uint64_t received, uint64_t total) {
    view.SetStatus(1, FormatTemplate(language_.At(kBytes), {std::to_string(received), std::to_string(total)}));
    view.SetSingleProgress(Percent(received, total));
    view.PumpMessages();
  };
  if (!deps_.http.Get(BesideUrl(listUrl, kManifestName), manifestFile, kManifestMaxBytes, kRequestTimeLimitMs,
                      progress, error) ||
      !deps_.http.Get(BesideUrl(listUrl, kSignatureName), signatureFile, crypto::kSignatureSize,
                      kRequestTimeLimitMs, progress, error))
    return End(kListNotFetched, error);
  std::string manifestText, signature;
  if (!platform.files.ReadWhole(manifestFile, manifestText) || !platform.files.ReadWhole(signatureFile, signature))
    return Fail("The release description cannot be read.", view);
  const std::optional<ReleaseManifest> manifest =
      VerifyReleaseManifest(manifestText, signature, deps_.trustedKeys, error);
  if (!manifest) return Fail(error, view);
  // Newer than the built-in version and than the release installed last (a
  // replayed older release is refused); the same release only to repair.
  const InstalledRelease installed =
      ReadInstalledRelease(platform.files, appPath_, deps_.trustedKeys, deps_.builtInVersion);
  note_ = installed.note;
  const std::optional<int> order = CompareVersions(manifest->version, installed.version);
  const std::string notNewer = "The release (version " + manifest->version +
                               ") is not newer than the installed version (" + installed.version + ")";
  if (!order || *order < 0) return Fail(notNewer + ".", view);

  platform.files.Delete(listFile);
  if (!deps_.http.Get(listUrl, listFile, manifest->list.size, kRequestTimeLimitMs, progress, error) ||
      !platform.files.FileExists(listFile))
    return End(kListNotFetched, error);
  view.SetStatus(0, language_.At(kTransferDone));
  view.PumpMessages();
  std::string listText;
  if (!platform.files.ReadWhole(listFile, listText)) return Fail("The file list cannot be read.", view);
  if (listText.size() != manifest->list.size || crypto::Sha256Hex(listText) != manifest->list.sha256) {
    platform.files.Delete(listFile);
    return Fail("The file list does not match the release description.", view);
  }
  if (SplitLines(listText).empty()) return End(kListEmpty);
  const std::optional<ListPlan> plan =
      PlanFileList(listText, *manifest, ListFolders{appPath_, winPath, sysPath, baseUrl}, deps_.names, error);
  if (!plan) return Fail(error, view);
  if (*order == 0) {
    bool whole = true;
    for (const PlannedFile& file : plan->files) {
      std::string data;
      whole = whole && platform.files.ReadWhole(file.localPath, data) && data.size() == file.expected.size &&
              crypto::Sha256Hex(data) == file.expected.sha256;
    }
    if (whole) return Fail(notNewer + ", and the installed files match it.", view);
  }

  view.SetFullRange(static_cast<int>(plan->lineCount));
  std::vector<SwapItem>& items = pending_;
  std::optional<SwapItem>& self = pendingSelf_;  // this updater's own file, replaced last
  const std::string selfKey = Key(platform.system.ModuleFileName());
  for (const PlannedFile& file : plan->files) {
    const std::string folder = file.localPath.substr(0, file.localPath.size() - file.name.size());
    view.SetStatus(0, FormatTemplate(language_.At(kFetching), {file.name}));
    view.SetSingleProgress(0);
    view.SetFileLabel(file.name + " [ >> " + folder + " ]");
    view.PumpMessages();
    const std::string temp = file.localPath + kNewSuffix;
    temporaries_.push_back(temp);
    SwapItem item{file.localPath, file.expected, FetchChecked(file.url, temp, file.expected, view, error)};
    if (!item.held) return Fail(error, view);
    if (file.sameFileKey == selfKey) {
      self = std::move(item);
    } else {
      items.push_back(std::move(item));
    }
    view.StepFull();
  }
  // The description of what is now installed goes in with the files.
  for (const auto& [name, content] : {std::pair{kInstalledSignatureName, signature},
                                      std::pair{kInstalledManifestName, manifestText}}) {
    const std::string path = appPath_ + name;
    const FileDigest digest{content.size(), crypto::Sha256Hex(content)};
    temporaries_.push_back(path + kNewSuffix);
    SwapItem item{path, digest, nullptr};
    if (platform.files.WriteWhole(path + kNewSuffix, content)) item.held = HoldChecked(path + kNewSuffix, digest, error);
    if (!item.held) return Fail("The release description cannot be kept: " + path, view);
    items.push_back(std::move(item));
  }
  if (self) items.push_back(std::move(*self));

  // Only the programs of this folder: kv6 and its guard.
  const std::vector<std::string> programs = {kv6, appPath_ + kGuardFile};
  if (!deps_.processes.WaitUntilEnded(programs, kProgramsEndTimeoutMs))
    return Fail("Kelvane 6 or its guard is still running, or the running programs cannot be listed. Close them "
                "and start the update again.", view);
  FileSwap swap(platform.files, deps_.moves, appPath_ + kSwapJournalName);
  if (!swap.Swap(items, error)) return Fail(error, view);

  temporaries_.push_back(listFile);
  RemoveTemporaries();
  deps_.prompts.Inform(language_.At(kCompleted) + (note_.empty() ? std::string() : "\r\n\r\n" + note_));
  if (!restart.empty() && platform.files.FileExists(kv6)) platform.shell.RunFile(kv6);
  return Outcome::Completed;
}

std::unique_ptr<IHeldFile> UpdaterModel::FetchChecked(const std::string& url, const std::string& file,
                                                      const FileDigest& expected, IUpdaterView& view,
                                                      std::string& error) {
  const auto progress = [&view, this](uint64_t received, uint64_t total) {
    view.SetStatus(1, FormatTemplate(language_.At(kBytes), {std::to_string(received), std::to_string(total)}));
    view.SetSingleProgress(Percent(received, total));
    view.PumpMessages();
  };
  std::string reason;
  error.clear();
  if (!deps_.http.Get(url, file, expected.size, kRequestTimeLimitMs, progress, reason)) {
    error = url + ": " + reason;
    return nullptr;
  }
  view.SetStatus(0, language_.At(kTransferDone));
  view.PumpMessages();
  std::unique_ptr<IHeldFile> held = HoldChecked(file, expected, error);
  if (!held && error.empty()) error = url + " does not match the release description.";
  return held;
}

std::unique_ptr<IHeldFile> UpdaterModel::HoldChecked(const std::string& file, const FileDigest& expected,
                                                     std::string& error) {
  // Held from here to its move: the bytes checked are the bytes installed.
  std::unique_ptr<IHeldFile> held = deps_.moves.Hold(file);
  std::string data;
  if (!held || !held->ReadAll(data)) {
    error = "The fetched file cannot be read: " + file;
    return nullptr;
  }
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
  guardRestarted_ = true;
  const std::string guard = appPath_ + kGuardFile;
  if (deps_.platform.files.FileExists(guard)) deps_.platform.shell.RunFile(guard);
}

UpdaterModel::Outcome UpdaterModel::End(size_t line, const std::string& detail) {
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
  pendingSelf_.reset();
  for (const std::string& path : temporaries_) {
    if (deps_.platform.files.FileExists(path)) deps_.platform.files.Delete(path);
  }
  temporaries_.clear();
}

}  // namespace kv::ui
