// kv6's start, without the window: which steps run in which order, and the
// one place where a failed start stops.
#pragma once

#include <string>

namespace kv::ui {

// The start of the main window, step by step. The window implements each step;
// steps that later features own may do nothing yet.
class IFormStartSteps {
 public:
  virtual ~IFormStartSteps() = default;
  virtual void SetAppPath() = 0;                // 1
  virtual bool LanguageFileExists() = 0;        // 2
  virtual void ReportMissingLanguageFile() = 0; // 2: the message box; the program then ends
  virtual void LoadLanguage() = 0;              // 3
  virtual void ApplyLanguage() = 0;             // 4
  virtual void FillGroupSelector() = 0;         // 5: the group names
  virtual void ScanAutostart() = 0;             // 6
  virtual void BackupStartupFiles() = 0;        // 7
  // 8 and 9: false, with the reason, when the data file cannot be read.
  virtual bool LoadDatabase(std::string& error) = 0;      // 8
  virtual bool LoadInactiveList(std::string& error) = 0;  // 9
  virtual void SelectFirstTab() = 0;            // 10: tab 0, then TabChange from the window
  virtual void SelectFirstGroup() = 0;          // 11: item 0, then the list fill
  virtual void UpdateGuardState() = 0;          // 12
  // The standard error box: error icon, OK, caption "Kelvane 6".
  virtual void ShowError(const std::string& text) = 0;
};

enum class StartOutcome {
  Completed,
  LanguageFileMissing,  // the program must end
  StoppedByError,       // shown once; the window opens with what was set up
};

// FormCreate: runs steps 1..12 in order. A data file that cannot be read, or an error
// thrown by a step (a language line the file lacks), is shown once through
// ShowError, and the remaining steps are skipped: the start catches in this
// one place.
StartOutcome RunMainWindowStart(IFormStartSteps& steps);

}  // namespace kv::ui
