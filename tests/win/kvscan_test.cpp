// kvscan as a user runs it: a separate process with its output in files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/groups.h"
#include "kvscan_output.h"
#include "win32/strconv.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::OwnedFile;
using wintest::OwnedRegValue;
using wintest::ProcessResult;
using wintest::ReadBytes;
using wintest::RunProcess;
using wintest::TempFolder;
using wintest::WriteBytes;

// Windows starts what this per-user key names at sign-in. The tests plant their values in the real
// key because kvscan runs as a process of its own and sees just what is in the registry.
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The scan also lists whatever else the machine starts, so the planted value is picked out by its
// name and counted, and nothing is expected of its position.
TEST(Kvscan, PrintsEachEntryAsOneJsonLineInUtf8WithTheKeysInOrder) {
  // Quotes, backslashes, a tab and a character outside ASCII in one value.
  OwnedRegValue value =
      OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvJson", L"C:\\Prog \"x\"\\caf\u00e9.exe\t1");
  TempFolder scratch;
  const ProcessResult run = RunProcess(KvscanPath(), {}, scratch.Path());
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  // Lines end in a bare LF. A carriage return here would mean that the output went through
  // text-mode translation.
  EXPECT_EQ(run.out.find('\r'), std::string::npos);

  const std::vector<std::string> keys = {"Kind",    "FileName", "RootOrSection", "KeyPath",
                                         "ValueName", "Value",  "WarnOnDelete",  "Active",
                                         "Caption", "Detail",   "Group",         "Checksum"};
  const std::vector<JsonObject> objects = ParseAll(run.out);
  ASSERT_FALSE(objects.empty());
  int found = 0;
  for (const JsonObject& object : objects) {
    std::vector<std::string> seen;
    for (const auto& field : object) seen.push_back(field.first);
    // Stops the test before the iterator arithmetic below can run past the end of a shorter list.
    // More keys may follow: 13 fields whose first 12 match still pass.
    ASSERT_GE(seen.size(), keys.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + keys.size()), keys) << "today's keys first";
    // The key order above is checked for every object; the values below just for the planted one.
    if (Field(object, "ValueName") != "KvJson") continue;
    ++found;
    // After the JSON escapes are undone the text is the planted one, with U+00E9 as its two UTF-8
    // bytes C3 A9.
    EXPECT_EQ(Field(object, "Value"), "C:\\Prog \"x\"\\caf\xc3\xa9.exe\t1");
    EXPECT_EQ(Field(object, "Group"), "0");
    EXPECT_EQ(Field(object, "Active"), "1");
    // HKEY_CURRENT_USER is 0x80000001, printed here as an unsigned decimal number. Read as signed
    // 32 bits it would be negative.
    EXPECT_EQ(Field(object, "RootOrSection"), "2147483649");
  }
  EXPECT_EQ(found, 1);
}

// UTF-8 could carry the letter U+0416, yet '?' is expected: the name is narrowed to the code page
// before the JSON is written. The data must still arrive, so the value has to be read by its real
// name and not by the narrowed one.
TEST(Kvscan, ListsARunValueWhoseNameIsOutsideTheCodePage) {
  OwnedRegValue value = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"KvHidden\u0416x", L"c:\\evil.exe");
  TempFolder scratch;
  const ProcessResult run = RunProcess(KvscanPath(), {}, scratch.Path());
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  int found = 0;
  for (const JsonObject& object : ParseAll(run.out)) {
    if (Field(object, "ValueName") != "KvHidden?x") continue;
    ++found;
    EXPECT_EQ(Field(object, "Value"), "c:\\evil.exe");
    EXPECT_EQ(Field(object, "Caption"), "KvHidden?x");
  }
  EXPECT_EQ(found, 1);
}

TEST(Kvscan, WrittenRecordFileDumpsToTheSameLines) {
  TempFolder scratch;
  const std::string records = scratch / "scan.dat";
  const ProcessResult written = RunProcess(KvscanPath(), {"--write", records}, scratch.Path());
  ASSERT_EQ(written.exitCode, 0u) << written.err;
  // With --write the records go to the file and standard output stays empty.
  EXPECT_EQ(written.out, "");
  const std::string bytes = ReadBytes(records);
  ASSERT_FALSE(bytes.empty());
  // A record takes 1800 bytes and the file holds nothing else, so three entries make 5400 bytes
  // and, by the last check of this test, three lines when dumped.
  EXPECT_EQ(bytes.size() % 1800, 0u);

  const ProcessResult dumped = RunProcess(KvscanPath(), {"--dump", records}, scratch.Path());
  // A fresh scan to compare with. The comparison relies on the machine's entries staying the same
  // from the --write run to this one.
  const ProcessResult scanned = RunProcess(KvscanPath(), {}, scratch.Path());
  ASSERT_EQ(dumped.exitCode, 0u) << dumped.err;
  EXPECT_EQ(dumped.out, scanned.out);
  EXPECT_EQ(Lines(dumped.out).size(), bytes.size() / 1800);
}

TEST(Kvscan, BadArgumentsAndUnusableFilesFailWithAMessage) {
  TempFolder scratch;
  // Used twice: as a baseline it must be refused, as a record file it is valid.
  ASSERT_TRUE(WriteBytes(scratch / "empty.dat", ""));
  // Exit code 2 stands for a command line that makes no sense (unknown option, missing or extra
  // operand, options that exclude each other), 1 for a sensible one whose file cannot be used.
  struct Case {
    std::vector<std::string> args;
    DWORD exitCode;
  };
  const Case cases[] = {
      {{"--bogus"}, 2},
      {{"scan"}, 2},
      {{"--dump"}, 2},
      {{"--write"}, 2},
      {{"--dump", "a.dat", "b.dat"}, 2},
      {{"--help", "x"}, 2},
      {{"--dump", scratch / "missing.dat"}, 1},
      {{"--write", scratch / "no folder\\scan.dat"}, 1},
      {{"--format", "xml"}, 2},
      {{"--format"}, 2},
      {{"--bom"}, 2},
      {{"--raw-text"}, 2},
      {{"--save-baseline", "a.kvb", "--compare", "b.kvb"}, 2},
      {{"--write", "a.dat", "--all-users"}, 2},
      {{"--dump", "a.dat", "--hash"}, 2},
      {{"--compare", scratch / "missing.kvb"}, 1},
      {{"--compare", scratch / "empty.dat"}, 1},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const ProcessResult run = RunProcess(KvscanPath(), c.args, scratch.Path());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    // A search backwards from position 0 can match at the very start alone, so this is a
    // starts-with test.
    EXPECT_EQ(run.err.rfind("kvscan: ", 0), 0u) << run.err;
  }

  // No bytes are zero records, so the dump succeeds and prints nothing.
  const ProcessResult empty = RunProcess(KvscanPath(), {"--dump", scratch / "empty.dat"}, scratch.Path());
  EXPECT_EQ(empty.exitCode, 0u);
  EXPECT_EQ(empty.out, "");
  const ProcessResult help = RunProcess(KvscanPath(), {"--help"}, scratch.Path());
  EXPECT_EQ(help.exitCode, 0u);
  EXPECT_NE(help.out.find("Usage: kvscan"), std::string::npos);
}

TEST(Kvscan, CsvKeepsATextThatStartsLikeAFormulaAsTextUnlessRawTextIsAsked) {
  // Names and commands are anyone's text, and a spreadsheet runs a cell that
  // starts like a formula whether or not the file has a byte order mark.
  struct Case {
    // The guard is an apostrophe before the first character, so KvCsvPlain, whose '=' comes later,
    // has two equal cells. In KvCsvCr the carriage return makes the field quoted, and the
    // apostrophe goes inside the quotes.
    std::wstring name, data;
    std::string rawCell, guardedCell;  // the Value field as CSV holds it
  };
  const Case cases[] = {
      {L"KvCsvEq", L"=cmd|' /c calc'!A1", "=cmd|' /c calc'!A1", "'=cmd|' /c calc'!A1"},
      {L"KvCsvPlus", L"+1+cmd", "+1+cmd", "'+1+cmd"},
      {L"KvCsvMinus", L"-2+3", "-2+3", "'-2+3"},
      {L"KvCsvAt", L"@SUM(1)", "@SUM(1)", "'@SUM(1)"},
      {L"KvCsvTab", L"\t=1", "\t=1", "'\t=1"},
      {L"KvCsvCr", L"\r=1", "\"\r=1\"", "\"'\r=1\""},
      {L"KvCsvPlain", L"C:\\x.exe =a", "C:\\x.exe =a", "C:\\x.exe =a"},
  };
  // The vector keeps the values alive through all four runs, which are compared with each other.
  std::vector<OwnedRegValue> planted;
  for (const Case& c : cases) planted.push_back(OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, c.name, c.data));
  // Here the name is the formula, since the guard must cover the ValueName column as well as
  // Value.
  OwnedRegValue formulaName = OwnedRegValue::Text(HKEY_CURRENT_USER, kRunKey, L"=KvCsvName()", L"C:\\n.exe");
  TempFolder scratch;
  const ProcessResult csv = RunProcess(KvscanPath(), {"--format", "csv"}, scratch.Path());
  const ProcessResult bom = RunProcess(KvscanPath(), {"--format", "csv", "--bom"}, scratch.Path());
  const ProcessResult raw = RunProcess(KvscanPath(), {"--format", "csv", "--raw-text"}, scratch.Path());
  const ProcessResult json = RunProcess(KvscanPath(), {}, scratch.Path());
  for (const ProcessResult* run : {&csv, &bom, &raw, &json}) ASSERT_EQ(run->exitCode, 0u) << run->err;
  EXPECT_EQ(bom.out.rfind("\xEF\xBB\xBF", 0), 0u);
  // Skips the three bytes EF BB BF.
  EXPECT_EQ(bom.out.substr(3), csv.out) << "the byte order mark alone differs";
  // The commas on both sides make the whole cell match: a search for +1+cmd does not hit '+1+cmd.
  // It works for a cell with neighbours on both sides, as ValueName and Value have.
  const auto has = [](const std::string& out, const std::string& cell) {
    return out.find("," + cell + ",") != std::string::npos;
  };
  const std::vector<JsonObject> objects = ParseAll(json.out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rawCell);
    EXPECT_TRUE(has(csv.out, c.guardedCell)) << csv.out;
    // For the plain case both cells are the same text, and demanding its absence would contradict
    // the line above.
    if (c.rawCell != c.guardedCell) {
      EXPECT_FALSE(has(csv.out, c.rawCell)) << "not as it is";
    }
    EXPECT_TRUE(has(raw.out, c.rawCell)) << raw.out;
    if (c.rawCell != c.guardedCell) {
      EXPECT_FALSE(has(raw.out, c.guardedCell)) << "every byte as it is";
    }
    bool inJson = false;
    for (const JsonObject& object : objects) {
      // The names and data are plain ASCII, so their narrowed bytes equal the UTF-8 ones.
      if (Field(object, "ValueName") == Narrow(c.name)) inJson = Field(object, "Value") == Narrow(c.data);
    }
    EXPECT_TRUE(inJson) << "JSON keeps every byte";
  }
  EXPECT_TRUE(has(csv.out, "'=KvCsvName()"));
  EXPECT_TRUE(has(raw.out, "=KvCsvName()"));
}

TEST(Kvscan, ExplorerInTheRootTakesItsCaptionFromKv6LngBesideTheProgram) {
  // A private copy of the program, so the language file beside it is ours.
  TempFolder install;
  const std::string exe = install / "kvscan.exe";
  ASSERT_TRUE(CopyFileW(Widen(KvscanPath()).c_str(), Widen(exe).c_str(), TRUE));
  OwnedFile explorer("c:\\explorer.exe", "MZ");
  // Returns the captions of all entries in group 8. Comparing the whole list also proves that
  // there is exactly one.
  auto group8Captions = [](const std::string& out) {
    std::vector<std::string> captions;
    for (const JsonObject& object : ParseAll(out))
      if (Field(object, "Group") == "8") captions.push_back(Field(object, "Caption"));
    return captions;
  };

  // Without a language file the entry is still listed, with an empty caption.
  ProcessResult run = RunProcess(exe, {}, install.Path());
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(group8Captions(run.out), std::vector<std::string>{""});

  std::string language;
  for (int i = 0; i < 9; ++i) language += "line " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(WriteBytes(install / "kv6.lng", language));  // lines 0 to 8 only
  run = RunProcess(exe, {}, install.Path());
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_NE(run.err.find("too short"), std::string::npos) << run.err;

  // The language file is in the ANSI code page, where FC is the u with two dots; the JSON has it
  // as C3 BC.
  ASSERT_TRUE(WriteBytes(install / "kv6.lng", language + "Explorer im Stammverzeichnis \xfc\r\n"));
  run = RunProcess(exe, {}, install.Path());
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(group8Captions(run.out), std::vector<std::string>{"Explorer im Stammverzeichnis \xc3\xbc"});
}

TEST(Kvscan, GroupsListsEachGroupOfTheTableWithItsNameFromKv6Lng) {
  TempFolder install;
  const std::string exe = install / "kvscan.exe";
  ASSERT_TRUE(CopyFileW(Widen(KvscanPath()).c_str(), Widen(exe).c_str(), TRUE));
  const auto groupsOf = [](const std::string& out) {
    std::vector<std::pair<std::string, std::string>> groups;
    for (const JsonObject& object : ParseAll(out)) groups.emplace_back(Field(object, "Group"), Field(object, "Name"));
    return groups;
  };
  std::vector<std::pair<std::string, std::string>> unnamed, named;
  // The expected rows come from the program's own table, so a new group needs no change here. Line
  // i of the language file reads "line i", which shows in the output which line a name was taken
  // from.
  for (const GroupInfo& group : group_table::kGroups) {
    unnamed.emplace_back(std::to_string(group.number), "");
    named.emplace_back(std::to_string(group.number), "line " + std::to_string(group.nameLine));
  }

  ProcessResult run = RunProcess(exe, {"--groups"}, install.Path());
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(groupsOf(run.out), unnamed) << "no kv6.lng: no names";

  std::string language;
  for (size_t i = 0; i < kGroupNameLines.back(); ++i) language += "line " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(WriteBytes(install / "kv6.lng", language));  // one line short of the last group's name
  run = RunProcess(exe, {"--groups"}, install.Path());
  EXPECT_EQ(run.exitCode, 1u);
  // The error comes before any row is printed.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("too short"), std::string::npos) << run.err;

  language += "line " + std::to_string(kGroupNameLines.back()) + "\r\n";
  ASSERT_TRUE(WriteBytes(install / "kv6.lng", language));
  run = RunProcess(exe, {"--groups"}, install.Path());
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(groupsOf(run.out), named);

  run = RunProcess(exe, {"--groups", "--format", "csv"}, install.Path());
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  // CSV lines end in CR LF, unlike the JSON lines.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "Group,Name\r\n");
  // The header is 12 bytes long (5 + 1 + 4 + 2), so group 0 is the first row after it.
  EXPECT_EQ(run.out.find("0,line 0\r\n"), 12u);

  // These options shape a scan, and --groups does not go with them.
  for (const char* other : {"--all-users", "--hash", "--signatures"}) {
    run = RunProcess(exe, {"--groups", other}, install.Path());
    EXPECT_EQ(run.exitCode, 2u) << other;
  }
}

}  // namespace
}  // namespace kv::win
