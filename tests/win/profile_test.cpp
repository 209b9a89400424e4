/*
 * Checks reading, writing and deleting INI keys through Win32Profiles on real files, with a fresh
 * temporary folder for each test. A test writes the starting text as raw bytes, works on it
 * through the class and then compares the answers or, after Flush, the bytes of the file. The
 * tests keep an empty value apart from a missing key, and they go past small buffers with a long
 * value and a crowded section.
 */
#include "win32/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::ReadBytes;
using wintest::TempFolder;
using wintest::WriteBytes;

// Has "load" in two sections, once empty and once with a value, so a lookup that strays into the
// wrong section shows.
constexpr std::string_view kIni =
    "[Windows]\r\n"
    "load=\r\n"
    "Run=notepad.exe /a\r\n"
    "device=x\r\n"
    "[other]\r\n"
    "Load=elsewhere\r\n";

TEST(Win32Profiles, KeyExistsCountsEmptyValuesAndIgnoresCase) {
  TempFolder folder;
  const std::string ini = folder / "test.ini";
  ASSERT_TRUE(WriteBytes(ini, kIni));
  Win32Profiles profiles;
  struct Case {
    std::string_view section, key;
    bool exists;
  };
  const Case cases[] = {
      {"windows", "load", true}, {"WINDOWS", "LOAD", true}, {"windows", "run", true},
      {"windows", "lo", false},  {"windows", "shell", false}, {"boot", "load", false},
      {"other", "load", true},   {"other", "run", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + std::string(c.key));
    EXPECT_EQ(profiles.KeyExists(ini, c.section, c.key), c.exists);
  }
  EXPECT_FALSE(profiles.KeyExists(folder / "missing.ini", "windows", "load"));
}

TEST(Win32Profiles, ReadStringTellsEmptyFromMissing) {
  TempFolder folder;
  const std::string ini = folder / "test.ini";
  ASSERT_TRUE(WriteBytes(ini, kIni));
  Win32Profiles profiles;
  std::string value = "old";
  ASSERT_TRUE(profiles.ReadString(ini, "windows", "load", value));
  EXPECT_EQ(value, "");
  ASSERT_TRUE(profiles.ReadString(ini, "windows", "RUN", value));
  EXPECT_EQ(value, "notepad.exe /a");
  // A failed read must leave the caller's string as it was.
  value = "kept";
  EXPECT_FALSE(profiles.ReadString(ini, "windows", "shell", value));
  EXPECT_EQ(value, "kept");

  const std::string longValue(3000, 'v');  // beyond the first read buffer
  ASSERT_TRUE(profiles.WriteString(ini, "windows", "long", longValue));
  ASSERT_TRUE(profiles.ReadString(ini, "windows", "long", value));
  EXPECT_EQ(value, longValue);
}

TEST(Win32Profiles, DeleteAndWriteReachTheFileAfterFlush) {
  TempFolder folder;
  const std::string ini = folder / "test.ini";
  ASSERT_TRUE(WriteBytes(ini, kIni));
  Win32Profiles profiles;
  ASSERT_TRUE(profiles.DeleteKey(ini, "windows", "run"));
  ASSERT_TRUE(profiles.WriteString(ini, "boot", "shell", "Explorer.exe"));
  // Windows may hold profile changes back, so the flush has to come before the bytes are read.
  ASSERT_TRUE(profiles.Flush(ini));

  EXPECT_FALSE(profiles.KeyExists(ini, "windows", "run"));
  EXPECT_TRUE(profiles.DeleteKey(ini, "windows", "run")) << "a key that is not there is gone";
  EXPECT_TRUE(profiles.KeyExists(ini, "windows", "load"));
  EXPECT_TRUE(profiles.KeyExists(ini, "other", "load"));
  const std::string bytes = ReadBytes(ini);
  EXPECT_EQ(bytes.find("Run="), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("load="), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("shell=Explorer.exe"), std::string::npos) << bytes;
}

TEST(Win32Profiles, ManyKeysInASectionAreAllListed) {
  TempFolder folder;
  const std::string ini = folder / "big.ini";
  std::string text = "[s]\r\n";
  // With their terminating nulls the 400 names take 5890 characters, so the list has to be fetched
  // into a larger buffer.
  for (int i = 0; i < 400; ++i) text += "key_number_" + std::to_string(i) + "=v\r\n";
  ASSERT_TRUE(WriteBytes(ini, text));
  Win32Profiles profiles;
  EXPECT_TRUE(profiles.KeyExists(ini, "s", "key_number_0"));
  EXPECT_TRUE(profiles.KeyExists(ini, "s", "key_number_399"));  // past the first list buffer
}

}  // namespace
}  // namespace kv::win
