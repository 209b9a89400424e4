#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kv {
namespace {

TEST(Text, CaseFoldsAsciiLettersOnly) {
  // Bytes beside the letters ('@' before 'A', '[' after 'Z', '`' before 'a',
  // '{' after 'z') and the code page's accented letters stay as they are.
  const std::string mixed = "@AZ[`az{ 09\xC4\xE4\xFF";
  EXPECT_EQ(AsciiUpper(mixed), "@AZ[`AZ{ 09\xC4\xE4\xFF");
  EXPECT_EQ(AsciiLower(mixed), "@az[`az{ 09\xC4\xE4\xFF");
  EXPECT_EQ(AsciiUpper(""), "");
  EXPECT_EQ(AsciiUpper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(Text, ComparesWithoutCaseOfAsciiLetters) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"Run", "RUN", true},
      {"C:\\Windows\\", "c:\\WINDOWS\\", true},
      {"Run", "Run ", false},
      {"\xC4", "\xE4", false},  // accented letters are not ASCII
      {"@", "`", false},        // 0x40 and 0x60 differ by the case bit but are no letters
      {"[", "{", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(EqualsNoCaseAscii(c.a, c.b), c.equal);
    EXPECT_EQ(EqualsNoCaseAscii(c.b, c.a), c.equal);
  }
  EXPECT_TRUE(StartsWithNoCaseAscii("\\SystemRoot\\x", "\\systemroot\\"));
  EXPECT_TRUE(StartsWithNoCaseAscii("x", ""));
  EXPECT_FALSE(StartsWithNoCaseAscii("\\Sys", "\\SystemRoot\\"));
  EXPECT_TRUE(EndsWithNoCaseAscii("TOOL.Exe", ".exe"));
  EXPECT_FALSE(EndsWithNoCaseAscii("exe", ".exe"));
}

TEST(Text, ParsesDecimal32OnlyForDigitsThatFit) {
  const struct {
    const char* text;
    bool parses;
    uint32_t value;
  } cases[] = {
      {"0", true, 0},
      {"2147483649", true, 2147483649u},
      {"4294967295", true, 4294967295u},
      {"0000000000000000000000000001", true, 1},  // leading zeros do not change the value
      {"4294967296", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"0x10", false, 0},
      {"12a", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t value = 77;
    EXPECT_EQ(ParseDecimal32(c.text, value), c.parses);
    EXPECT_EQ(value, c.parses ? c.value : 77u);  // a failure leaves the output untouched
  }
}

}  // namespace
TEST(Text, ArgumentTokensSplitAtBlanksOutsideQuotes) {
  const struct {
    const char* arguments;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"/s x.dll", {"/s", "x.dll"}},
      {"\"C:\\Program Files\\x.dll\",Run  -q", {"C:\\Program Files\\x.dll,Run", "-q"}},
      {"/load:\"C:\\a b\\x.dll\"", {"/load:C:\\a b\\x.dll"}},
      {"\"unclosed quote \t x", {"unclosed quote \t x"}},
      {"a\tb", {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(ArgumentTokens(c.arguments), c.tokens);
  }
}

}  // namespace kv
