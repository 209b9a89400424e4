/*
 * Calls the start steps one after another and turns a missing language file, a failed load or an
 * exception into an outcome that skips the rest.
 */
#include "core/ui/main_start_model.h"

#include <exception>

namespace kv::ui {

StartOutcome RunMainWindowStart(IFormStartSteps& steps) {
  try {
    steps.SetAppPath();
    if (!steps.LanguageFileExists()) {
      steps.ReportMissingLanguageFile();
      return StartOutcome::LanguageFileMissing;
    }
    steps.LoadLanguage();
    steps.ApplyLanguage();
    steps.FillGroupSelector();
    steps.ScanAutostart();
    steps.BackupStartupFiles();
    std::string error;
    // The || stops at the first failure, so the inactive list is not loaded after a failed
    // database.
    if (!steps.LoadDatabase(error) || !steps.LoadInactiveList(error)) {
      steps.ShowError(error);
      return StartOutcome::StoppedByError;
    }
    steps.SelectFirstTab();
    steps.SelectFirstGroup();
    steps.UpdateGuardState();
    return StartOutcome::Completed;
  } catch (const std::exception& error) {
    steps.ShowError(error.what());
  } catch (...) {
    steps.ShowError("Unknown error");
  }
  return StartOutcome::StoppedByError;
}

}  // namespace kv::ui
