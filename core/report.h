// report.html: every autostart entry, one chapter per location group, with a
// table of contents that links to the chapters. A text file in the ANSI code
// page, lines ended by CR LF.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/entry.h"
#include "core/language_lines.h"

namespace kv {

class IFileSystem;
class LanguageStrings;
struct DateTime;

// &, <, > and " as character entity references.
std::string HtmlEscape(std::string_view text);

// The whole document. created: the date and time for the line that says when
// the report was made (kReportCreatedLine).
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

// The report's date and time: `now` in the language file's picture
// (kReportDateFormatLine), so a German report reads 18.12.2026 07:05:09
// whatever the machine's own settings.
std::string ReportCreatedTime(const LanguageStrings& language, const DateTime& now);

}  // namespace kv
