// report.html: every autostart entry, one chapter per location group, with a
// table of contents that links to the chapters. A text file in the ANSI code
// page, lines ended by CR LF.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/entry.h"

namespace kv {

class IFileSystem;
class LanguageStrings;

// Language lines of the report.
inline constexpr size_t kReportSavedLine = 58;
inline constexpr size_t kReportEmptyFileLine = 61;
inline constexpr size_t kReportRootKeyLine = 64;
inline constexpr size_t kReportKeyLine = 65;
inline constexpr size_t kReportNameLine = 66;
inline constexpr size_t kReportValueLine = 67;
inline constexpr size_t kReportFolderLine = 68;
inline constexpr size_t kReportFileLine = 69;
inline constexpr size_t kReportCommandLine = 70;
inline constexpr size_t kReportContentsLine = 71;
inline constexpr size_t kReportTaskLine = 182;
inline constexpr size_t kReportServiceLine = 183;
inline constexpr size_t kReportDisplayNameLine = 184;

// &, <, > and " as character entity references.
std::string HtmlEscape(std::string_view text);

// The whole document. created: the date and time for the "Created:" line.
// The files of group 7 are read through `files` now; one that cannot be read
// shows like an empty one.
// fileLines, when given, names each entry's program file's signature and
// SHA-256; a row below the entry shows them (empty texts are left out).
struct ReportFileLines {
  std::string signature;
  std::string sha256;
};
using ReportFileFacts = std::function<ReportFileLines(const TAutostartEntry&)>;
std::string BuildReport(const AutostartTable& entries, const LanguageStrings& language, std::string_view created,
                        IFileSystem& files, const ReportFileFacts& fileLines = {});

}  // namespace kv
