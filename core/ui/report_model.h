// TReportForm without the window: writing report.html into the program
// folder, saving a copy and what Close does with the file.
#pragma once

#include <string>

#include "core/entry.h"
#include "core/language_lines.h"
#include "core/platform.h"
#include "core/ui/prompts.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

class ReportModel {
 public:
  ReportModel(IFileSystem& files, const std::string& appPath);

  const std::string& ReportPath() const { return path_; }
  // Each entry's program file is verified and hashed for the report.
  void VerifyWith(ISignatures& signatures, ISystem& system) {
    signatures_ = &signatures;
    system_ = &system;
  }

  // FormShow: replaces report.html (also a read-only one left from before).
  // False with the reason in `error` when it cannot be written: no report is shown.
  bool Write(const AutostartTable& entries, const LanguageStrings& language, const std::string& created,
             std::string& error);

  // The report went to the user's own browser instead of the embedded view.
  // That browser reads the file in its own time, so Close leaves it; the next
  // report replaces it.
  void ShownOutside() { shownOutside_ = true; }

  // SaveBtnClick after the file dialog: copies report.html over `target` and
  // says line 58, or shows the error.
  bool SaveCopy(const std::string& target, const LanguageStrings& language, IPrompts& prompts);

  // CloseBtnClick: removes report.html unless the user's browser was given it.
  void Close();

 private:
  IFileSystem& files_;
  std::string path_;
  bool shownOutside_ = false;
  ISignatures* signatures_ = nullptr;
  ISystem* system_ = nullptr;
};

}  // namespace kv::ui
