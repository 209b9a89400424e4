/*
 * Checks how a language text is cut into lines and read by index, how templates take their
 * arguments and how a date follows its picture.
 */
#include "core/language.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(LanguageStrings, SplitsAtEveryKindOfLineEnd) {
  struct Row { const char* text; std::vector<std::string> lines; };
  // CR LF counts as one line end but LF CR as two, so "a\n\rb" has an empty line in the middle. A
  // line end that closes the text adds no empty line.
  const Row rows[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LanguageStrings::FromText(row.text).Lines(), row.lines);
  }
}

TEST(LanguageStrings, ReadingPastTheEndThrowsTheIndexError) {
  const auto lang = LanguageStrings::FromText("zero\r\none\r\n");
  EXPECT_EQ(lang.At(1), "one");
  EXPECT_THROW(lang.At(2), LanguageIndexError);
}

TEST(FormatTemplate, FillsPlaceholdersInOrderAndNeverReadsPastTheArguments) {
  // A placeholder without an argument becomes empty. "%x" is kept as written and uses up no
  // argument, so "x" still reaches the "%s".
  EXPECT_EQ(FormatTemplate("Inhalt (%s)", {"12"}), "Inhalt (12)");
  EXPECT_EQ(FormatTemplate("%s in %s", {"A"}), "A in ");
  EXPECT_EQ(FormatTemplate("%d of %d bytes", {"5", "10"}), "5 of 10 bytes");
  EXPECT_EQ(FormatTemplate("100%% %x %s", {"x"}), "100% %x x");
}

TEST(FormatDateTime, WritesTheLanguageFilesPicture) {
  // One-digit fields show the padding: "dd" writes 08 and "d" writes 8.
  const DateTime time{2026, 3, 8, 7, 5, 9};
  struct Row { const char* picture; const char* written; };
  const Row rows[] = {
      {"dd.MM.yyyy HH:mm:ss", "08.03.2026 07:05:09"},
      {"yyyy-MM-dd HH:mm:ss", "2026-03-08 07:05:09"},
      {"d/M/yy H:m:s", "8/3/26 7:5:9"},
      {"dd/MM/yyyy", "08/03/2026"},
      {"", ""},
      {"at HH h", "at 07 h"},  // letters that are no field stand as they are
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture);
    EXPECT_EQ(FormatDateTime(row.picture, time), row.written);
  }
  EXPECT_EQ(FormatDateTime("dd.MM.yyyy HH:mm:ss", {2026, 12, 31, 23, 59, 58}), "31.12.2026 23:59:58");
}

}  // namespace
}  // namespace kv
