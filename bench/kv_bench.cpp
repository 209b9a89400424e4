// Speed of FileCrc32 against plain chunked readers, and of a 10,000-entry scan.
//
// The checksum benchmarks read one 256 MiB file that is made once in /tmp and
// read once beforehand, so all three variants read from the page cache and the
// difference between them is the checksum itself.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/posix_files.h"
#include "core/crc32.h"
#include "core/scanner.h"
#include "tests/fakes/fake_platform.h"

namespace {

using kv::bench::PosixReadFiles;

// A whole number of PrepareFile's 1 MiB blocks, so its writing loop ends at exactly this size.
constexpr size_t kFileSize = 256u * 1024 * 1024;
constexpr size_t kChunk = 128u * 1024;  // the reference readers use FileCrc32's chunk size
const char* const kFilePath = "/tmp/kv_bench_256m.bin";

// Makes the file once (pseudo-random content) and reads it through once.
bool PrepareFile() {
  // The static makes the work happen once per process, whichever file benchmark comes first. A
  // failure is remembered too, so the later ones skip without another try.
  static const bool ready = [] {
    std::unique_ptr<FILE, int (*)(FILE*)> probe(std::fopen(kFilePath, "rb"), std::fclose);
    bool sized = false;
    if (probe) {
      std::fseek(probe.get(), 0, SEEK_END);
      // Only the size is compared, not the content. A file cut short by an interrupted run fails
      // the test and is written again.
      sized = static_cast<size_t>(std::ftell(probe.get())) == kFileSize;
    }
    if (!sized) {
      std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(kFilePath, "wb"), std::fclose);
      if (!out) return false;
      // 131,072 words of 8 bytes make 1 MiB, so the file takes 256 writes.
      std::vector<uint64_t> block(1 << 17);
      // The xorshift steps below need a nonzero start, as zero would stay zero for ever. The fixed
      // value gives the same content each time the file is made.
      uint64_t x = 0x9E3779B97F4A7C15ull;
      for (size_t written = 0; written < kFileSize; written += block.size() * sizeof(uint64_t)) {
        for (uint64_t& v : block) {
          x ^= x << 13;
          x ^= x >> 7;
          x ^= x << 17;
          v = x;
        }
        if (std::fwrite(block.data(), sizeof(uint64_t), block.size(), out.get()) != block.size()) return false;
      }
    }
    // The writer was closed at the end of the block above, so its buffered bytes have been handed
    // over before this read starts.
    PosixReadFiles files;
    auto stream = files.OpenRead(kFilePath);
    std::vector<unsigned char> buffer(kChunk);
    size_t got = 0;
    while (stream && stream->Read(buffer.data(), buffer.size(), got) && got != 0) {
    }
    return stream != nullptr;
  }();
  return ready;
}

// The figure is the high-water mark of the whole process and never falls. A benchmark that runs
// after one with larger buffers therefore reports at least that earlier peak, so the order of
// registration matters.
double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// The textbook loop: one table lookup per byte.
uint32_t ByteLoopUpdate(uint32_t crc, const unsigned char* data, size_t length) {
  // Each entry is the effect of eight single-bit steps on one byte value. For 128, seven shifts
  // bring it down to 1 and the eighth step turns it into 0xEDB88320. The table is built on the
  // first call and kept.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
  return crc;
}

// The update steps here pass on the raw register, while zlib takes and returns the inverted,
// finished value, hence the inversion on both sides. The starting register 0xFFFFFFFF becomes 0,
// which is zlib's own start.
uint32_t ZlibUpdate(uint32_t crc, const unsigned char* data, size_t length) {
  return ~static_cast<uint32_t>(crc32_z(~crc & 0xFFFFFFFFu, data, length));
}

// The same chunked read as FileCrc32, with another checksum step.
template <uint32_t (*Update)(uint32_t, const unsigned char*, size_t), size_t Chunk = kChunk>
uint32_t ChunkedFileCrc(PosixReadFiles& files, const char* path) {
  auto stream = files.OpenRead(path);
  if (!stream) return 0xFFFFFFFFu;
  // Allocated in every call, so its cost is part of the measured time.
  std::vector<unsigned char> buffer(Chunk);
  uint32_t crc = 0xFFFFFFFFu;
  size_t got = 0;
  while (stream->Read(buffer.data(), buffer.size(), got) && got != 0) crc = Update(crc, buffer.data(), got);
  // The final inversion belongs here and not in Update, which may run many times per file. An
  // empty file gives 0.
  return ~crc;
}

// Call it after the timing loop, when the iteration count is final. The byte count assumes that
// each iteration read the whole file once.
void ReportFileCounters(benchmark::State& state, const PosixReadFiles& files) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
  state.counters["largest_read_KiB"] = static_cast<double>(files.largestRead) / 1024.0;
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}

void BM_FileCrc32(benchmark::State& state) {
  if (!PrepareFile()) return state.SkipWithError("cannot make the test file in /tmp");
  // A fresh object per run, so largestRead tells only of this benchmark's reads.
  PosixReadFiles files;
  for (auto _ : state) benchmark::DoNotOptimize(kv::FileCrc32(files, kFilePath));
  ReportFileCounters(state, files);
}

// The reference the Wine benchmark uses: zlib over reads of 4 MiB.
void BM_ZlibCrc32_4MiBReads(benchmark::State& state) {
  if (!PrepareFile()) return state.SkipWithError("cannot make the test file in /tmp");
  PosixReadFiles files;
  for (auto _ : state) benchmark::DoNotOptimize(ChunkedFileCrc<ZlibUpdate, 4u * 1024 * 1024>(files, kFilePath));
  ReportFileCounters(state, files);
}

// Uses the same chunk size as FileCrc32, which leaves the checksum step as the main difference.
void BM_ChunkedZlibCrc32(benchmark::State& state) {
  if (!PrepareFile()) return state.SkipWithError("cannot make the test file in /tmp");
  PosixReadFiles files;
  for (auto _ : state) benchmark::DoNotOptimize(ChunkedFileCrc<ZlibUpdate>(files, kFilePath));
  ReportFileCounters(state, files);
}

void BM_ChunkedByteLoopCrc32(benchmark::State& state) {
  if (!PrepareFile()) return state.SkipWithError("cannot make the test file in /tmp");
  PosixReadFiles files;
  for (auto _ : state) benchmark::DoNotOptimize(ChunkedFileCrc<ByteLoopUpdate>(files, kFilePath));
  ReportFileCounters(state, files);
}

// The checksum step alone, over one chunk that stays in the cache.
template <uint32_t (*Update)(uint32_t, const unsigned char*, size_t)>
void BM_InMemory(benchmark::State& state) {
  std::vector<unsigned char> data(kChunk);
  // As 131 is odd, the pattern goes through all 256 byte values before it repeats: 7, 138, 13 and
  // so on.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  for (auto _ : state) benchmark::DoNotOptimize(Update(0xFFFFFFFFu, data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

// Gives Crc32Update the exact function type that BM_InMemory's template parameter asks for.
uint32_t FastUpdate(uint32_t crc, const unsigned char* data, size_t length) {
  return kv::Crc32Update(crc, data, length);
}

// Each folding width forced, to compare them on one CPU.
void BM_Crc32Method_InCache(benchmark::State& state) {
  // The argument is cast straight to the enum, so the DenseRange at the registration has to match
  // the enum's values.
  const auto method = static_cast<kv::Crc32Method>(state.range(0));
  // Must come before the forced call below, which would otherwise run a method this CPU does not
  // offer.
  if (!kv::Crc32MethodAvailable(method)) return state.SkipWithError("not available on this CPU");
  state.SetLabel(kv::Crc32MethodName(method));
  std::vector<unsigned char> data(kChunk);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  for (auto _ : state) benchmark::DoNotOptimize(kv::Crc32UpdateWith(method, 0xFFFFFFFFu, data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

// 10,000 Run values spread over the eight Run keys, and a few files in the
// startup folders (links included), on the in-memory platform.
void BM_ScanAutostart10k(benchmark::State& state) {
  kv::fake::FakePlatform pc;
  const char* const runKeys[] = {"Run", "RunServices", "RunOnce", "RunServicesOnce", "RunOnceEx"};
  const std::string base = "Software\\Microsoft\\Windows\\CurrentVersion\\";
  for (int i = 0; i < 10000; ++i) {
    // Remainders 0 to 2 go to the user's first three keys and 3 to 7 to the machine's five. For i
    // = 13 the remainder is 5, so the value lands in the machine's runKeys[2], RunOnce. Each of
    // the eight keys gets 1,250 values, with i in the name to keep them distinct.
    const auto root = (i % 8) < 3 ? kv::RootKey::CurrentUser : kv::RootKey::LocalMachine;
    const char* key = (i % 8) < 3 ? runKeys[i % 8] : runKeys[(i % 8) - 3];
    pc.registry.SetString(root, base + key, "Program " + std::to_string(i),
                          "\"C:\\Program Files\\Vendor " + std::to_string(i) + "\\program.exe\" /background");
  }
  // Names the folder that receives the links and plain programs below; the link targets lie
  // outside it.
  pc.registry.SetString(kv::RootKey::CurrentUser, base + "Explorer\\Shell Folders", "Startup", "C:\\Startup");
  const std::string content(64 * 1024, 'x');
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    pc.files.AddFile("C:\\Startup\\tool" + n + ".lnk", "link");
    pc.files.AddFile("C:\\Tools\\tool" + n + ".exe", content);
    pc.shell.AddLink("C:\\Startup\\tool" + n + ".lnk", "C:\\Tools\\tool" + n + ".exe");
    pc.files.AddFile("C:\\Startup\\plain" + n + ".exe", content);
  }
  kv::AutostartPaths paths;
  kv::AutostartTable table;
  for (auto _ : state) {
    kv::ScanAutostart(pc.platform(), paths, table, nullptr);
    benchmark::DoNotOptimize(table.data());
  }
  state.counters["entries"] = static_cast<double>(table.size());
}

}  // namespace

// The file benchmarks are measured by wall clock, so time spent waiting for reads counts; the
// in-memory ones below keep the default CPU time.
BENCHMARK(BM_FileCrc32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChunkedZlibCrc32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibCrc32_4MiBReads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChunkedByteLoopCrc32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InMemory<FastUpdate>)->Name("BM_Crc32Update_InCache");
BENCHMARK(BM_InMemory<ZlibUpdate>)->Name("BM_ZlibCrc32_InCache");
BENCHMARK(BM_InMemory<ByteLoopUpdate>)->Name("BM_ByteLoopCrc32_InCache");
// Both ends are included, so this registers four runs, with arguments 0, 1, 2 and 3.
BENCHMARK(BM_Crc32Method_InCache)->DenseRange(0, 3);
BENCHMARK(BM_ScanAutostart10k)->Unit(benchmark::kMicrosecond);

// Defines main for the program these benchmarks are linked into, so no other file linked with it
// may define one.
BENCHMARK_MAIN();
