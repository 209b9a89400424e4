#include "core/ui/proc_info_model.h"

#include <gtest/gtest.h>

#include <map>

#include "core/language.h"

namespace kv::ui {
namespace {

// The highest line the expected rows name is L281, which is why 282 lines are needed.
LanguageStrings Language() {
  std::vector<std::string> lines(282);
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = "L" + std::to_string(i);
  return LanguageStrings(lines);
}

// Answers version queries from a map keyed by the whole sub-block path. A missing key or
// translation returns false and leaves the output arguments untouched, so a caller has to go by
// the return value. The default language and code page lead to the table "040704B0".
struct FakeVersion : IVersionBlock {
  bool hasTranslation = true;
  uint16_t language = 0x0407;
  uint16_t codePage = 0x04B0;
  std::map<std::string, std::string> values;
  bool Translation(uint16_t& lang, uint16_t& cp) override {
    if (!hasTranslation) return false;
    lang = language;
    cp = codePage;
    return true;
  }
  bool Query(const std::string& subBlock, std::string& text) override {
    const auto found = values.find(subBlock);
    if (found == values.end()) return false;
    text = found->second;
    return true;
  }
  // Any language but 0x0407 gets a name of 60 characters, longer than the 50 a row may show.
  std::string LanguageName(uint16_t lang) override {
    return lang == 0x0407 ? "Deutsch (Deutschland)" : std::string(60, 'x');
  }
};

TEST(ProcInfoModel, FileRowsWithOnlyProductNameAndFileVersion) {
  FakeVersion version;
  version.values["\\StringFileInfo\\040704B0\\FileVersion"] = "1.2.3.4";
  version.values["\\StringFileInfo\\040704B0\\ProductName"] = "Probe";
  // This string sits in table 040904B0 while the translation names 040704B0, so it must not show
  // up. Strings that the chosen table lacks get no row either, which leaves just ProductName and
  // FileVersion.
  version.values["\\StringFileInfo\\040904B0\\CompanyName"] = "another table";
  ProgramFileFacts file;
  file.path = "C:\\TOOLS\\PROBE.EXE";
  file.size = 12345;
  file.modified = "15.12.2026 05:30:00";
  file.attributes = attr::ReadOnly | attr::System;
  file.version = &version;

  const std::vector<InfoRow> expected = {
      {"L31", "C:\\TOOLS\\"}, {"L32", "PROBE.EXE"}, {"L33", "12345 bytes"}, {"L34", "15.12.2026 05:30:00"}, {},
      {"L35", "Deutsch (Deutschland)"}, {"ProductName:", "Probe"}, {"FileVersion:", "1.2.3.4"}, {},
      {"L40", "L37"}, {"L41", "L37"},  // read-only and system, each with its own caption
  };
  EXPECT_EQ(FileInfoRows(Language(), file), expected);
}

TEST(ProcInfoModel, FileRowsWithoutVersionBlockOrTranslation) {
  ProgramFileFacts file;
  file.path = "PROBE.EXE";
  file.attributes = attr::Archive | attr::Hidden;
  auto rows = FileInfoRows(Language(), file);
  // Four file rows, a blank, the single version row, a blank and two attribute rows. The size is
  // asserted first because the lines below index into the vector.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0], (InfoRow{"L31", ""}));
  EXPECT_EQ(rows[1], (InfoRow{"L32", "PROBE.EXE"}));
  EXPECT_EQ(rows[5], (InfoRow{"", "L36"}));
  EXPECT_EQ(rows[7], (InfoRow{"L38", "L37"}));
  EXPECT_EQ(rows[8], (InfoRow{"L39", "L37"}));

  FakeVersion version;
  version.hasTranslation = false;
  // With language and code page both zero the key would be 00000000. Should the model query
  // despite the failed translation, "never asked" would appear as a row and the check of rows[6]
  // would fail.
  version.values["\\StringFileInfo\\00000000\\ProductName"] = "never asked";
  file.version = &version;
  rows = FileInfoRows(Language(), file);
  EXPECT_EQ(rows[5], (InfoRow{"L35", ""}));
  EXPECT_EQ(rows[6], InfoRow{}) << "no string rows follow";

  version.hasTranslation = true;
  version.language = 0x0409;
  rows = FileInfoRows(Language(), file);
  EXPECT_EQ(rows[5].value, std::string(50, 'x')) << "the language name is cut to 50 characters";
}

// Counts are shown in decimal, identifiers as eight hex digits and the priority with its sign. The
// usage count 3000000000 is above 2147483647, so formatting it as a signed 32-bit number would
// give -1294967296.
TEST(ProcInfoModel, ProcessRowsFromTheListedRow) {
  ProcessRow row;
  row.cntUsage = 3000000000u;
  row.th32ProcessID = 4;
  row.th32ParentProcessID = 0x1A4;
  row.th32ModuleID = 0xDEADBEEF;
  row.cntThreads = 17;
  row.pcPriClassBase = -2;
  const std::vector<InfoRow> expected = {
      {"L42", "3000000000"}, {"L43", "00000004"}, {"L44", "000001A4"},
      {"L45", "DEADBEEF"},   {"L171", "17"},      {"L47", "-2"},
  };
  EXPECT_EQ(ProcessInfoRows(Language(), row), expected);
  row.pcPriClassBase = 8;
  EXPECT_EQ(ProcessInfoRows(Language(), row)[5].value, "8");
}

TEST(ProcInfoModel, SignatureRowsShowTheStateAndTheWholeChainLeafFirst) {
  SignatureInfo info;
  info.state = SignatureState::Valid;
  // Each certificate gives its own name, its issuer and its thumbprint. The issuer of one is the
  // name of the next, and the last one names itself, which makes it the root.
  info.chain = {{"Microsoft Windows", "Windows PCA", "1111"},
                {"Windows PCA", "Root Authority", "2222"},
                {"Root Authority", "Root Authority", "3333"}};
  // The L280 row needs both lists to match: the root's thumbprint 3333 and the leaf's name
  // "Microsoft Windows".
  WindowsSigners windows{{"3333"}, {"Microsoft Windows"}};
  const std::vector<InfoRow> expected = {
      {"L278:", "L244"}, {"L266:", "Microsoft Windows"}, {"L280:", "L37"}, {}, {"L281:", ""},
      {"L245", "Microsoft Windows"}, {"L246", "Windows PCA"}, {"L247", "1111"}, {},
      {"L245", "Windows PCA"}, {"L246", "Root Authority"}, {"L247", "2222"}, {},
      {"L245", "Root Authority"}, {"L246", "Root Authority"}, {"L247", "3333"},
  };
  EXPECT_EQ(SignatureInfoRows(Language(), info, windows), expected);

  // Another maker's root: the same file is no longer Windows' own.
  windows.rootThumbprints = {"9999"};
  // The L280 row is left out rather than given another value, so the blank row moves up to index
  // 2.
  EXPECT_EQ(SignatureInfoRows(Language(), info, windows)[2], (InfoRow{}));
}

TEST(ProcInfoModel, SignatureRowsOfTheOtherStates) {
  struct Case {
    SignatureState state;
    // Whether the signature comes with certificates. Without them the state row is the only one.
    bool chain;
    std::vector<InfoRow> firstRows;
  };
  const Case cases[] = {
      {SignatureState::Invalid, true, {{"L278:", "L268"}, {"L266:", "Leaf"}, {}}},
      {SignatureState::UntrustedRoot, true, {{"L278:", "L269"}, {"L266:", "Leaf"}, {}}},
      {SignatureState::Expired, true, {{"L278:", "L270"}, {"L266:", "Leaf"}, {}}},
      {SignatureState::Unsigned, false, {{"L278:", "L271"}}},
      {SignatureState::Missing, false, {{"L278:", "L272"}}},
      {SignatureState::Unreadable, false, {{"L278:", "L273"}}},
  };
  for (const Case& c : cases) {
    SignatureInfo info;
    info.state = c.state;
    if (c.chain) info.chain = {{"Leaf", "Root", "aa"}, {"Root", "Root", "bb"}};
    const std::vector<InfoRow> rows = SignatureInfoRows(Language(), info);
    // Keeps the range built from rows.begin() below within the vector.
    ASSERT_GE(rows.size(), c.firstRows.size()) << static_cast<int>(c.state);
    EXPECT_EQ(std::vector<InfoRow>(rows.begin(), rows.begin() + static_cast<long>(c.firstRows.size())), c.firstRows)
        << static_cast<int>(c.state);
    // With a chain of two: state, signer and blank make 3, the heading 1, the first certificate 3,
    // a blank 1 and the second certificate 3, so 11 in all.
    EXPECT_EQ(rows.size(), c.chain ? 3u + 1u + 3u + 1u + 3u : 1u) << static_cast<int>(c.state);
  }
}

// Language first, then code page, each padded to four digits. The sub-block keys of FakeVersion
// are written in this form.
TEST(ProcInfoModel, VersionKeyIsUpperCaseHex) { EXPECT_EQ(VersionKey(0x0407, 0x04B0), "040704B0"); }

}  // namespace
}  // namespace kv::ui
