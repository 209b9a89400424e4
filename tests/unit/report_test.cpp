/*
 * Checks the HTML report line by line, then the model that writes, copies and removes its file. A
 * made-up language file gives each text a known value, and BuildReport turns the entry table into
 * four opening lines, six lines per group and a closing line, plus one line per entry. Rows are
 * found by position, so tests with entries must add the rows of earlier chapters to the index. The
 * last test repeats the date and link checks with the language files that ship.
 */
#include "core/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/groups.h"
#include "core/language.h"
#include "core/ui/report_model.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/shipped_language.h"

namespace kv {
namespace {

LanguageStrings Language() {
  // Every line starts as a dash, so a text taken from a line that is not set below shows up in the
  // output.
  std::vector<std::string> lines(language_lines::LineCount(language_lines::kKv6), "-");
  for (int g = 0; g < kGroupCount; ++g) lines[GroupNameLine(g)] = "Group" + std::to_string(g);
  lines[182] = "Task";
  lines[183] = "Service";
  lines[184] = "Display";
  lines[58] = "Saved.";
  lines[61] = "(empty)";
  lines[kReportCreatedLine] = "Created: %s";
  lines[kReportTopLine] = "Top";
  lines[ui::kReportNotWrittenLine] = "Not written: %s";
  lines[ui::kReportNotSavedLine] = "Not saved: %s";
  const char* headings[] = {"Root", "Key", "Name", "Value", "Folder", "File", "Command", "Contents"};
  for (size_t i = 0; i < 8; ++i) lines[64 + i] = headings[i];
  return LanguageStrings(std::move(lines));
}

std::vector<std::string> Lines(const std::string& doc) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each turn cuts up to the next CR LF and goes on behind it. In "a\r\nb\r\n" the cuts come at 1
  // and 4, and start ends at 6, the length of the text.
  for (size_t end; (end = doc.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(doc.substr(start, end - start));
  }
  // Text left behind the last CR LF would be lost from the result, so it is reported here as a
  // failure.
  EXPECT_EQ(start, doc.size()) << "text after the last CR LF";
  return lines;
}

// Starts from a zeroed entry, so fields that a test does not set stay empty.
TAutostartEntry Entry(uint8_t group, uint8_t kind) {
  TAutostartEntry e = ZeroEntry();
  e.Group = group;
  e.Kind = kind;
  return e;
}

size_t Count(const std::string& text, std::string_view what) {
  size_t n = 0;
  // The search moves on by one character, so overlapping matches count too: "aa" is found twice in
  // "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// GoogleTest makes a new fixture for each test, so files added to machine in one do not reach
// another. The date passed to Build is fixed, which keeps the output the same on each run.
class ReportTest : public ::testing::Test {
 protected:
  fake::FakePlatform machine;
  LanguageStrings language = Language();
  std::string Build(const AutostartTable& entries) {
    return BuildReport(entries, language, "15.12.2026 04:56:53", machine.files);
  }
};

TEST(HtmlEscape, ReplacesTheFourSpecialCharacters) {
  // The & of the text is escaped but the & of the new entities is not: replacing < before & would
  // turn &lt; into &amp;lt;. The single quote stays as it is.
  EXPECT_EQ(HtmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(HtmlEscape(""), "");
}

TEST_F(ReportTest, EmptyTableGivesTitleContentsAndAnEmptyChapterPerGroup) {
  const auto lines = Lines(Build({}));
  // Four lines come before the first chapter, each chapter takes six (anchor, heading, table
  // start, column headings, table end, link to the top), and one line closes the page.
  ASSERT_EQ(lines.size(), 4u + static_cast<size_t>(kGroupCount) * 6u + 1u);
  EXPECT_EQ(lines[0].rfind("<html><head><title>Kelvane 6 Report</title>", 0), 0u);
  EXPECT_NE(lines[0].find("</head><body style=\"font-family:arial,verdana;font-size:14px\" topmargin=\"0\" "
                          "leftmargin=\"5\"><a name=\"top\">&nbsp;</a>"),
            std::string::npos);
  EXPECT_EQ(lines[2], "Created: 15.12.2026 04:56:53</span></p>");
  // The contents: a link per group, <br> after each but the last.
  std::string contents = "<b>Contents</b><div style=\"margin-left:50px;font-size:10px\">";
  for (int g = 0; g < kGroupCount; ++g) {
    contents += "<a href=\"#chapter" + std::to_string(g) + "\">Group" + std::to_string(g) + "</a>";
    if (g + 1 < kGroupCount) contents += "<br>";
  }
  EXPECT_EQ(lines[3], contents + "</div><hr>");
  for (int g = 0; g < kGroupCount; ++g) {
    SCOPED_TRACE(g);
    // Without entries the chapters are evenly spaced: chapter 5 starts at 4 + 5 * 6 = 34, and its
    // column headings are at 37.
    const size_t at = 4 + static_cast<size_t>(g) * 6;
    EXPECT_EQ(lines[at], "<a name=\"chapter" + std::to_string(g) + "\">&nbsp;</a>");
    EXPECT_EQ(lines[at + 1], "<h1>Group" + std::to_string(g) + "</h1>");
    EXPECT_EQ(lines[at + 2],
              "<table style=\"margin-left:30px\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\" width=\"90%\">\t"
              "<tr style=\"font-weight:bold\" bgcolor=\"#f0f0f0\">");
    EXPECT_EQ(lines[at + 4], "</table><br>");
    EXPECT_EQ(lines[at + 5], "<div align=\"right\" style=\"font-size:12px\"><a href=\"#top\">Top</a></div>");
  }
  EXPECT_EQ(lines[4 + 3], "<td>Root</td><td>Key</td><td>Name</td><td>Value</td></tr>");
  EXPECT_EQ(lines[4 + 5 * 6 + 3], "<td>Folder</td><td>File</td><td>Command</td></tr>");
  EXPECT_EQ(lines[4 + 6 * 6 + 3], "<td>File</td><td>Name</td><td>Value</td></tr>");
  EXPECT_EQ(lines[4 + 7 * 6 + 3], "<td>File</td><td>Value</td></tr>");
  EXPECT_EQ(lines[4 + 8 * 6 + 3], "<td>Folder</td><td>&nbsp;</td></tr>");
  // These groups use the same four columns as group 0.
  for (int g : {9, 10, 11}) EXPECT_EQ(lines[4 + g * 6 + 3], lines[4 + 3]) << g;
  EXPECT_EQ(lines[4 + 12 * 6 + 3], "<td>Task</td><td>Command</td></tr>");
  EXPECT_EQ(lines[4 + 13 * 6 + 3], "<td>Service</td><td>Display</td><td>Command</td></tr>");
  EXPECT_EQ(lines.back(), "</body></html>");
}

TEST_F(ReportTest, EntriesAreEscapedAndPlacedInTheirChapterInTableOrder) {
  AutostartTable entries;
  TAutostartEntry run = Entry(0, kRegistryValue);
  // The root is kept as decimal text: 2147483649 is 0x80000001, HKEY_CURRENT_USER, and 2147483650
  // further down is 0x80000002, HKEY_LOCAL_MACHINE.
  run.RootOrSection.Assign("2147483649");
  run.KeyPath.Assign("Software\\Run");
  run.ValueName.Assign("A&B");
  run.Value.Assign("\"c:\\x.exe\" <arg>");
  run.Active = 0;  // deactivated entries are listed alike
  entries.push_back(run);
  TAutostartEntry badRoot = run;
  // 12 is no registry root, so the row is still written but its first cell stays empty.
  badRoot.RootOrSection.Assign("12");
  badRoot.ValueName.Assign("");
  entries.push_back(badRoot);
  TAutostartEntry link = Entry(5, kFile);
  link.FileName.Assign("C:\\Users\\u\\Start Menu\\Startup\\tool.lnk");
  link.Caption.Assign("tool.lnk");
  link.Detail.Assign("C:\\tool.exe");
  entries.push_back(link);
  TAutostartEntry ini = Entry(6, kIniValue);
  ini.FileName.Assign("C:\\WINDOWS\\win.ini");
  ini.ValueName.Assign("run");
  ini.Value.Assign("");
  entries.push_back(ini);
  TAutostartEntry explorer = Entry(8, kFile);
  explorer.FileName.Assign("c:\\explorer.exe");
  explorer.Caption.Assign("explorer.exe");
  entries.push_back(explorer);
  TAutostartEntry debugger = run;
  debugger.Group = group::Hijacks;
  debugger.RootOrSection.Assign("2147483650");
  debugger.KeyPath.Assign("\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\sethc.exe");
  debugger.ValueName.Assign("Debugger");
  debugger.Value.Assign("cmd.exe");
  entries.push_back(debugger);
  TAutostartEntry task = Entry(group::Tasks, kTask);
  task.Caption.Assign("\\Updater <x>");
  task.Detail.Assign("C:\\u.exe /run");
  entries.push_back(task);
  TAutostartEntry service = Entry(group::Services, kService);
  service.ValueName.Assign("svc");
  service.Caption.Assign("The Service");
  service.Detail.Assign("\"C:\\Program Files\\s.exe\" -k");
  entries.push_back(service);

  const auto lines = Lines(Build(entries));
  // Four opening lines, six per earlier chapter, then the four lines that precede a chapter's
  // first row. It does not count rows of earlier chapters, so it fits group 0 only; the others add
  // their shift by hand.
  auto at = [&](int group, size_t row) { return lines.at(4 + static_cast<size_t>(group) * 6 + 4 + row); };
  ASSERT_EQ(lines.size(), 4u + static_cast<size_t>(kGroupCount) * 6u + 1u + entries.size());
  EXPECT_EQ(at(0, 0),
            "<tr><td nowrap>HKEY_CURRENT_USER</td><td nowrap>Software\\Run</td><td nowrap>&nbsp;A&amp;B</td>"
            "<td nowrap>&quot;c:\\x.exe&quot; &lt;arg&gt;</td></tr>");
  EXPECT_EQ(at(0, 1).rfind("<tr><td nowrap></td><td nowrap>Software\\Run</td><td nowrap>&nbsp;</td>", 0), 0u);
  // Chapter 5 comes after chapter 0's two rows: shift by two.
  EXPECT_EQ(lines.at(4 + 5 * 6 + 4 + 2),
            "<tr><td nowrap>C:\\Users\\u\\Start Menu\\Startup\\</td><td nowrap>tool.lnk</td><td nowrap>&nbsp;"
            "C:\\tool.exe</td></tr>");
  // Shifted by three: the two registry rows and the link. The empty value becomes &nbsp; so that
  // the cell is not blank.
  EXPECT_EQ(lines.at(4 + 6 * 6 + 4 + 3),
            "<tr><td nowrap>C:\\WINDOWS\\win.ini</td><td nowrap>run</td><td nowrap>&nbsp;</td></tr>");
  EXPECT_EQ(lines.at(4 + 8 * 6 + 4 + 4),
            "<tr><td valign=\"top\" nowrap>c:\\explorer.exe</td><td nowrap>explorer.exe</td></tr>");
  // The later chapters, each shifted by the five rows before them.
  EXPECT_EQ(lines.at(4 + 11 * 6 + 4 + 5),
            "<tr><td nowrap>HKEY_LOCAL_MACHINE</td><td nowrap>\\Software\\Microsoft\\Windows NT\\CurrentVersion\\"
            "Image File Execution Options\\sethc.exe</td><td nowrap>&nbsp;Debugger</td><td nowrap>cmd.exe</td></tr>");
  EXPECT_EQ(lines.at(4 + 12 * 6 + 4 + 6),
            "<tr><td valign=\"top\" nowrap>\\Updater &lt;x&gt;</td><td nowrap>C:\\u.exe /run</td></tr>");
  EXPECT_EQ(lines.at(4 + 13 * 6 + 4 + 7),
            "<tr><td nowrap>svc</td><td nowrap>The Service</td><td nowrap>&nbsp;&quot;C:\\Program Files\\s.exe&quot; "
            "-k</td></tr>");
}

TEST_F(ReportTest, Group7CellHoldsTheFileLinesOrLine61) {
  // CR LF, a lone LF and the unfinished last line each end in one <br>, and the text of the file
  // is escaped like any other.
  machine.files.AddFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nSET A=<1>\nPATH C:\\DOS");
  machine.files.AddFile("C:\\CONFIG.SYS", "");
  AutostartTable entries;
  for (const char* file : {"C:\\AUTOEXEC.BAT", "C:\\CONFIG.SYS", "C:\\GONE.BAT"}) {
    TAutostartEntry e = Entry(7, kFile);
    e.FileName.Assign(file);
    entries.push_back(e);
  }
  const auto lines = Lines(Build(entries));
  // No earlier chapter has rows here, so the first one is at 4 + 42 + 4 = 50.
  const size_t first = 4 + 7 * 6 + 4;
  EXPECT_EQ(lines.at(first),
            "<tr><td valign=\"top\" nowrap>C:\\AUTOEXEC.BAT</td><td nowrap>@ECHO OFF<br>SET A=&lt;1&gt;<br>"
            "PATH C:\\DOS<br></td></tr>");
  EXPECT_EQ(lines.at(first + 1), "<tr><td valign=\"top\" nowrap>C:\\CONFIG.SYS</td><td nowrap>(empty)</td></tr>");
  // A file that does not exist gives the same text as an empty one, and the report is still built.
  EXPECT_EQ(lines.at(first + 2), "<tr><td valign=\"top\" nowrap>C:\\GONE.BAT</td><td nowrap>(empty)</td></tr>");
}

TEST_F(ReportTest, ModelReplacesAReadOnlyReportSavesCopiesAndRemovesTheFileOnClose) {
  const std::string app = "C:\\Program Files\\Kelvane\\";
  // The read-only attribute left on an older report must not stop Write from replacing it.
  machine.files.AddFile(app + "report.html", "old", attr::ReadOnly);
  ui::ReportModel model(machine.files, app);
  std::string error;
  ASSERT_TRUE(model.Write({}, language, "now", error)) << error;
  const std::string written = machine.files.Find(app + "report.html")->content;
  EXPECT_EQ(Count(written, "<h1>"), static_cast<size_t>(kGroupCount));

  fake::ScriptedPrompts prompts;
  // The target already exists, so SaveCopy has to overwrite it and not refuse.
  machine.files.AddFile("C:\\copy.html", "older copy");
  EXPECT_TRUE(model.SaveCopy("C:\\copy.html", language, prompts));
  EXPECT_EQ(machine.files.Find("C:\\copy.html")->content, written);
  EXPECT_EQ(prompts.Texts(fake::ScriptedPrompts::Kind::Inform), std::vector<std::string>{"Saved."});

  // A failed copy says so instead of line 58.
  EXPECT_FALSE(model.SaveCopy("C:\\NoSuchFolder\\copy.html", language, prompts));
  EXPECT_EQ(prompts.Texts(fake::ScriptedPrompts::Kind::Error),
            std::vector<std::string>{"Not saved: C:\\NoSuchFolder\\copy.html"});
  // Still one message from the first copy: a failed copy must not also announce success.
  EXPECT_EQ(prompts.Texts(fake::ScriptedPrompts::Kind::Inform).size(), 1u);

  model.Close();
  EXPECT_FALSE(machine.files.FileExists(app + "report.html"));
}

TEST_F(ReportTest, ModelKeepsTheFileForTheUsersBrowser) {
  const std::string app = "C:\\Program Files\\Kelvane\\";
  // The folder has to exist in the fake, since Write does not create it; the next test shows the
  // failure without it.
  machine.files.AddFolder("C:\\Program Files\\Kelvane");
  ui::ReportModel model(machine.files, app);
  std::string error;
  ASSERT_TRUE(model.Write({}, language, "now", error)) << error;
  // Once the report has been shown outside, Close must leave the file, because the browser may
  // still need to load it.
  model.ShownOutside();
  model.Close();
  EXPECT_TRUE(machine.files.FileExists(app + "report.html"));
}

TEST_F(ReportTest, ModelReportsAReportThatCannotBeWritten) {
  ui::ReportModel model(machine.files, "C:\\Missing\\");
  std::string error;
  EXPECT_FALSE(model.Write({}, language, "now", error));
  // The path takes the place of %s in the message, so the user sees which file could not be
  // written.
  EXPECT_EQ(error, "Not written: C:\\Missing\\report.html");
}

// The report speaks the language file's language, its date included, whatever
// the machine's own date format.
TEST_F(ReportTest, TheShippedFilesSayWhenAndLinkToTheTopInTheirLanguage) {
  // Day and month differ, so a swapped order would show, and the one-digit day, hour, minute and
  // second prove the padding: 8 becomes 08 and 7:5:9 becomes 07:05:09.
  const DateTime now{2026, 12, 8, 7, 5, 9};
  struct Case {
    const char* file;
    std::string created;
    std::string top;
  };
  const Case cases[] = {
      {"lang/kv6.lng", "Erstellt: 08.12.2026 07:05:09", "Nach oben"},
      {"lang/en/kv6.lng", "Created: 2026-12-08 07:05:09", "Top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const LanguageStrings shipped(test::ShippedLanguageLines(c.file));
    const auto lines = Lines(BuildReport({}, shipped, ReportCreatedTime(shipped, now), machine.files));
    // Stops before the two index reads below if the report is too short.
    ASSERT_GT(lines.size(), 9u);
    EXPECT_EQ(lines[2], c.created + "</span></p>");
    EXPECT_EQ(lines[9], "<div align=\"right\" style=\"font-size:12px\"><a href=\"#top\">" + c.top + "</a></div>");
  }
}

}  // namespace
}  // namespace kv
