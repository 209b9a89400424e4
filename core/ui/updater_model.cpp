#include "core/ui/updater_model.h"

#include <limits>

#include "core/crypto.h"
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

bool UpdaterModel::HasOrder() {
  return deps_.platform.files.FileExists(FolderOf(deps_.platform.system.ModuleFileName()) + kUpdateIni);
}

bool UpdaterModel::Create() {
  IFileSystem& files = deps_.platform.files;
  const std::string program = deps_.platform.system.ModuleFileName();
  appPath_ = FolderOf(program);
  std::string text;
  if (!files.FileExists(appPath_ + "update.lng") || !files.ReadWhole(appPath_ + "update.lng", text)) {
    deps_.prompts.Error(kUpdaterLanguageMissing);
    return false;
  }
  language_ = LanguageStrings::FromText(text);
  if (!deps_.prompts.Confirm(language_.At(kStartQuestion))) return false;
  // The copy of this program that the last update moved aside while it ran.
  if (files.FileExists(program + kOldSuffix)) files.Delete(program + kOldSuffix);
  return true;
}

UpdaterModel::Outcome UpdaterModel::Run(IUpdaterView& view) {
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
  if (listUrl.empty()) {
    deps_.prompts.Inform(language_.At(kNoFileListUrl));
    return Outcome::End;
  }
  if (targetAppPath.empty()) {
    deps_.prompts.Inform(language_.At(kNoAppPath));
    return Outcome::End;
  }
  if (baseUrl.empty()) {
    deps_.prompts.Inform(language_.At(kNoBaseUrl));
    return Outcome::End;
  }

  view.SetFullLabel(language_.At(kFullStatus));
  view.SetFileLabel(language_.At(kFileLabel));
  view.SetStatus(0, language_.At(kFileLabel));
  view.PumpMessages();

  // Nothing can be verified without a key: refused before anything is fetched.
  if (deps_.trustedKeys.empty()) return Fail(kNoUpdateKeyMessage, view);

  // The signed description first: nothing else is trusted without it.
  const std::string manifestFile = appPath_ + "updatemanifest.dat";
  const std::string signatureFile = appPath_ + "updatemanifest.sig";
  const std::string listFile = appPath_ + "updatefilelist.dat";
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
                      kRequestTimeLimitMs, progress, error)) {
    RemoveTemporaries();
    deps_.prompts.Inform(language_.At(kListNotFetched) + "\r\n\r\n" + error);
    return Outcome::End;
  }
  std::string manifestText, signature;
  if (!platform.files.ReadWhole(manifestFile, manifestText) || !platform.files.ReadWhole(signatureFile, signature))
    return Fail("The release description cannot be read.", view);
  const std::optional<ReleaseManifest> manifest =
      VerifyReleaseManifest(manifestText, signature, deps_.trustedKeys, error);
  if (!manifest) return Fail(error, view);
  const std::optional<int> order = CompareVersions(manifest->version, deps_.installedVersion);
  if (!order || *order <= 0)
    return Fail("The release (version " + manifest->version + ") is not newer than the installed version (" +
                    deps_.installedVersion + ").",
                view);

  platform.files.Delete(listFile);
  if (!deps_.http.Get(listUrl, listFile, manifest->list.size, kRequestTimeLimitMs, progress, error) ||
      !platform.files.FileExists(listFile)) {
    RemoveTemporaries();
    deps_.prompts.Inform(language_.At(kListNotFetched) + "\r\n\r\n" + error);
    return Outcome::End;
  }
  view.SetStatus(0, language_.At(kTransferDone));
  view.PumpMessages();
  std::string listText;
  if (!platform.files.ReadWhole(listFile, listText)) return Fail("The file list cannot be read.", view);
  if (listText.size() != manifest->list.size || crypto::Sha256Hex(listText) != manifest->list.sha256) {
    platform.files.Delete(listFile);
    return Fail("The file list does not match the release description.", view);
  }
  if (SplitLines(listText).empty()) {
    RemoveTemporaries();
    deps_.prompts.Inform(language_.At(kListEmpty));
    return Outcome::End;
  }
  const std::optional<ListPlan> plan =
      PlanFileList(listText, *manifest, ListFolders{targetAppPath, winPath, sysPath, baseUrl}, error);
  if (!plan) return Fail(error, view);

  view.SetFullRange(static_cast<int>(plan->lineCount));
  std::vector<Fetched> fetched;
  for (const PlannedFile& file : plan->files) {
    const std::string folder = file.localPath.substr(0, file.localPath.size() - file.name.size());
    view.SetStatus(0, FormatTemplate(language_.At(kFetching), {file.name}));
    view.SetSingleProgress(0);
    view.SetFileLabel(file.name + " [ >> " + folder + " ]");
    view.PumpMessages();
    const std::string temp = file.localPath + kNewSuffix;
    temporaries_.push_back(temp);
    if (!FetchChecked(file.url, temp, file.expected, view, error)) return Fail(error, view);
    fetched.push_back({file, temp});
    view.StepFull();
  }

  std::vector<std::string> programs;
  for (const std::string& folder : {appPath_, targetAppPath}) {
    programs.push_back(folder + "kv6.exe");
    programs.push_back(folder + "kvguard.exe");
  }
  if (!deps_.processes.WaitUntilEnded(programs, kProgramsEndTimeoutMs))
    return Fail("Kelvane 6 or its guard is still running. Close them and start the update again.", view);
  if (!Replace(fetched, error)) return Fail(error, view);

  temporaries_.push_back(listFile);
  RemoveTemporaries();
  deps_.prompts.Inform(language_.At(kCompleted));
  if (!restart.empty() && platform.files.FileExists(restart)) platform.shell.RunFile(restart);
  return Outcome::Completed;
}

bool UpdaterModel::FetchChecked(const std::string& url, const std::string& file, const FileDigest& expected,
                                IUpdaterView& view, std::string& error) {
  const auto progress = [&view, this](uint64_t received, uint64_t total) {
    view.SetStatus(1, FormatTemplate(language_.At(kBytes), {std::to_string(received), std::to_string(total)}));
    view.SetSingleProgress(Percent(received, total));
    view.PumpMessages();
  };
  std::string reason;
  if (!deps_.http.Get(url, file, expected.size, kRequestTimeLimitMs, progress, reason)) {
    error = url + ": " + reason;
    return false;
  }
  view.SetStatus(0, language_.At(kTransferDone));
  view.PumpMessages();
  std::string data;
  if (!deps_.platform.files.ReadWhole(file, data)) {
    error = "The fetched file cannot be read: " + file;
    return false;
  }
  if (data.size() != expected.size || crypto::Sha256Hex(data) != expected.sha256) {
    error = url + " does not match the release description.";
    return false;
  }
  return true;
}

bool UpdaterModel::Replace(const std::vector<Fetched>& fetched, std::string& error) {
  IFileSystem& files = deps_.platform.files;
  struct Step {
    std::string local;
    std::string backup;
    bool hadOld = false;
  };
  std::vector<Step> done;
  bool ok = true;
  for (const Fetched& item : fetched) {
    Step step{item.file.localPath, item.file.localPath + kOldSuffix, files.FileExists(item.file.localPath)};
    if (files.FileExists(step.backup) && !files.Delete(step.backup)) {
      error = "An old copy is in the way: " + step.backup;
      ok = false;
      break;
    }
    // A running program (this updater) can be renamed but not overwritten.
    if (step.hadOld && !deps_.moves.Move(step.local, step.backup)) {
      error = "The installed file cannot be moved aside: " + step.local;
      ok = false;
      break;
    }
    if (!deps_.moves.Move(item.tempPath, step.local)) {
      if (step.hadOld && !deps_.moves.Move(step.backup, step.local)) done.push_back(step);
      error = "The new file cannot be put in place: " + step.local;
      ok = false;
      break;
    }
    done.push_back(step);
  }
  if (ok) {
    // The running updater's own old copy stays until its next start.
    for (const Step& step : done) {
      if (step.hadOld) files.Delete(step.backup);
    }
    return true;
  }
  std::string notPutBack;
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    const bool back = it->hadOld ? deps_.moves.Move(it->backup, it->local) : files.Delete(it->local);
    if (!back) notPutBack += "\r\n" + it->local;
  }
  error += notPutBack.empty() ? "\r\nThe files already replaced have been put back."
                              : "\r\nThese files could not be put back:" + notPutBack;
  return false;
}

UpdaterModel::Outcome UpdaterModel::Fail(const std::string& detail, IUpdaterView& view) {
  RemoveTemporaries();
  view.SetStatus(0, "");
  // A language file from before this line existed still gets its message.
  const std::string failed =
      language_.Count() > kFailed ? language_.At(kFailed) : std::string("The update failed and has been stopped.");
  deps_.prompts.Error(failed + "\r\n\r\n" + detail);
  return Outcome::Failed;
}

void UpdaterModel::RemoveTemporaries() {
  for (const std::string& path : temporaries_) {
    if (deps_.platform.files.FileExists(path)) deps_.platform.files.Delete(path);
  }
  temporaries_.clear();
}

}  // namespace kv::ui
