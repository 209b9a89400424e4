/*
 * Checks the fixed-size autostart record from the core: how its text fields are cut and
 * zero-filled, how records become bytes and come back from a file, how a template is added to a
 * table, and how registry root handles turn into decimal text and back. The record tests start
 * from Sample, which fills a zeroed record, and compare with SameBytes, which counts unused bytes
 * as well as text. File tests run against an in-memory platform. The last test swaps a shared
 * lead-byte hook and has to put it back, because every later Assign would otherwise cut by that
 * rule.
 */
#include "core/entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fakes/fake_platform.h"

namespace kv {
namespace {

// Starts from ZeroEntry so that bytes not set here are zero; SameBytes would otherwise compare
// leftovers. A caption longer than 255 characters is allowed and is cut by Assign.
TAutostartEntry Sample(const std::string& caption, uint32_t checksum) {
  TAutostartEntry e = ZeroEntry();
  e.Kind = kFile;
  e.FileName.Assign("C:\\Startup\\tool.exe");
  e.Caption.Assign(caption);
  e.Group = 5;
  e.Active = 1;
  e.Checksum = checksum;
  return e;
}

// Comparing raw bytes works because the record is packed, without padding, and Assign zeroes what
// lies behind the text. Two records with equal text but different leftovers count as different.
bool SameBytes(const TAutostartEntry& a, const TAutostartEntry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ShortString, KeepsAtMost255CharactersAndZeroesTheRest) {
  // The length lives in one byte, so 256 characters would wrap to 0 if the count were stored
  // before the cut.
  struct Case { size_t length; uint8_t stored; };
  for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{254, 254}, Case{255, 255}, Case{256, 255}, Case{1000, 255}}) {
    SCOPED_TRACE(c.length);
    ShortString s;
    std::memset(&s, 'x', sizeof s);  // what an earlier, longer text left behind
    const std::string text(c.length, 'a');
    s.Assign(text);
    EXPECT_EQ(s.length, c.stored);
    EXPECT_EQ(s.Str(), text.substr(0, c.stored));
    for (size_t i = c.stored; i < sizeof s.chars; ++i) ASSERT_EQ(s.chars[i], 0) << i;
  }
  // An empty view without data (copied from it before: undefined behaviour
  // that the sanitizer build stops at).
  ShortString s;
  std::memset(&s, 'x', sizeof s);
  s.Assign(std::string_view());
  EXPECT_EQ(s.length, 0);
  EXPECT_EQ(s.chars[0], 0);
}

TEST(TAutostartEntry, IsStoredAsItsPacked1800Bytes) {
  // The caption runs 45 characters over its limit, so a field that was not cut would spill into
  // the one behind it.
  const TAutostartEntry e = Sample(std::string(300, 'c'), 0x11223344u);
  const std::string bytes = SerializeRecords({&e, 1});
  ASSERT_EQ(bytes.size(), 1800u);
  // The offsets follow from the field sizes: Kind takes byte 0, five strings of 256 bytes end at
  // 1280, WarnOnDelete is 1281 and Active 1282. Caption starts at 1283, Detail at 1539, Group is
  // 1795, and the four checksum bytes fill 1796 to 1799.
  EXPECT_EQ(bytes[0], 2);                                  // Kind
  EXPECT_EQ(static_cast<uint8_t>(bytes[1283]), 255);       // Caption's length byte, cut
  EXPECT_EQ(bytes[1282], 1);                               // Active
  EXPECT_EQ(bytes[1795], 5);                               // Group
  EXPECT_EQ(bytes.substr(1796), std::string("\x44\x33\x22\x11", 4));  // little-endian checksum
}

TEST(AddEntry, AppendsACopyZeroesTheTemplateAndReturnsTheIndex) {
  AutostartTable table;
  TAutostartEntry templ = Sample("first", 1);
  // The template says inactive while the call passes true; the second call does the reverse. Both
  // results follow the argument, so the template's own Active does not count.
  templ.Active = 0;
  EXPECT_EQ(AddEntry(table, templ, true), 0);
  EXPECT_TRUE(SameBytes(templ, ZeroEntry()));

  templ = Sample("second", 2);
  EXPECT_EQ(AddEntry(table, templ, false), 1);
  EXPECT_TRUE(SameBytes(templ, ZeroEntry()));

  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].Caption.Str(), "first");
  EXPECT_EQ(table[0].Active, 1);
  EXPECT_EQ(table[1].Caption.Str(), "second");
  EXPECT_EQ(table[1].Active, 0);
}

TEST(RecordFile, RoundTripsWholeRecordsAndIgnoresATrailingRemainder) {
  fake::FakePlatform pc;
  const std::vector<TAutostartEntry> written = {Sample("one", 1), Sample("two", 0xFFFFFFFFu)};
  EXPECT_FALSE(WriteRecordFile(pc.files, "C:\\kv\\asedb.dat", written));  // no folder yet
  pc.files.AddFolder("C:\\kv");
  ASSERT_TRUE(WriteRecordFile(pc.files, "C:\\kv\\asedb.dat", written));
  EXPECT_EQ(pc.files.Find("C:\\kv\\asedb.dat")->content.size(), 3600u);

  std::vector<TAutostartEntry> read;
  ASSERT_TRUE(ReadRecordFile(pc.files, "C:\\kv\\asedb.dat", read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(SameBytes(read[0], written[0]));
  EXPECT_TRUE(SameBytes(read[1], written[1]));

  // A cut-off write leaves a partial record behind: it is not a record.
  pc.files.AddFile("C:\\kv\\cut.dat", SerializeRecords(written) + std::string(1799, 'x'));
  // The file holds 3600 + 1799 = 5399 bytes, which is two whole records and a remainder one byte
  // short of a third. The vector already held two records, so a size of 2 also shows that reading
  // replaces instead of appending.
  ASSERT_TRUE(ReadRecordFile(pc.files, "C:\\kv\\cut.dat", read));
  EXPECT_EQ(read.size(), 2u);

  pc.files.AddFile("C:\\kv\\short.dat", std::string(100, 'x'));
  // A file without one whole record is still read successfully: the result is true with an emptied
  // list, unlike a failed read, which returns false.
  ASSERT_TRUE(ReadRecordFile(pc.files, "C:\\kv\\short.dat", read));
  EXPECT_TRUE(read.empty());
}

TEST(RecordFile, FailedReadLeavesTheRecordsUntouched) {
  fake::FakePlatform pc;
  pc.files.AddFile("C:\\kv\\locked.dat", SerializeRecords(std::vector<TAutostartEntry>{Sample("x", 0)}));
  pc.files.SetUnreadable("C:\\kv\\locked.dat");
  // Three ways to fail: no such file, a file that exists but refuses reading, and a path that
  // names a folder.
  for (const char* path : {"C:\\kv\\missing.dat", "C:\\kv\\locked.dat", "C:\\kv"}) {
    SCOPED_TRACE(path);
    std::vector<TAutostartEntry> records = {Sample("kept", 7)};
    EXPECT_FALSE(ReadRecordFile(pc.files, path, records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Caption.Str(), "kept");
  }
}

TEST(RootKeyText, WritesTheHandleValueInDecimal) {
  EXPECT_EQ(RootKeyText(static_cast<uint32_t>(RootKey::ClassesRoot)), "2147483648");
  EXPECT_EQ(RootKeyText(static_cast<uint32_t>(RootKey::CurrentUser)), "2147483649");
  EXPECT_EQ(RootKeyText(static_cast<uint32_t>(RootKey::LocalMachine)), "2147483650");
}

TEST(RootKeyText, ReadsBackAsTheRootAndOnlyTheThreeRootsHaveNames) {
  const struct {
    const char* text;
    bool parses;
    uint32_t root;
    const char* name;
  } cases[] = {
      {"2147483648", true, 0x80000000u, "HKEY_CLASSES_ROOT"},
      {"2147483649", true, 0x80000001u, "HKEY_CURRENT_USER"},
      {"2147483650", true, 0x80000002u, "HKEY_LOCAL_MACHINE"},
      {"02147483649", true, 0x80000001u, "HKEY_CURRENT_USER"},
      {"2147483651", true, 0x80000003u, ""},  // passed to the system as it is
      {"0", true, 0, ""},
      {"4294967295", true, 0xFFFFFFFFu, ""},
      {"4294967296", false, 0, ""},
      {"99999999999999999999", false, 0, ""},
      {"-2147483647", false, 0, ""},
      {"2147483649x", false, 0, ""},
      {"HKEY_CURRENT_USER", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at LocalMachine, 0x80000002, so a refused text can be seen to leave the output alone.
    RootKey root = RootKey::LocalMachine;
    EXPECT_EQ(ParseRootKey(c.text, root), c.parses);
    EXPECT_EQ(static_cast<uint32_t>(root), c.parses ? c.root : 0x80000002u);
    // The name goes by the parsed number, not the spelling: a leading zero still gives a name,
    // while a number that parses but is no known root gives an empty one.
    EXPECT_EQ(RootKeyName(c.text), c.name);
  }
}

TEST(ShortString, CutsOnlyBetweenWholeCharactersOfADoubleByteCodePage) {
  // Bytes from 0x81 on start a two-byte character here, as in code page 932.
  SetLeadByteTest([](unsigned char byte) { return byte >= 0x81; });
  struct Case {
    std::string text;
    size_t stored;
  };
  const Case cases[] = {
      {std::string(254, 'a') + "\x82\xA0", 254},        // the pair would end at 256
      {std::string(253, 'a') + "\x82\xA0" + "b", 255},  // the pair fits
      {std::string(300, 'a'), 255},
      {std::string(10, 'a'), 10},
  };
  for (const Case& c : cases) {
    ShortString s;
    s.Assign(c.text);
    EXPECT_EQ(s.length, c.stored);
  }
  // Takes the hook away again. The same 256 bytes are then cut at 255, between the two bytes of
  // the pair.
  SetLeadByteTest(nullptr);
  ShortString plain;
  plain.Assign(std::string(254, 'a') + "\x82\xA0");
  EXPECT_EQ(plain.length, 255);
}

}  // namespace
}  // namespace kv
