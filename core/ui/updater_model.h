// update.exe's model: the start, the order in update.ini, the signed release
// description, fetching and checking every file, and only then replacing the
// installed files (all or none), and the restart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/platform.h"
#include "core/release.h"
#include "core/ui/prompts.h"
#include "core/update_platform.h"

namespace kv::ui {

// Lines of update.lng.
namespace updater_lines {
constexpr size_t kCaption = 0;
constexpr size_t kWait = 1;
constexpr size_t kStartQuestion = 2;
constexpr size_t kNoFileListUrl = 3;
constexpr size_t kTransferDone = 4;
constexpr size_t kBytes = 5;
constexpr size_t kFileLabel = 6;
constexpr size_t kFullStatus = 7;
constexpr size_t kListNotFetched = 8;
constexpr size_t kFetching = 9;
constexpr size_t kNoAppPath = 10;
constexpr size_t kNoBaseUrl = 11;
constexpr size_t kCompleted = 12;
constexpr size_t kListEmpty = 13;
constexpr size_t kFailed = 14;  // the update failed a check or a transfer and has stopped
}  // namespace updater_lines

inline constexpr char kUpdaterLanguageMissing[] = "Language file not found. Updater can't proceed.";

class IUpdaterView {
 public:
  virtual ~IUpdaterView() = default;
  virtual void SetFileLabel(const std::string& text) = 0;
  virtual void SetFullLabel(const std::string& text) = 0;
  // Panel 0: what is happening; panel 1: bytes received.
  virtual void SetStatus(int panel, const std::string& text) = 0;
  virtual void SetSingleProgress(int percent) = 0;
  virtual void SetFullRange(int maximum) = 0;
  virtual void StepFull() = 0;
  // Lets pending window messages be handled.
  virtual void PumpMessages() = 0;
};

class UpdaterModel {
 public:
  static constexpr uint32_t kRequestTimeLimitMs = 120000;
  // How long the updater waits for kv6 and the guard of its folder to end.
  static constexpr uint32_t kProgramsEndTimeoutMs = 60000;
  // Suffixes of the files written beside their targets.
  static constexpr char kNewSuffix[] = ".kvnew";
  static constexpr char kOldSuffix[] = ".kvold";

  struct Deps {
    Platform platform;
    IHttpClient& http;
    IFileMoves& moves;
    IProcessWatch& processes;
    IPrompts& prompts;
    std::vector<std::string> trustedKeys;  // 32 raw bytes each; none: every update is refused
    std::string installedVersion;
  };

  enum class Outcome {
    End,        // the program ends now (a start refusal or one of the early messages)
    Completed,  // installed and restarted: the window closes
    Failed,     // a message was shown; the window stays until the user closes it
  };

  explicit UpdaterModel(Deps deps) : deps_(std::move(deps)) {}

  // Program start: true when update.ini lies beside the updater.
  bool HasOrder();
  // FormCreate: the language file and the start question; false when the program is to end.
  bool Create();
  const LanguageStrings& Language() const { return language_; }

  // TimerTimer: the whole run.
  Outcome Run(IUpdaterView& view);

  const std::string& AppPath() const { return appPath_; }

 private:
  struct Fetched {
    PlannedFile file;
    std::string tempPath;
  };

  Outcome Fail(const std::string& detail, IUpdaterView& view);
  bool FetchChecked(const std::string& url, const std::string& file, const FileDigest& expected,
                    IUpdaterView& view, std::string& error);
  bool Replace(const std::vector<Fetched>& fetched, std::string& error);
  void RemoveTemporaries();

  Deps deps_;
  LanguageStrings language_;
  std::string appPath_;
  std::vector<std::string> temporaries_;
};

}  // namespace kv::ui
