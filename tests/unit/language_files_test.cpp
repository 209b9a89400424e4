// Checks the language files we ship: a wrong byte, line end or placeholder in
// them shows up as garbled text or a misfilled message on the user's screen.
#include "core/language.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/language_lines.h"
#include "core/ui/main_form_model.h"
#include "core/groups.h"

namespace kv {
namespace {

// Every line a program reads is a row of core/language_lines.h; every other
// line is unused and holds "-".
struct ShippedFile {
  const char* path;  // below the source folder
  std::span<const LanguageLine> lines;
};

const ShippedFile kShippedFiles[] = {
    {"lang/kv6.lng", language_lines::kKv6},
    {"lang/en/kv6.lng", language_lines::kKv6},
    {"lang/update.lng", language_lines::kUpdate},
    {"lang/en/update.lng", language_lines::kUpdate},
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
    // Exactly: an extra line shifts every text after it.
    ASSERT_EQ(lang.Count(), language_lines::LineCount(file.lines));
    std::map<size_t, const LanguageLine*> used;
    for (const LanguageLine& row : file.lines) used[row.line] = &row;
    for (size_t index = 0; index < lang.Count(); ++index) {
      SCOPED_TRACE("line " + std::to_string(index) + ": " + lang.At(index));
      const auto row = used.find(index);
      if (row == used.end()) {
        EXPECT_EQ(lang.At(index), "-") << "a text that no program reads";
        continue;
      }
      SCOPED_TRACE(std::string(row->second->name));
      EXPECT_FALSE(lang.At(index).empty());
      EXPECT_NE(lang.At(index), "-") << "a line the program reads holds no text";
      EXPECT_EQ(CountPlaceholders(lang.At(index)), row->second->placeholders);
    }
  }
}

// The main window's frame takes its texts from a table of its own: each of
// its lines must be a row of the registry too.
TEST(LanguageLines, TheFramesTableReadsOnlyRegisteredLines) {
  std::set<size_t> registered;
  for (const LanguageLine& row : language_lines::kKv6) registered.insert(row.line);
  for (const ui::LanguageBinding& binding : ui::FrameLanguageTable()) {
    EXPECT_TRUE(registered.count(binding.line)) << "line " << binding.line;
  }
}

// A constant of core/language_lines.h without its row would escape the checks
// above: each one names a line of its file's table.
TEST(LanguageLines, EveryNamedLineHasItsRow) {
  const std::string header = ReadBytes(std::string(KV_SOURCE_DIR) + "/core/language_lines.h");
  const size_t updaterPart = header.find("// ---- update.lng");
  const size_t registry = header.find("// ---- the registry");
  ASSERT_NE(updaterPart, std::string::npos);
  ASSERT_NE(registry, std::string::npos);
  std::set<size_t> kv6, update;
  for (const LanguageLine& row : language_lines::kKv6) kv6.insert(row.line);
  for (const LanguageLine& row : language_lines::kUpdate) update.insert(row.line);
  const std::regex constant(R"(inline constexpr size_t (\w+) = (\d+);)");
  int named = 0;
  for (auto it = std::sregex_iterator(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(registry),
                                      constant);
       it != std::sregex_iterator(); ++it, ++named) {
    const size_t line = std::stoul((*it)[2]);
    const bool updater = static_cast<size_t>(it->position()) > updaterPart;
    EXPECT_TRUE((updater ? update : kv6).count(line)) << (*it)[1] << " = " << line << " has no row";
  }
  EXPECT_GT(named, 0) << "no constant found: the pattern no longer matches the header";
}

// The group selector and the report's contents show these lines side by side.
TEST(ShippedLanguageFiles, NameEveryGroupOfTheTableEachByItsOwnText) {
  for (const ShippedFile& file : kShippedFiles) {
    if (file.lines.data() != language_lines::kKv6.data()) continue;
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
