// update.exe's model: the start (an interrupted swap finished or undone first),
// the order in update.ini, the signed release description, fetching and
// checking every file, and only then replacing the installed files (all or
// none, journaled), and the restart. Nothing installed: the guard is started
// again when kv6 stopped it for the update.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_swap.h"
#include "core/language.h"
#include "core/language_lines.h"
#include "core/platform.h"
#include "core/release.h"
#include "core/ui/prompts.h"
#include "core/update_platform.h"

namespace kv::ui {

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

  struct Deps {
    Platform platform;
    IHttpClient& http;
    IFileMoves& moves;
    IFileNames& names;
    IProcessWatch& processes;
    IPrompts& prompts;
    std::vector<std::string> trustedKeys;  // 32 raw bytes each; none: every update is refused
    std::string builtInVersion;
  };

  enum class Outcome {
    End,        // the program ends now (a start refusal or one of the early messages)
    Completed,  // installed and restarted: the window closes
    Failed,     // a message was shown; the window stays until the user closes it
  };

  explicit UpdaterModel(Deps deps) : deps_(std::move(deps)) {}

  // Program start, before anything else: finishes or undoes a swap that was
  // interrupted (a power loss). False when that failed and the program is to
  // end; the message has been shown.
  bool RecoverSwap();
  // Program start: true when update.ini lies beside the updater.
  bool HasOrder();
  // FormCreate: the language file and the start question; false when the program is to end.
  bool Create();
  const LanguageStrings& Language() const { return language_; }

  // TimerTimer: the whole run.
  Outcome Run(IUpdaterView& view);

  const std::string& AppPath() const { return appPath_; }

 private:
  Outcome RunSteps(IUpdaterView& view);
  // What one run has learned so far, step by step.
  struct RunState {
    std::string listUrl, baseUrl, restart;  // update.ini
    std::string kv6;                        // the program that is started again
    std::string manifestText, signature;    // the signed description as fetched
    std::optional<ReleaseManifest> manifest;
    std::string installedVersion;
    int versionOrder = 0;  // of the release against the installed one: 0 the same (a repair)
    std::string listFile;
    std::optional<ListPlan> plan;
  };
  // The steps of a run, in order. Each returns the outcome when the run
  // stops there, nothing when it goes on.
  std::optional<Outcome> ReadOrder(RunState& run, IUpdaterView& view);
  std::optional<Outcome> FetchDescription(RunState& run, IUpdaterView& view);
  std::optional<Outcome> FetchFileList(RunState& run, IUpdaterView& view);
  std::optional<Outcome> FetchFiles(const RunState& run, IUpdaterView& view);
  std::optional<Outcome> KeepDescription(const RunState& run, IUpdaterView& view);
  Outcome Install(const RunState& run, IUpdaterView& view);
  // "Not newer than the installed version" of the fetched description
  // (line kNotNewer, or kNotNewerAndInstalled when the files match it too).
  std::string NotNewer(const RunState& run, size_t line = updater_lines::kNotNewer) const;
  // Reads update.lng of `folder` into language_; false when it cannot be read.
  bool ReadLanguage(const std::string& folder);
  // A line of update.lng with its fields filled. A file from before the line
  // (an update.lng older than this updater) gives an empty text instead of
  // ending the run: the failure's own line still says that the update stopped.
  std::string Text(size_t line, std::initializer_list<std::string_view> args = {}) const;
  // Shows the bytes received of the file being fetched.
  HttpProgress ProgressOf(IUpdaterView& view);
  Outcome Fail(const std::string& detail, IUpdaterView& view);
  // An early end with its message (update.lng line `line`, then `detail`).
  Outcome End(size_t line, const std::string& detail = {});
  std::unique_ptr<IHeldFile> FetchChecked(const std::string& url, const std::string& file,
                                          const FileDigest& expected, IUpdaterView& view, std::string& error);
  // The new file held and checked against `expected`; nullptr (reason in `error`) otherwise.
  std::unique_ptr<IHeldFile> HoldChecked(const std::string& file, const FileDigest& expected, std::string& error);
  std::string Key(const std::string& path);
  // update.ini's RestartGuard=1: the guard ran before kv6 stopped it.
  void RestartGuardIfAsked();
  void RemoveTemporaries();

  Deps deps_;
  LanguageStrings language_;
  std::string appPath_;
  std::vector<std::string> temporaries_;
  // Fetched and checked, held until the swap.
  std::vector<SwapItem> pending_;
  std::optional<SwapItem> pendingSelf_;
  std::string note_;  // why a kept description of the installed release was ignored
  bool guardRestarted_ = false;
};

}  // namespace kv::ui
