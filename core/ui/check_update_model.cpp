/*
 * Asks the update server for a newer release from a timer tick and, if the user agrees, hands over
 * to the updater. Create arms the timer, and the first Tick runs CheckForUpdate, which fetches the
 * server's answer and then the signed release description and picks the reaction from both. Only a
 * verified, newer release can lead to AcceptUpdate, which writes the updater's order and starts
 * it. The window learns what to do next from the close and end flags.
 */
#include "core/ui/check_update_model.h"

#include "core/crypto.h"
#include "core/guard_protocol.h"
#include "core/language.h"
#include "core/trusted_keys.h"
#include "core/update_check.h"

namespace kv::ui {

using namespace check_update_lines;

std::string CheckUpdateModel::Create() {
  position_ = 0;
  timerEnabled_ = true;
  return deps_.language.At(kWait);
}

void CheckUpdateModel::Tick() {
  if (!timerEnabled_) return;
  ++position_;
  view_.SetProgress(position_);
  // The check below blocks until its requests are done, so the label and the bar have to be drawn
  // now.
  view_.PumpMessages();
  if (position_ >= kBarMax) timerEnabled_ = false;
  if (position_ == 1) CheckForUpdate();
}

void CheckUpdateModel::CheckForUpdate() {
  timerEnabled_ = false;
  // Without a key no release could be verified, so the server is not even asked.
  if (deps_.trustedKeys.empty()) {
    deps_.prompts.Error(kNoUpdateKeyMessage);
    close_ = true;
    return;
  }
  const std::string answerFile = deps_.appPath + kCheckAnswerName;
  const std::string server = ReadUpdateServer(deps_.platform.registry);
  std::string error;
  if (!deps_.http.Get(CheckAddress(server), answerFile, kAnswerMaxBytes, kRequestTimeLimitMs, {}, error)) {
    // The dialog stays open with its timer stopped until the user closes it.
    deps_.prompts.Error(deps_.language.At(kServerNotAsked) + "\r\n" + error);
    return;
  }
  std::string body;
  if (!deps_.platform.files.ReadWhole(answerFile, body)) {
    deps_.prompts.Error(FormatTemplate(deps_.language.At(kAnswerNotRead), {answerFile}));
    return;
  }
  // The text is in memory by now; deleting before the parse means an unusable answer leaves no
  // file behind either.
  deps_.platform.files.Delete(answerFile);
  // Text that is no number gets a message and leaves the dialog open. A number the switch below
  // does not know closes it without one, unless a newer release was found.
  const std::optional<int64_t> answer = ParseUpdateAnswer(body);
  if (!answer) {
    deps_.prompts.Error(deps_.language.At(kAnswerNotANumber));
    return;
  }
  // The answer is unsigned: a verified newer release is offered whatever it says,
  // and a "1" is followed only for such a release.
  const Release release = FetchRelease(server);
  // From here on the dialog closes whatever is shown, while the failed steps above leave it open.
  close_ = true;
  if (IsNewer(release)) {
    if (deps_.prompts.Confirm(deps_.language.At(kAskUpdate))) AcceptUpdate();
    return;
  }
  switch (*answer) {
    case -1:
      deps_.prompts.Inform(deps_.language.At(kCheckImpossible));
      break;
    case 0:
      // With no description to be had, the plain answer stands. A verified one backs it only until
      // it expires; an expired or unverified one gets the weaker message.
      if (release.state == Release::State::Absent ||
          (release.state == Release::State::Verified && !IsExpired(release.manifest, deps_.clock.UnixSeconds()))) {
        deps_.prompts.Inform(deps_.language.At(kLatestVersion));
      } else {
        // A language file from before this line existed still says it.
        deps_.prompts.Inform(deps_.language.Count() > kNotConfirmed
                                 ? deps_.language.At(kNotConfirmed)
                                 : std::string("The update information could not be confirmed as current."));
      }
      break;
    case 1: {
      // FetchRelease gave the reason for a release that is not verified. A verified one that gets
      // here is not newer, so both versions are named instead.
      std::string why = release.reason;
      if (release.state == Release::State::Verified) {
        why = FormatTemplate(deps_.language.At(kReleaseNotNewer), {release.manifest.version, InstalledVersion()});
      }
      deps_.prompts.Error(deps_.language.At(kOfferNotVerified) + "\r\n" + why);
      break;
    }
    default:
      break;
  }
}

// The release the updater installed last (its kept, verified description), else the built-in version.
std::string CheckUpdateModel::InstalledVersion() const {
  return ReadInstalledRelease(deps_.platform.files, deps_.appPath, deps_.trustedKeys, kInstalledVersion).version;
}

bool CheckUpdateModel::IsNewer(const Release& release) const {
  if (release.state != Release::State::Verified) return false;
  const std::optional<int> order = CompareVersions(release.manifest.version, InstalledVersion());
  // Versions that cannot be ordered count as not newer, and so do equal ones, where the order is
  // 0.
  return order && *order > 0;
}

// The state climbs with each step: Absent until the description has arrived, Unverified from then
// on, Verified only when the check returns a manifest. A step that fails leaves the state reached
// so far, with a reason.
CheckUpdateModel::Release CheckUpdateModel::FetchRelease(const std::string& server) {
  IFileSystem& files = deps_.platform.files;
  const std::string manifestFile = deps_.appPath + "updatecheck.txt";
  const std::string signatureFile = deps_.appPath + "updatecheck.sig";
  for (const std::string& file : {manifestFile, signatureFile}) {
    // Leftovers of an earlier check go first, so they are not taken for this download.
    if (files.FileExists(file)) files.Delete(file);
  }
  Release release;
  std::string error;
  if (!deps_.http.Get(ManifestAddress(server), manifestFile, kManifestMaxBytes, kRequestTimeLimitMs, {}, error)) {
    release.reason = deps_.language.At(kNoReleaseDescription) + "\r\n" + error;
    return release;
  }
  release.state = Release::State::Unverified;
  std::string text, signature;
  const bool haveSignature = deps_.http.Get(ManifestSignatureAddress(server), signatureFile, crypto::kSignatureSize,
                                            kRequestTimeLimitMs, {}, error);
  // Both texts are read before the files are deleted below, which happens whatever came of the
  // reading. Without a signature its file is not tried.
  const bool read = files.ReadWhole(manifestFile, text) && (!haveSignature || files.ReadWhole(signatureFile, signature));
  for (const std::string& file : {manifestFile, signatureFile}) {
    if (files.FileExists(file)) files.Delete(file);
  }
  if (!haveSignature) {
    release.reason = deps_.language.At(kNoReleaseSignature) + "\r\n" + error;
  } else if (!read) {
    release.reason = deps_.language.At(kDescriptionNotRead);
  } else if (std::optional<ReleaseManifest> manifest =
                 VerifyReleaseManifest(text, signature, deps_.trustedKeys, release.reason)) {
    release.state = Release::State::Verified;
    release.manifest = std::move(*manifest);
  }
  return release;
}

void CheckUpdateModel::AcceptUpdate() {
  const std::string ini = deps_.appPath + kUpdateIni;
  const std::string server = ReadUpdateServer(deps_.platform.registry);
  IProfileFiles& profiles = deps_.platform.profiles;
  // Told before it is stopped: an updater that installs nothing starts it again.
  const bool guardRan = deps_.guard.IsGuardRunning();
  // The chain stops at the first write that fails. Flush belongs to the test, because the order
  // must be complete in the file before the updater starts.
  const bool written = profiles.WriteString(ini, kUpdateSection, kKeyFileList, FileListAddress(server)) &&
                       profiles.WriteString(ini, kUpdateSection, kKeyBaseUrl, DownloadBaseAddress(server)) &&
                       profiles.WriteString(ini, kUpdateSection, kKeyAppPath, deps_.appPath) &&
                       profiles.WriteString(ini, kUpdateSection, kKeyRestart, deps_.programFile) &&
                       profiles.WriteString(ini, kUpdateSection, kKeyRestartGuard, guardRan ? "1" : "0") &&
                       profiles.Flush(ini);
  if (!written) {
    deps_.prompts.Error(FormatTemplate(deps_.language.At(kOrderNotWritten), {ini}));
    return;
  }
  // Only a started updater may take over: otherwise kv6 and the guard keep running.
  const std::string updater = deps_.appPath + kUpdaterFile;
  if (!deps_.platform.shell.Open(updater)) {
    deps_.prompts.Error(FormatTemplate(deps_.language.At(kUpdaterNotStarted), {updater}));
    return;
  }
  if (guardRan) {
    deps_.guard.StopGuard();
    deps_.prompts.Inform(deps_.language.At(kGuardStopped));
  }
  // Reached only with the order written and the updater started; after either failure above kv6
  // stays open.
  end_ = true;
}

}  // namespace kv::ui
