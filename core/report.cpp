/*
 * Builds the HTML report of the autostart entries as one string. BuildReport walks the group table
 * twice, first for the linked contents and then for one chapter per group, and fills each chapter
 * with the entries that carry its number. The group's chapter kind selects the columns, in
 * HeadingLine for the titles and in EntryLine for the cells, so a change to one needs the same
 * change in the other. Text taken from entries and files is escaped before it reaches the row
 * helpers, which add it as it stands.
 */
#include "core/report.h"

#include <cstdint>

#include "core/groups.h"
#include "core/language.h"
#include "core/paths.h"
#include "core/platform.h"

namespace kv {
namespace {

constexpr std::string_view kEol = "\r\n";

// The text lines of a start-up file (ReportChapter::FileLines), each followed by
// <br>; line 61 for a file without lines (or one that can no longer be read).
std::string FileContentCell(IFileSystem& files, std::string_view path, const LanguageStrings& language) {
  std::string bytes;
  std::vector<std::string> lines;
  // A failed read leaves lines empty, so a file that has vanished and one without content end in
  // the same message.
  if (files.ReadWhole(path, bytes)) lines = SplitLines(bytes);
  if (lines.empty()) return language.At(kReportEmptyFileLine);
  std::string cell;
  for (const std::string& line : lines) cell += HtmlEscape(line) + "<br>";
  return cell;
}

// Writes no opening row tag: BuildReport has already opened the row, with its style, on the line
// before.
std::string Heading(const LanguageStrings& language, std::initializer_list<size_t> lines) {
  std::string row;
  for (size_t line : lines) row += "<td>" + language.At(line) + "</td>";
  return row + "</tr>";
}

// A table row of four cells (the registry chapters), the third indented by a space.
std::string FourCellRow(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
  // The cells must arrive escaped. The row helpers cannot escape them, because a cell may hold
  // markup of its own, such as the line breaks from FileContentCell.
  return "<tr><td nowrap>" + a + "</td><td nowrap>" + b + "</td><td nowrap>&nbsp;" + c + "</td><td nowrap>" + d +
         "</td></tr>";
}

// A table row of three cells, the third indented by a space.
std::string ThreeCellRow(const std::string& a, const std::string& b, const std::string& c) {
  return "<tr><td nowrap>" + a + "</td><td nowrap>" + b + "</td><td nowrap>&nbsp;" + c + "</td></tr>";
}

// A table row of two cells, the first at the top (a file's lines may follow in the second).
std::string TwoCellRow(const std::string& a, const std::string& b) {
  return "<tr><td valign=\"top\" nowrap>" + a + "</td><td nowrap>" + b + "</td></tr>";
}

std::string HeadingLine(ReportChapter chapter, const LanguageStrings& language) {
  switch (chapter) {
    case ReportChapter::RegistryValues:
      return Heading(language, {kReportRootKeyLine, kReportKeyLine, kReportNameLine, kReportValueLine});
    case ReportChapter::StartupFolder:
      return Heading(language, {kReportFolderLine, kReportFileLine, kReportCommandLine});
    case ReportChapter::IniValues: return Heading(language, {kReportFileLine, kReportNameLine, kReportValueLine});
    case ReportChapter::FileLines: return Heading(language, {kReportFileLine, kReportValueLine});
    case ReportChapter::Tasks: return Heading(language, {kReportTaskLine, kReportCommandLine});
    case ReportChapter::Services:
      return Heading(language, {kReportServiceLine, kReportDisplayNameLine, kReportCommandLine});
    // Files leaves the switch here and gets the return below, which also covers a value without a
    // case.
    case ReportChapter::Files: break;
  }
  return "<td>" + language.At(kReportFolderLine) + "</td><td>&nbsp;</td></tr>";
}

std::string EntryLine(ReportChapter chapter, const TAutostartEntry& e, const LanguageStrings& language,
                      IFileSystem& files) {
  const auto esc = [](const ShortString& s) { return HtmlEscape(s.View()); };
  switch (chapter) {
    case ReportChapter::RegistryValues:
      return FourCellRow(HtmlEscape(RootKeyName(e.RootOrSection.View())), esc(e.KeyPath), esc(e.ValueName),
                         esc(e.Value));
    case ReportChapter::StartupFolder:
      return ThreeCellRow(HtmlEscape(FolderOf(e.FileName.View())), esc(e.Caption), esc(e.Detail));
    case ReportChapter::IniValues: return ThreeCellRow(esc(e.FileName), esc(e.ValueName), esc(e.Value));
    case ReportChapter::FileLines:
      // The file is read while the report is built, so the cell shows its content at that moment
      // and not when the entry was collected.
      return TwoCellRow(esc(e.FileName), FileContentCell(files, e.FileName.View(), language));
    case ReportChapter::Tasks: return TwoCellRow(esc(e.Caption), esc(e.Detail));
    case ReportChapter::Services: return ThreeCellRow(esc(e.ValueName), esc(e.Caption), esc(e.Detail));
    case ReportChapter::Files: break;
  }
  return TwoCellRow(esc(e.FileName), esc(e.Caption));
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each input character is looked at once, so the "&" of an inserted entity is not escaped again:
  // "<&" becomes "&lt;&amp;". Apostrophes pass unchanged, so an attribute holding this text needs
  // double quotes.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

std::string BuildReport(const AutostartTable& entries, const LanguageStrings& language, std::string_view created,
                        IFileSystem& files, const ReportFileFacts& fileLines) {
  std::string contents = "<b>" + language.At(kReportContentsLine) +
                         "</b><div style=\"margin-left:50px;font-size:10px\">";
  for (const GroupInfo& group : group_table::kGroups) {
    // Group 0 gets no break before it, which keeps an empty line from opening the contents.
    if (group.number > 0) contents += "<br>";
    contents += "<a href=\"#chapter" + std::to_string(group.number) + "\">" + language.At(group.nameLine) + "</a>";
  }
  contents += "</div>";

  std::string doc;
  // Appends to doc itself, so the order of the calls is the order of the page.
  const auto line = [&doc](std::string_view text) {
    doc += text;
    doc += kEol;
  };
  line("<html><head><title>Kelvane 6 Report</title><style>h1 {font-size:15px;font-weight:bold} table "
       "{font-family:arial,verdana;font-size:12px}</style></head><body style=\"font-family:arial,verdana;"
       "font-size:14px\" topmargin=\"0\" leftmargin=\"5\"><a name=\"top\">&nbsp;</a>");
  // The paragraph and span opened here are closed by the next call.
  line("<p style=\"font-size:18px;font-weight:bold;text-align:center\">Kelvane 6 Report<br><span "
       "style=\"font-size:14px\">");
  line(FormatTemplate(language.At(kReportCreatedLine), {created}) + "</span></p>");
  line(contents + "<hr>");
  const std::string toTop =
      "<div align=\"right\" style=\"font-size:12px\"><a href=\"#top\">" + language.At(kReportTopLine) + "</a></div>";
  for (const GroupInfo& group : group_table::kGroups) {
    // The anchor must be spelled like the link in the contents, "chapter" and the group's number,
    // or the link leads nowhere.
    line("<a name=\"chapter" + std::to_string(group.number) + "\">&nbsp;</a>");
    line("<h1>" + language.At(group.nameLine) + "</h1>");
    line("<table style=\"margin-left:30px\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\" width=\"90%\">\t"
         "<tr style=\"font-weight:bold\" bgcolor=\"#f0f0f0\">");
    line(HeadingLine(group.chapter, language));
    for (const TAutostartEntry& e : entries) {
      // The whole table is scanned for each group, so entries keep their table order within a
      // chapter. An entry whose number matches no group does not appear.
      if (e.Group != group.number) continue;
      line(EntryLine(group.chapter, e, language, files));
      // fileLines may be empty; the report then has no extra rows. Otherwise it is called once for
      // every entry written.
      if (fileLines) {
        const ReportFileLines facts = fileLines(e);
        std::string cell = HtmlEscape(facts.signature);
        // With both facts the cell reads as signature, break, hash; with only a hash there is no
        // leading break, and with neither no row is written. The std::string is needed because two
        // character pointers cannot be added.
        if (!facts.sha256.empty()) cell += (cell.empty() ? "" : "<br>") + std::string("SHA-256: ") + facts.sha256;
        // Four columns are the width of the widest table, the registry chapter's.
        if (!cell.empty()) line("<tr><td colspan=\"4\" style=\"font-size:11px\">" + cell + "</td></tr>");
      }
    }
    line("</table><br>");
    line(toTop);
  }
  line("</body></html>");
  return doc;
}

// The language supplies the date pattern, so the form of the time changes with the language
// strings and not with this code.
std::string ReportCreatedTime(const LanguageStrings& language, const DateTime& now) {
  return FormatDateTime(language.At(kReportDateFormatLine), now);
}

}  // namespace kv
