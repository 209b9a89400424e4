/*
 * Builds the report as one string, writes it to report.html and later copies or removes that file.
 * SaveCopy reads the file back from disk, so it depends on an earlier successful Write and on
 * Close not having deleted it.
 */
#include "core/ui/report_model.h"

#include "core/language.h"
#include "core/file_hash.h"
#include "core/report.h"
#include "core/signature_cache.h"
#include "core/signatures.h"
#include "core/ui/signature_view.h"

namespace kv::ui {

ReportModel::ReportModel(IFileSystem& files, const std::string& appPath)
    : files_(files), path_(appPath + "report.html") {}

bool ReportModel::Write(const AutostartTable& entries, const LanguageStrings& language, const std::string& created,
                        std::string& error) {
  ReportFileFacts fileLines;
  SignatureCache cache;
  // Without VerifyWith both pointers are null and the callback stays unset. The callback captures
  // locals by reference, so it must not be kept beyond this call.
  if (signatures_ && system_) {
    fileLines = [&](const TAutostartEntry& entry) {
      const EntryProgram program = ProgramOfEntry(entry, files_, *system_);
      ReportFileLines facts;
      if (program.file.empty()) return facts;
      facts.signature = SignatureLine(language, cache.Check(*signatures_, files_, program.file));
      FileSha256(files_, program.file, facts.sha256);
      return facts;
    };
  }
  const std::string document = BuildReport(entries, language, created, files_, fileLines);
  if (files_.FileExists(path_)) {
    // Windows refuses to delete a read-only file, so the attributes are cleared first.
    files_.SetAttributes(path_, attr::Normal);
    files_.Delete(path_);
  }
  if (!files_.WriteWhole(path_, document)) {
    error = FormatTemplate(language.At(kReportNotWrittenLine), {path_});
    return false;
  }
  return true;
}

bool ReportModel::SaveCopy(const std::string& target, const LanguageStrings& language, IPrompts& prompts) {
  std::string document;
  // The read comes first, so a report that cannot be read leaves the target untouched; either
  // failure gives the same message, naming the target.
  if (!files_.ReadWhole(path_, document) || !files_.WriteWhole(target, document)) {
    prompts.Error(FormatTemplate(language.At(kReportNotSavedLine), {target}));
    return false;
  }
  prompts.Inform(language.At(kReportSavedLine));
  return true;
}

void ReportModel::Close() {
  if (!shownOutside_) files_.Delete(path_);
}

}  // namespace kv::ui
