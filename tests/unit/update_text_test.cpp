// The texts of the update protocol: the check's answer, the file list's
// delimited-text rule, the placeholders and plain file names.
#include <gtest/gtest.h>

#include "core/delimited_text.h"
#include "core/release.h"
#include "core/update_check.h"
#include "tests/fakes/fake_platform.h"

namespace kv {
namespace {

TEST(UpdateAnswer, ReadsTheFirstWordAsAWholeNumber) {
  struct Row {
    const char* body;
    std::optional<int64_t> expected;
  };
  // Blanks and control characters before the first word are skipped, and text holding nothing else
  // counts as 0. A word that is present must be a number as a whole and at most 32 characters
  // long, so 32 zeros and a 1 are refused although their value is small. A number too big for 64
  // bits becomes INT64_MAX. The literals with DEL are split because a hex escape would take the
  // following digit as part of itself.
  const Row rows[] = {
      {"", 0},
      {" \r\n\t \r\n", 0},
      {"1", 1},
      {"\r\n  1\r\n", 1},
      {"1\r\nsecond line\r\n", 1},
      {"1 words after it", 1},
      {"1\tTAB", 1},
      {"-1", -1},
      {"+1", 1},
      {"0\r\n", 0},
      {"2", 2},
      {"00000000000000000000000000000001", 1},        // 32 characters
      {"999999999999999999999999999", INT64_MAX},    // no overflow, just "another number"
      {"1abc", std::nullopt},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {"1.0", std::nullopt},
      {"1-", std::nullopt},
      {"000000000000000000000000000000001", std::nullopt},  // 33 characters
      {"<html>1</html>", std::nullopt},
      // DEL ends a word like the other control characters; where the number
      // should start it leaves no word (read at front() of an empty word before).
      {"\x7F", std::nullopt},
      {"\x7F" "1", std::nullopt},
      {" \r\n\x7F", std::nullopt},
      {"1\x7F" "2", 1},
  };
  for (const Row& row : rows) {
    // PrintToString escapes control characters, which keeps the trace of a failing row readable.
    SCOPED_TRACE(testing::PrintToString(std::string(row.body)));
    EXPECT_EQ(ParseUpdateAnswer(row.body), row.expected);
  }
}

TEST(UpdateServer, ComesFromTheSettingElseTheMakersHost) {
  fake::FakeRegistry registry;
  EXPECT_EQ(ReadUpdateServer(registry), "http://update.kelvane.example/");
  // The setting is stored without a final slash and comes back with one. The addresses below are
  // the server text with a path added, so the slash has to be there.
  registry.SetString(RootKey::LocalMachine, "Software\\Kelvane\\6", "UpdateServer", "http://127.0.0.1:8080");
  const std::string server = ReadUpdateServer(registry);
  EXPECT_EQ(server, "http://127.0.0.1:8080/");
  EXPECT_EQ(CheckAddress(server), "http://127.0.0.1:8080/update/checkforupdate.php?version=6.02");
  EXPECT_EQ(FileListAddress(server), "http://127.0.0.1:8080/update/filelist.txt");
  EXPECT_EQ(DownloadBaseAddress(server), "http://127.0.0.1:8080/update/");
  EXPECT_EQ(ManifestAddress(server), "http://127.0.0.1:8080/update/manifest.txt");
  EXPECT_EQ(ManifestSignatureAddress(server), "http://127.0.0.1:8080/update/manifest.sig");
  // An empty setting counts as none, and the default host is used again.
  registry.SetString(RootKey::LocalMachine, "Software\\Kelvane\\6", "UpdateServer", "");
  EXPECT_EQ(ReadUpdateServer(registry), "http://update.kelvane.example/");
}

using Fields = std::vector<std::string>;

TEST(DelimitedText, SplitsLikeTheStringListRule) {
  struct Row {
    const char* line;
    Fields fields;
  };
  // A doubled quote inside a quoted field stands for one quote. The closing quote ends the field,
  // so "ab"cd gives two fields, and a quote that is never closed takes the rest of the line, the
  // bar included.
  const Row rows[] = {
      {"kv6.exe|{APPPATH}", {"kv6.exe", "{APPPATH}"}},
      {"  kv6.exe  |  {APPPATH}  ", {"kv6.exe", "{APPPATH}"}},
      {"my file.txt|{APPPATH}", {"my", "file.txt", "{APPPATH}"}},  // a blank ends an unquoted field
      {"\"my file.txt\"|{APPPATH}", {"my file.txt", "{APPPATH}"}},
      {"\"say \"\"hi\"\".txt\"|C:\\x\\", {"say \"hi\".txt", "C:\\x\\"}},
      {"\"\"|x", {"", "x"}},
      {"\"unclosed|x", {"unclosed|x"}},
      {"\"ab\"cd|x", {"ab", "cd", "x"}},
      {"a|", {"a", ""}},          // a trailing "|" adds an empty field
      {"a| ", {"a"}},             // ... only as the very last character
      {"a||b", {"a", "", "b"}},
      {"|a", {"", "a"}},
      {"a\tb|c", {"a", "b", "c"}},  // control characters separate like blanks
      {"a\x01|\x1f b", {"a", "b"}},
      {"", {}},
      {"   ", {}},
      {"one", {"one"}},
      {"a|b|c", {"a", "b", "c"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.line)));
    EXPECT_EQ(SplitDelimited(row.line), row.fields);
  }
  // A NUL inside the text ends it.
  EXPECT_EQ(SplitDelimited(std::string_view("a\0|b", 4)), Fields{"a"});
}

TEST(Placeholders, AreReplacedOnlyAsTheWholeFieldInAnyCase) {
  const auto resolve = [](std::string_view field) {
    return ResolveTargetFolder(field, "C:\\Kelvane\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\system32\\");
  };
  EXPECT_EQ(resolve("{APPPATH}"), "C:\\Kelvane\\");
  EXPECT_EQ(resolve("{apppath}"), "C:\\Kelvane\\");
  EXPECT_EQ(resolve("{AppPath}"), "C:\\Kelvane\\");
  EXPECT_EQ(resolve("{WINPATH}"), "C:\\WINDOWS\\");
  EXPECT_EQ(resolve("{syspath}"), "C:\\WINDOWS\\system32\\");
  EXPECT_EQ(resolve("{APPPATH}sub\\"), "{APPPATH}sub\\");
  // The blank in front is enough to prevent a match. Trimming belongs to SplitDelimited, which has
  // done it before a field gets here.
  EXPECT_EQ(resolve(" {APPPATH}"), " {APPPATH}");
  EXPECT_EQ(resolve("D:\\Tools\\"), "D:\\Tools\\");
}

TEST(PlainFileName, RefusesAnythingThatLeavesItsFolderOrNamesADevice) {
  // Near misses that must pass: "a..b" holds two dots without being the parent folder, and
  // "con2.txt" and "COM10" only resemble device names.
  for (const char* name : {"kv6.exe", "update.lng", "a..b", "name with blanks.txt", "con2.txt", "COM10", "x"}) {
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  }
  // Windows takes a device name as the device in either case and with an extension too. It also
  // drops a dot or blank at the end, so "x." would reach the file "x". "C:kv6.exe" has no
  // backslash but still names a place on a drive.
  for (const char* name : {"", ".", "..", "..\\x", "../x", "sub\\kv6.exe", "C:kv6.exe", "C:\\x", "\\\\server\\x",
                           "CON", "con.txt", "Nul", "aux.dll", "COM1", "lpt9.txt", "CONIN$", "x.", "x ",
                           "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a\tb"}) {
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  }
}

TEST(Versions, CompareByNumberPerPart) {
  // Each part is compared as a number: 6.10 is above 6.9 because 10 is above 9, and 6.2 equals
  // 6.02. An additional part makes 6.02.1 the higher one. A part that is empty or not a number
  // gives no result at all, so it cannot be mistaken for "equal".
  EXPECT_EQ(CompareVersions("6.02", "6.02"), 0);
  EXPECT_EQ(CompareVersions("6.03", "6.02"), 1);
  EXPECT_EQ(CompareVersions("6.01", "6.02"), -1);
  EXPECT_EQ(CompareVersions("6.10", "6.9"), 1);
  EXPECT_EQ(CompareVersions("7", "6.99"), 1);
  EXPECT_EQ(CompareVersions("6.2", "6.02"), 0);
  EXPECT_EQ(CompareVersions("6.02.1", "6.02"), 1);
  EXPECT_EQ(CompareVersions("6.0a", "6.02"), std::nullopt);
  EXPECT_EQ(CompareVersions("", "6.02"), std::nullopt);
  EXPECT_EQ(CompareVersions("6..2", "6.02"), std::nullopt);
}

}  // namespace
}  // namespace kv
