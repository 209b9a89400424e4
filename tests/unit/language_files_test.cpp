// Checks the language files we ship: a wrong byte, line end or placeholder in
// them shows up as garbled text or a misfilled message on the user's screen.
#include "core/language.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/groups.h"

namespace kv {
namespace {

// Line index -> number of "%s"/"%d" fields the program fills in. Every other
// line is shown as it stands and must carry none.
using PlaceholderTable = std::map<size_t, int>;

const PlaceholderTable kMainTemplates = {
    {11, 3}, {12, 3},  // Value, ValueName, KeyPath
    {13, 4}, {14, 4},  // ValueName, section, ini file, Value
    {15, 1}, {16, 1}, {17, 0},
    {21, 1}, {22, 1}, {25, 1},  // counts
    {63, 1},                    // text file name
    {180, 2}, {181, 1},         // task path, its program
    {187, 1},                   // a deactivated file's home path
    {219, 3}, {220, 2},         // WMI filter, consumer, what it runs
    {221, 2}, {222, 1},         // BITS job, its command
    {242, 1}, {243, 1},         // an extension's name, a policy file
    {211, 2}, {212, 1},         // a hidden task's path, its command
    {256, 1},                   // the baseline file
    {275, 1}, {279, 1},         // hidden count, a signature's state
    {227, 3}, {228, 3},         // a list's item, its value, its key
};

const PlaceholderTable kUpdaterTemplates = {
    {5, 2},  // bytes received, total bytes
    {9, 1},  // file name
};

struct ShippedFile {
  const char* path;  // below the source folder
  size_t line_count;  // exactly: an extra line shifts every text after it
  const PlaceholderTable* templates;
};

const ShippedFile kShippedFiles[] = {
    {"lang/kv6.lng", 282, &kMainTemplates},
    {"lang/en/kv6.lng", 282, &kMainTemplates},
    {"lang/update.lng", 15, &kUpdaterTemplates},
    {"lang/en/update.lng", 15, &kUpdaterTemplates},
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Load(const ShippedFile& file) {
  return ReadBytes(std::string(KV_SOURCE_DIR) + "/" + file.path);
}

// Counts the fields FormatTemplate fills; -1 for a "%" it would leave as
// written, which in a shipped file is a typo.
int CountPlaceholders(const std::string& line) {
  int count = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') continue;
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (next == 's' || next == 'd') {
      ++count;
    } else if (next != '%') {
      return -1;
    }
    ++i;
  }
  return count;
}

TEST(ShippedLanguageFiles, EndEveryLineWithCrLf) {
  for (const ShippedFile& file : kShippedFiles) {
    SCOPED_TRACE(file.path);
    const std::string bytes = Load(file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "last line without CR LF";
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "lone CR at byte " << i;
      } else if (bytes[i] == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "lone LF at byte " << i;
      }
    }
  }
}

TEST(ShippedLanguageFiles, AreWindows1252NotUtf8) {
  for (const ShippedFile& file : kShippedFiles) {
    SCOPED_TRACE(file.path);
    const std::string bytes = Load(file);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      SCOPED_TRACE("byte " + std::to_string(i));
      // Five codes have no character in Windows-1252; other control codes
      // than the line ends draw as boxes.
      EXPECT_FALSE(byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D);
      EXPECT_FALSE(byte < 0x20 && byte != '\r' && byte != '\n');
      // A UTF-8 a-umlaut is C3 A4; read as Windows-1252 it shows as two letters.
      if ((byte == 0xC2 || byte == 0xC3) && i + 1 < bytes.size()) {
        const auto follower = static_cast<unsigned char>(bytes[i + 1]);
        EXPECT_FALSE(follower >= 0x80 && follower <= 0xBF) << "UTF-8 sequence";
      }
    }
  }
}

TEST(ShippedLanguageFiles, HoldEveryLineAndPlaceholderTheProgramsRead) {
  for (const ShippedFile& file : kShippedFiles) {
    SCOPED_TRACE(file.path);
    const LanguageStrings lang = LanguageStrings::FromText(Load(file));
    ASSERT_EQ(lang.Count(), file.line_count);
    for (size_t index = 0; index < lang.Count(); ++index) {
      SCOPED_TRACE("line " + std::to_string(index) + ": " + lang.At(index));
      EXPECT_FALSE(lang.At(index).empty());
      const auto row = file.templates->find(index);
      const int expected = row == file.templates->end() ? 0 : row->second;
      EXPECT_EQ(CountPlaceholders(lang.At(index)), expected);
    }
  }
}

// The group selector and the report's contents show these lines side by side.
TEST(ShippedLanguageFiles, NameEveryGroupOfTheTableEachByItsOwnText) {
  for (const ShippedFile& file : kShippedFiles) {
    if (file.templates != &kMainTemplates) continue;
    SCOPED_TRACE(file.path);
    const LanguageStrings lang = LanguageStrings::FromText(Load(file));
    std::map<std::string, int> groupOfName;
    for (const GroupInfo& group : group_table::kGroups) {
      SCOPED_TRACE("group " + std::to_string(group.number) + ", line " + std::to_string(group.nameLine));
      ASSERT_LT(group.nameLine, lang.Count());
      const std::string& name = lang.At(group.nameLine);
      EXPECT_FALSE(name.empty());
      const auto [at, fresh] = groupOfName.emplace(name, group.number);
      EXPECT_TRUE(fresh) << "also the name of group " << at->second;
    }
  }
}

}  // namespace
}  // namespace kv
