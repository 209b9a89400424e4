/*
 * Checks the CRC-32 code against zlib's crc32_z on random bytes, and FileCrc32 against known sums
 * on fake file systems. The register tests hand the same range to both sides and go through
 * ZlibRegister, because the code under test takes and returns the raw register while zlib works
 * with the finished checksum. The random generators have fixed seeds, so a failing length and
 * offset fail again on the next run.
 */
#include "core/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tests/fakes/fake_platform.h"

namespace kv {
namespace {

// crc32_z inverts the register on entry and on exit; both inversions are undone here. A raw start
// of 0xFFFFFFFF reaches zlib as 0, its usual initial value.
uint32_t ZlibRegister(uint32_t crc, const unsigned char* data, size_t length) {
  return ~static_cast<uint32_t>(crc32_z(~crc & 0xFFFFFFFFu, data, length));
}

TEST(Crc32Update, MatchesZlibForEveryLengthOffsetAndStartValue) {
  std::mt19937 random(20240607);
  std::vector<unsigned char> data(70000);
  for (unsigned char& b : data) b = static_cast<unsigned char>(random());

  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 1000; ++n) lengths.push_back(n);
  // Beyond 1000 only a few sizes are tried: 4111 is 4096 + 15, and 65536 + 63 ends one byte short
  // of another 64-byte block.
  for (size_t n : {4095u, 4096u, 4111u, 65536u, 65536u + 63u, 69000u}) lengths.push_back(n);

  for (size_t length : lengths) {
    for (size_t offset : {0u, 1u, 3u, 7u, 15u}) {
      if (offset + length > data.size()) continue;
      // Lengths divisible by 3 start from the usual initial register, the others from a random
      // one, so continuing an earlier checksum is covered too.
      const uint32_t start = (length % 3 == 0) ? 0xFFFFFFFFu : static_cast<uint32_t>(random());
      ASSERT_EQ(Crc32Update(start, data.data() + offset, length), ZlibRegister(start, data.data() + offset, length))
          << "length " << length << " offset " << offset << " start " << std::hex << start;
    }
  }
}

// Every method this CPU can run, forced, against zlib. The lengths cover each
// wide step's tails: what is left after the 256-, 128- and 64-byte loops, the
// 16-byte blocks, the last bytes, and lengths just under each step's minimum.
class Crc32Methods : public testing::TestWithParam<Crc32Method> {};

// The enumerator's number picks the name, so the array has to keep the order of Crc32Method, and a
// new method needs its name here as well.
std::string MethodTestName(const testing::TestParamInfo<Crc32Method>& method) {
  const char* names[] = {"Table", "Fold128", "Fold256", "Fold512"};
  return names[static_cast<int>(method.param)];
}

TEST_P(Crc32Methods, MatchesZlibForEveryLengthOffsetAndStartValue) {
  const Crc32Method method = GetParam();
  // Has to stand before the first forced call: a method that cannot run here is reported as
  // skipped instead of being executed.
  if (!Crc32MethodAvailable(method)) GTEST_SKIP() << Crc32MethodName(method) << " does not run on this CPU or build";
  std::mt19937 random(20240608);
  std::vector<unsigned char> data(70000);
  for (unsigned char& b : data) b = static_cast<unsigned char>(random());

  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 1300; ++n) lengths.push_back(n);
  for (size_t n : {4095u, 4096u, 4111u, 65536u, 65536u + 255u, 69000u}) lengths.push_back(n);

  for (size_t length : lengths) {
    // Offsets 0 and 1 cannot both be aligned, wherever the vector's buffer starts, so each method
    // also meets unaligned data.
    for (size_t offset : {0u, 1u, 15u, 32u, 63u}) {
      if (offset + length > data.size()) continue;
      const uint32_t start = (length % 3 == 0) ? 0xFFFFFFFFu : static_cast<uint32_t>(random());
      const unsigned char* p = data.data() + offset;
      ASSERT_EQ(Crc32UpdateWith(method, start, p, length), ZlibRegister(start, p, length))
          << Crc32MethodName(method) << " length " << length << " offset " << offset;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Each, Crc32Methods,
                         testing::Values(Crc32Method::Table, Crc32Method::Fold128, Crc32Method::Fold256,
                                         Crc32Method::Fold512),
                         MethodTestName);

TEST(Crc32Update, TakesTheWidestAvailableMethod) {
  const Crc32Method best = Crc32BestMethod();
  EXPECT_TRUE(Crc32MethodAvailable(best));
  // Relies on the enumerators running from narrow to wide. With Fold512 as the best method the
  // loop has nothing to check.
  for (int wider = static_cast<int>(best) + 1; wider <= static_cast<int>(Crc32Method::Fold512); ++wider) {
    EXPECT_FALSE(Crc32MethodAvailable(static_cast<Crc32Method>(wider))) << wider;
  }
  std::cout << "[   INFO   ] Crc32Update uses " << Crc32MethodName(best) << "\n";
}

TEST(Crc32Update, PiecesChainToTheWholeAndLengthZeroChangesNothing) {
  const std::string text(1000, 'k');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const uint32_t whole = Crc32Update(0xFFFFFFFFu, p, text.size());
  // The register returned for the first piece is the start value of the second, with no inversion
  // in between. The cuts 63, 64 and 65 put the seam just before, on and just after a 64-byte
  // boundary.
  for (size_t cut : {1u, 63u, 64u, 65u, 500u, 999u}) {
    EXPECT_EQ(Crc32Update(Crc32Update(0xFFFFFFFFu, p, cut), p + cut, text.size() - cut), whole) << cut;
  }
  EXPECT_EQ(Crc32Update(0x12345678u, p, 0), 0x12345678u);
  // 0xCBF43926 is the well-known CRC-32 check value for these nine digits. It belongs to the
  // finished checksum, hence the inversion.
  EXPECT_EQ(~Crc32Update(0xFFFFFFFFu, "123456789", 9), 0xCBF43926u);
}

// An empty file shares 0xFFFFFFFF with missing, unreadable and folder paths, although its plain
// CRC-32 would be 0, so a caller cannot tell these cases apart by the result.
TEST(FileCrc32, ChecksumOfContentOrFFFFFFFFWhenThereIsNone) {
  fake::FakePlatform pc;
  pc.files.AddFile("C:\\check.txt", "123456789");
  pc.files.AddFile("C:\\empty.txt", "");
  pc.files.AddFile("C:\\locked.txt", "123456789");
  pc.files.SetUnreadable("C:\\locked.txt");
  pc.files.AddFile("C:\\readonly.txt", "123456789", attr::ReadOnly);
  pc.files.AddFile(pc.files.currentFolder + "\\here.txt", "123456789");
  pc.files.AddFolder("C:\\folder");

  struct Case { const char* path; uint32_t crc; };
  const Case cases[] = {
      {"C:\\check.txt", 0xCBF43926u},    {"C:\\readonly.txt", 0xCBF43926u}, {"here.txt", 0xCBF43926u},
      {"C:\\empty.txt", 0xFFFFFFFFu},    {"C:\\missing.txt", 0xFFFFFFFFu},  {"C:\\locked.txt", 0xFFFFFFFFu},
      {"C:\\folder", 0xFFFFFFFFu},       {"", 0xFFFFFFFFu},                 {"missing.txt", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileCrc32(pc.files, c.path), c.crc) << c.path;
  }
}

// Streams that record how much FileCrc32 asks for, and can fail part-way.
class WatchedFiles : public fake::FakeFileSystem {
 public:
  size_t largestRequest = 0;
  int reads = 0;
  // Counted from 0 over all streams of this object: 2 lets two reads pass and fails the third. -1
  // matches no read.
  int failAtRead = -1;

  // The stream keeps a reference to this object for its counters, so it must not outlive it.
  std::unique_ptr<IReadStream> OpenRead(std::string_view path) override {
    auto inner = FakeFileSystem::OpenRead(path);
    if (!inner) return nullptr;
    return std::make_unique<Watched>(*this, std::move(inner));
  }

 private:
  class Watched : public IReadStream {
   public:
    Watched(WatchedFiles& owner, std::unique_ptr<IReadStream> inner) : owner_(owner), inner_(std::move(inner)) {}
    bool Read(void* buffer, size_t capacity, size_t& got) override {
      owner_.largestRequest = std::max(owner_.largestRequest, capacity);
      if (owner_.reads++ == owner_.failAtRead) return false;
      return inner_->Read(buffer, capacity, got);
    }

   private:
    WatchedFiles& owner_;
    std::unique_ptr<IReadStream> inner_;
  };
};

TEST(FileCrc32, ReadsABigFileInBoundedChunksAndGivesUpOnAReadError) {
  std::string content(3 * 1024 * 1024 + 5, '\0');
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  WatchedFiles files;
  files.AddFile("C:\\big.bin", content);

  const uint32_t expected = static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const unsigned char*>(content.data()), content.size()));
  // With requests of at most 256 KiB, 3 MiB + 5 bytes need at least 13 reads, so more than 4 is a
  // loose lower bound.
  EXPECT_EQ(FileCrc32(files, "C:\\big.bin"), expected);
  EXPECT_LE(files.largestRequest, 256u * 1024u);
  EXPECT_GT(files.reads, 4);

  // Restarting the count makes failAtRead refer to this call. Two chunks are read before the
  // failure, and their partial checksum must not be returned.
  files.reads = 0;
  files.failAtRead = 2;
  EXPECT_EQ(FileCrc32(files, "C:\\big.bin"), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kv
