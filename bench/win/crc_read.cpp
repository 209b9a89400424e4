// Times one checksum of a file under Windows (or Wine), in the process itself:
//   kv_crc_read zlib FILE [KiB]  ReadFile in blocks (4096 KiB unless given), zlib's crc32
//   kv_crc_read fold FILE KiB [table|128|256|512]
//                                ReadFile in blocks of KiB, Crc32Update (or the method given)
//   kv_crc_read kv FILE          FileCrc32 through the Win32 file system, as kvscan takes it
// Prints one line: method, CRC-32 in hex, wall and CPU milliseconds, MB/s of
// the wall time, the process's peak working set in MiB and the checksum
// method the CPU got. On a busy machine the CPU time is the steadier figure.
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>

#include "core/crc32.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/strconv.h"

namespace {

double Now() {
  LARGE_INTEGER counter{}, frequency{};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double CpuSeconds() {
  FILETIME created{}, ended{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  const auto ticks = [](FILETIME t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

uLong ZlibStep(uLong crc, const unsigned char* data, size_t length) { return crc32_z(crc, data, length); }
kv::Crc32Method gMethod = kv::Crc32BestMethod();
uLong FoldStep(uLong crc, const unsigned char* data, size_t length) {
  return ~kv::Crc32UpdateWith(gMethod, ~static_cast<uint32_t>(crc), data, length);
}

template <uLong (*Step)(uLong, const unsigned char*, size_t)>
bool ChunkedFile(const wchar_t* path, size_t block, uint32_t& crc, uint64_t& total) {
  kv::win::UniqueFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return false;
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[block]);
  uLong c = crc32_z(0, nullptr, 0);
  total = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), buffer.get(), static_cast<DWORD>(block), &got, nullptr)) return false;
    if (got == 0) break;
    c = Step(c, buffer.get(), got);
    total += got;
  }
  crc = static_cast<uint32_t>(c);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: kv_crc_read zlib|fold|kv FILE [KiB [table|128|256|512]]\n", stderr);
    return 2;
  }
  const std::wstring method = argv[1];
  uint32_t crc = 0;
  uint64_t total = 0;
  const double start = Now(), startCpu = CpuSeconds();
  const size_t block = (argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 4096) * 1024;
  if (method == L"zlib") {
    if (block == 0 || !ChunkedFile<ZlibStep>(argv[2], block, crc, total)) return 1;
  } else if (method == L"fold") {
    if (argc > 4) {
      const std::wstring width = argv[4];
      gMethod = width == L"512"   ? kv::Crc32Method::Fold512
                : width == L"256" ? kv::Crc32Method::Fold256
                : width == L"128" ? kv::Crc32Method::Fold128
                                  : kv::Crc32Method::Table;
      if (!kv::Crc32MethodAvailable(gMethod)) return 2;
    }
    if (block == 0 || !ChunkedFile<FoldStep>(argv[2], block, crc, total)) return 1;
  } else if (method == L"kv") {
    kv::win::Win32FileSystem files;
    crc = kv::FileCrc32(files, kv::win::Narrow(argv[2]));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(argv[2], GetFileExInfoStandard, &data)) {
      total = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
  } else {
    return 2;
  }
  const double seconds = Now() - start, cpu = CpuSeconds() - startCpu;
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("%ls %08X wall %.1f ms cpu %.1f ms %.0f MB/s peak %.1f MiB %s\n", method.c_str(), crc,
              seconds * 1000.0, cpu * 1000.0,
              seconds > 0 ? static_cast<double>(total) / seconds / 1e6 : 0.0,
              static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0),
              kv::Crc32MethodName(method == L"zlib" ? kv::Crc32Method::Table : gMethod));
  return 0;
}
