// TCheckUpdateForm's model: the wait bar, the request to the update server,
// the signed release description beside it, the reaction to both and the
// hand-over to update.exe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/language_lines.h"
#include "core/platform.h"
#include "core/release.h"
#include "core/ui/prompts.h"
#include "core/update_platform.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

// What the form does for the model.
class ICheckUpdateView {
 public:
  virtual ~ICheckUpdateView() = default;
  virtual void SetProgress(int position) = 0;
  // Lets pending window messages be handled, so the label and the bar are drawn.
  virtual void PumpMessages() = 0;
};

class CheckUpdateModel {
 public:
  static constexpr int kBarMax = 30;
  static constexpr uint64_t kAnswerMaxBytes = 64 * 1024;
  static constexpr uint32_t kRequestTimeLimitMs = 30000;

  struct Deps {
    Platform platform;
    IHttpClient& http;
    IGuardLink& guard;
    IPrompts& prompts;
    const LanguageStrings& language;
    std::string appPath;      // ends in a backslash
    std::string programFile;  // the running kv6.exe
    IClock& clock;
    std::vector<std::string> trustedKeys;  // 32 raw bytes each; none: every update is refused
  };

  CheckUpdateModel(Deps deps, ICheckUpdateView& view) : deps_(std::move(deps)), view_(view) {}

  // The version a release must be newer than to be offered.
  std::string InstalledVersion() const;

  // FormCreate: the bar at 0, the timer on; returns the wait text.
  std::string Create();
  // One WaitTimer tick.
  void Tick();
  // CheckForUpdate: the request and the reaction.
  void CheckForUpdate();

  bool TimerEnabled() const { return timerEnabled_; }
  int Position() const { return position_; }
  // The dialog is to close.
  bool CloseRequested() const { return close_; }
  // kv6 is to end: update.exe has started.
  bool EndRequested() const { return end_; }

 private:
  // The server's signed release description, as far as it could be had.
  struct Release {
    enum class State {
      Absent,      // not published (or not fetched): the answer alone decides, as before
      Unverified,  // published but not signed by a trusted key, malformed or not ours
      Verified,
    };
    State state = State::Absent;
    ReleaseManifest manifest;
    std::string reason;  // why it is not Verified
  };
  Release FetchRelease(const std::string& server);
  bool IsNewer(const Release& release) const;
  void AcceptUpdate();

  Deps deps_;
  ICheckUpdateView& view_;
  int position_ = 0;
  bool timerEnabled_ = false;
  bool close_ = false;
  bool end_ = false;
};

}  // namespace kv::ui
