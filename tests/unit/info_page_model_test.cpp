/*
 * Checks the rows the info page shows for given memory and version figures, and the targets of its
 * links. The fixture owns a fake machine and a small language, and Rows() hands both to
 * BuildInfoRows with the figures, so the results do not depend on the computer the test runs on.
 * Rows 0 to 7 hold memory, row 8 holds the Windows name, and a "Version" and a "Servicepack" row
 * may follow in that order. The tests address rows by these positions, so a row added in front
 * would shift the expectations.
 */
#include "core/ui/info_page_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/language.h"
#include "tests/fakes/fake_platform.h"

namespace kv::ui {
namespace {

constexpr char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

LanguageStrings Language() {
  std::vector<std::string> lines(60, "-");
  lines[54] = "Load";
  lines[55] = "Physical";
  lines[56] = "Free";
  lines[57] = "Virtual";
  return LanguageStrings(std::move(lines));
}

// The defaults describe a workstation with build 0. A case passes the product type and build where
// the name depends on them: 6.1 is "Windows 7" by default and "Windows Server 2008 R2" with type
// 2.
VersionFigures Version(uint32_t major, uint32_t minor, uint32_t platformId, std::string csd = {},
                       uint16_t productType = kProductWorkstation, uint32_t build = 0) {
  VersionFigures v;
  v.major = major;
  v.minor = minor;
  v.platformId = platformId;
  v.csdVersion = std::move(csd);
  v.productType = productType;
  v.build = build;
  return v;
}

class InfoPageTest : public ::testing::Test {
 protected:
  fake::FakePlatform machine;
  LanguageStrings language = Language();
  std::vector<InfoRow> Rows(const VersionFigures& v, const MemoryFigures& m = {}) {
    return BuildInfoRows(language, m, v, machine.registry);
  }
};

TEST_F(InfoPageTest, MemoryRowsInWholeMegabytesFromThe64BitFigures) {
  MemoryFigures m;
  m.loadPercent = 37;
  m.totalPhys = 16ull << 30;  // beyond what 32 bits hold
  m.availPhys = 1048575;      // just under one MB
  m.totalVirtual = 128ull << 40;
  m.availVirtual = (5ull << 20) + 12345;
  const auto rows = Rows(Version(5, 1, kPlatformNT), m);
  ASSERT_GE(rows.size(), 9u);
  // Bytes are divided by 1048576 and rounded down: 2^34 gives 16384, 1048575 gives 0, 2^47 gives
  // 134217728, and the 12345 bytes above 5 MB are dropped.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Load", "37 %"},  {"", ""}, {"Physical", "16384 MB"}, {"Free", "0 MB"}, {"", ""},
      {"Virtual", "134217728 MB"}, {"Free", "5 MB"}, {"", ""}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].caption, expected[i].first);
    EXPECT_EQ(rows[i].value, expected[i].second);
  }
}

TEST_F(InfoPageTest, VersionRowsFromGivenFigures) {
  struct Case {
    const char* name;
    VersionFigures version;
    InfoRow row9;
    std::vector<InfoRow> after;  // rows after row 9 (no registry value here)
  };
  // On NT the extra text leaves the name row and gets a row of its own, which is missing when the
  // text is empty or blank. On 9x it stays beside the name, so " a " shows as " A ". Version 10.0
  // is told apart by build: 19045 is Windows 10, 22631 is Windows 11. An unknown version still has
  // its row 8, with both fields empty.
  const std::vector<Case> cases = {
      {"XP with Service Pack 2", Version(5, 1, kPlatformNT, "Service Pack 2"), {"Windows XP", ""},
       {{"Servicepack", "2"}}},
      {"NT without service pack", Version(4, 0, kPlatformNT, ""), {"Windows NT 4.0", ""}, {}},
      {"NT with blanks only", Version(5, 0, kPlatformNT, "  \t"), {"Windows 2000", ""}, {}},
      {"one-character extra text", Version(5, 0, kPlatformNT, "a"), {"Windows 2000", ""}, {{"Servicepack", "A"}}},
      {"9x shows the text in capitals untrimmed", Version(4, 10, kPlatformWin9x, " a "), {"Windows 98", " A "}, {}},
      {"95", Version(4, 0, kPlatformWin9x, "B"), {"Windows 95", "B"}, {}},
      {"ME", Version(4, 90, kPlatformWin9x), {"Windows ME", ""}, {}},
      {"NT 3.51", Version(3, 51, kPlatformNT), {"Windows NT 3.51", ""}, {}},
      {"unknown version", Version(3, 10, kPlatformNT), {"", ""}, {}},
      {"unknown platform", Version(5, 1, 3), {"", ""}, {}},
      {"Vista", Version(6, 0, kPlatformNT, "Service Pack 1"), {"Windows Vista", ""}, {{"Servicepack", "1"}}},
      {"Server 2008", Version(6, 0, kPlatformNT, "", 3), {"Windows Server 2008", ""}, {}},
      {"7", Version(6, 1, kPlatformNT), {"Windows 7", ""}, {}},
      {"Server 2008 R2", Version(6, 1, kPlatformNT, "", 2), {"Windows Server 2008 R2", ""}, {}},
      {"8", Version(6, 2, kPlatformNT), {"Windows 8", ""}, {}},
      {"8.1", Version(6, 3, kPlatformNT), {"Windows 8.1", ""}, {}},
      {"Server 2012 R2", Version(6, 3, kPlatformNT, "", 3), {"Windows Server 2012 R2", ""}, {}},
      {"10", Version(10, 0, kPlatformNT, "", 1, 19045), {"Windows 10", ""}, {}},
      {"11", Version(10, 0, kPlatformNT, "", 1, 22631), {"Windows 11", ""}, {}},
      {"Server 2016", Version(10, 0, kPlatformNT, "", 3, 14393), {"Windows Server 2016", ""}, {}},
      {"Server 2019", Version(10, 0, kPlatformNT, "", 3, 17763), {"Windows Server 2019", ""}, {}},
      {"Server 2022", Version(10, 0, kPlatformNT, "", 3, 20348), {"Windows Server 2022", ""}, {}},
      {"Server 2025", Version(10, 0, kPlatformNT, "", 3, 26100), {"Windows Server 2025", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = Rows(c.version);
    // The exact count protects the indexing below and shows that no "Version" row slipped in.
    ASSERT_EQ(rows.size(), 9u + c.after.size());
    EXPECT_EQ(rows[8].caption, c.row9.caption);
    EXPECT_EQ(rows[8].value, c.row9.value);
    for (size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(rows[9 + i].caption, c.after[i].caption);
      EXPECT_EQ(rows[9 + i].value, c.after[i].value);
    }
  }
}

TEST_F(InfoPageTest, VersionRowOnlyWhenTheRegistryHasTheValue) {
  // The value "Version" decides whether the row appears, but the text shown comes from
  // "VersionNumber". This value alone therefore adds no row.
  machine.registry.SetString(RootKey::LocalMachine, kCurrentVersion, "VersionNumber", "4.10.2222");
  EXPECT_EQ(Rows(Version(4, 10, kPlatformWin9x)).size(), 9u) << "no value \"Version\"";

  machine.registry.SetString(RootKey::LocalMachine, kCurrentVersion, "Version", "Windows 98");
  auto rows = Rows(Version(5, 1, kPlatformNT, "Service Pack 3"));
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[9].caption, "Version");
  EXPECT_EQ(rows[9].value, "4.10.2222");
  EXPECT_EQ(rows[10].caption, "Servicepack");
  EXPECT_EQ(rows[10].value, "3");

  // With "VersionNumber" gone and "Version" still there, the row stays and its value is empty.
  machine.registry.FindKey(RootKey::LocalMachine, kCurrentVersion)->Erase("VersionNumber");
  rows = Rows(Version(4, 10, kPlatformWin9x));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[9].value, "");
}

TEST(InfoPageLinks, MailLinksAreMailtoAndTheSponsorOpensTheRelocator) {
  EXPECT_EQ(InfoLinkTarget(InfoLink::Email).rfind("mailto:", 0), 0u);
  EXPECT_EQ(InfoLinkTarget(InfoLink::Bugreport).rfind("mailto:", 0), 0u);
  const std::string sponsor = InfoLinkTarget(InfoLink::Sponsor);
  // The expected ending is 25 characters long, so the number has to change together with the text.
  EXPECT_EQ(sponsor.substr(sponsor.size() - 25), "/relocator.php?source=KV6");
  EXPECT_EQ(sponsor.rfind(InfoLinkTarget(InfoLink::Website), 0), 0u) << "the relocator lies on the maker's server";
}

}  // namespace
}  // namespace kv::ui
