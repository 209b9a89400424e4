/*
 * Checks the stored choice of which Windows entries to hide, the cycle a click walks through, and
 * the SHA-256 that the publisher column gives for an entry's program. The choice is written to and
 * read from a fake registry, with a fixed default for absent or foreign data. For the hash, Reset
 * starts a round and returns its id, and Accept takes the verdicts made for that id.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/file_hash.h"
#include "core/ui/publisher_column.h"
#include "core/update_check.h"
#include "tests/fakes/fake_platform.h"

namespace kv::ui {
namespace {

constexpr RootKey HKLM = RootKey::LocalMachine;

TEST(PublisherOptionTest, HideWindowsOwnIsRememberedAndDefaultsToTheDefaultScope) {
  fake::FakePlatform pc;
  EXPECT_EQ(ReadHideWindowsOwn(pc.registry), HideWindowsOwn::DefaultScope) << "nothing stored";
  for (HideWindowsOwn scope : {HideWindowsOwn::Off, HideWindowsOwn::AllGroups, HideWindowsOwn::DefaultScope}) {
    ASSERT_TRUE(WriteHideWindowsOwn(pc.registry, scope));
    EXPECT_EQ(ReadHideWindowsOwn(pc.registry), scope);
  }
  // Data kv6 did not write falls back to the default.
  pc.registry.SetDword(HKLM, kSettingsKey, kHideWindowsOwnValue, 7);
  EXPECT_EQ(ReadHideWindowsOwn(pc.registry), HideWindowsOwn::DefaultScope);
  pc.registry.SetString(HKLM, kSettingsKey, kHideWindowsOwnValue, "0");
  EXPECT_EQ(ReadHideWindowsOwn(pc.registry), HideWindowsOwn::DefaultScope);
}

TEST(PublisherOptionTest, EachClickMovesToTheNextScopeAndRoundAgain) {
  HideWindowsOwn scope = HideWindowsOwn::Off;
  scope = NextHideWindowsOwn(scope);
  EXPECT_EQ(scope, HideWindowsOwn::DefaultScope);
  scope = NextHideWindowsOwn(scope);
  EXPECT_EQ(scope, HideWindowsOwn::AllGroups);
  EXPECT_EQ(NextHideWindowsOwn(scope), HideWindowsOwn::Off);
}

TEST(PublisherOptionTest, Sha256OfTheEntrysProgramBeforeAndAfterItsVerdict) {
  fake::FakePlatform pc;
  pc.files.AddFile("C:\\Tools\\tool.exe", "MZ program");
  std::string expected;
  ASSERT_TRUE(FileSha256(pc.files, "C:\\Tools\\tool.exe", expected));
  AutostartTable table(2, ZeroEntry());
  for (TAutostartEntry& e : table) e.Kind = kRegistryValue;
  // The quotes and the argument must be stripped before the file can be found, since only
  // C:\Tools\tool.exe exists.
  table[0].Value.Assign("\"C:\\Tools\\tool.exe\" /background");
  table[1].Value.Assign("C:\\Tools\\gone.exe");

  PublisherColumn column;
  const uint64_t id = column.Reset(table.size());
  std::string hex = "untouched";
  EXPECT_TRUE(column.ProgramSha256(table[0], 0, pc.files, pc.system, hex)) << "no verdict yet: found now";
  EXPECT_EQ(hex, expected);
  SignatureCache cache;
  std::atomic<bool> stop{false};
  // Accept needs the id from the Reset above, which ties the verdicts to this filling of the
  // table.
  ASSERT_TRUE(column.Accept(id, VerifyEntries(table, pc.signatures, pc.files, pc.system, cache, stop)));
  // Cleared so that the second answer cannot be the first one left over.
  hex.clear();
  EXPECT_TRUE(column.ProgramSha256(table[0], 0, pc.files, pc.system, hex));
  EXPECT_EQ(hex, expected);
  hex = "untouched";
  EXPECT_FALSE(column.ProgramSha256(table[1], 1, pc.files, pc.system, hex)) << "a missing file has no hash";
  EXPECT_EQ(hex, "untouched");
}

}  // namespace
}  // namespace kv::ui
