#include "core/ui/check_update_model.h"

#include "core/language.h"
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
  view_.PumpMessages();
  if (position_ >= kBarMax) timerEnabled_ = false;
  if (position_ == 1) CheckForUpdate();
}

void CheckUpdateModel::CheckForUpdate() {
  timerEnabled_ = false;
  const std::string answerFile = deps_.appPath + kCheckAnswerName;
  const std::string server = ReadUpdateServer(deps_.platform.registry);
  std::string error;
  if (!deps_.http.Get(CheckAddress(server), answerFile, kAnswerMaxBytes, kRequestTimeLimitMs, {}, error)) {
    // The dialog stays open with its timer stopped until the user closes it.
    deps_.prompts.Error("The update server could not be asked.\r\n" + error);
    return;
  }
  std::string body;
  if (!deps_.platform.files.ReadWhole(answerFile, body)) {
    deps_.prompts.Error("The answer of the update server cannot be read: " + answerFile);
    return;
  }
  deps_.platform.files.Delete(answerFile);
  const std::optional<int64_t> answer = ParseUpdateAnswer(body);
  if (!answer) {
    deps_.prompts.Error("The answer of the update server is not a number.");
    return;
  }
  switch (*answer) {
    case -1:
      deps_.prompts.Inform(deps_.language.At(kCheckImpossible));
      break;
    case 0:
      deps_.prompts.Inform(deps_.language.At(kLatestVersion));
      break;
    case 1:
      if (deps_.prompts.Confirm(deps_.language.At(kAskUpdate))) AcceptUpdate();
      break;
    default:
      break;
  }
  close_ = true;
}

void CheckUpdateModel::AcceptUpdate() {
  const std::string ini = deps_.appPath + kUpdateIni;
  const std::string server = ReadUpdateServer(deps_.platform.registry);
  IProfileFiles& profiles = deps_.platform.profiles;
  const bool written = profiles.WriteString(ini, kUpdateSection, kKeyFileList, FileListAddress(server)) &&
                       profiles.WriteString(ini, kUpdateSection, kKeyBaseUrl, DownloadBaseAddress(server)) &&
                       profiles.WriteString(ini, kUpdateSection, kKeyAppPath, deps_.appPath) &&
                       profiles.WriteString(ini, kUpdateSection, kKeyRestart, deps_.programFile) &&
                       profiles.Flush(ini);
  if (!written) {
    deps_.prompts.Error("The order file for the updater cannot be written: " + ini);
    return;
  }
  // Only a started updater may take over: otherwise kv6 and the guard keep running.
  const std::string updater = deps_.appPath + "update.exe";
  if (deps_.platform.shell.RunFile(updater)) {
    deps_.prompts.Error("The updater cannot be started: " + updater);
    return;
  }
  if (deps_.guard.IsGuardRunning()) {
    deps_.guard.StopGuard();
    deps_.prompts.Inform(deps_.language.At(kGuardStopped));
  }
  end_ = true;
}

}  // namespace kv::ui
