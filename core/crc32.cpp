#include "core/crc32.h"

#include <zlib.h>

#include <memory>

#include "core/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KV_CRC32_CLMUL 1
#endif

namespace kv {

namespace {

// zlib's table-driven step. zlib complements the register on the way in and
// out; ours stays uncomplemented, so undo that at both ends.
uint32_t TableUpdate(uint32_t crc, const unsigned char* data, size_t length) {
  return ~static_cast<uint32_t>(crc32_z(~crc & 0xFFFFFFFFu, data, length));
}

#ifdef KV_CRC32_CLMUL

// Folding by carry-less multiplication ("Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ", Intel 2009) with the bit-reflected constants
// of polynomial 0x04C11DB7: k1/k2 fold four lanes 512 bits ahead, k3/k4 fold
// one lane 128 bits ahead, k5 takes 64 bits to 32, and (P', mu) is the
// Barrett pair for the final remainder.
#define KV_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

KV_CLMUL_TARGET inline __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One fold: acc moved ahead by the distance that k stands for, plus next.
KV_CLMUL_TARGET inline __m128i Fold(__m128i acc, __m128i next, __m128i k) {
  const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// length is at least 64 and a multiple of 16; crc is the register value.
KV_CLMUL_TARGET uint32_t ClmulUpdate(uint32_t crc, const unsigned char* data, size_t length) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

  __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(data + 16);
  __m128i x3 = Load(data + 32);
  __m128i x4 = Load(data + 48);
  data += 64;
  length -= 64;

  // Four independent lanes keep the multiplier busy.
  while (length >= 64) {
    x1 = Fold(x1, Load(data), k1k2);
    x2 = Fold(x2, Load(data + 16), k1k2);
    x3 = Fold(x3, Load(data + 32), k1k2);
    x4 = Fold(x4, Load(data + 48), k1k2);
    data += 64;
    length -= 64;
  }

  x1 = Fold(x1, x2, k3k4);
  x1 = Fold(x1, x3, k3k4);
  x1 = Fold(x1, x4, k3k4);
  while (length >= 16) {
    x1 = Fold(x1, Load(data), k3k4);
    data += 16;
    length -= 16;
  }

  // 128 -> 64 bits.
  __m128i t = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  // 64 -> 32 bits.
  t = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, low32);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5k0, 0x00), t);
  // Barrett reduction to the 32-bit remainder.
  t = _mm_and_si128(x1, low32);
  t = _mm_clmulepi64_si128(t, poly, 0x10);
  t = _mm_and_si128(t, low32);
  t = _mm_clmulepi64_si128(t, poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CpuHasClmul() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
}

const bool kHasClmul = CpuHasClmul();

#endif  // KV_CRC32_CLMUL

// Below this the folding set-up costs more than the table.
constexpr size_t kClmulMinimum = 64;

// Big enough to hide the per-read cost, small enough that the checksum reads
// the bytes from the cache the copy just put them in (128 KiB measured
// fastest of 32 KiB to 1 MiB, see docs/performance.md).
constexpr size_t kFileChunk = 128 * 1024;

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
#ifdef KV_CRC32_CLMUL
  if (kHasClmul && length >= kClmulMinimum) {
    const size_t folded = length & ~static_cast<size_t>(15);
    crc = ClmulUpdate(crc, bytes, folded);
    bytes += folded;
    length -= folded;
  }
#endif
  return length == 0 ? crc : TableUpdate(crc, bytes, length);
}

uint32_t FileCrc32(IFileSystem& files, std::string_view path) {
  auto stream = files.OpenRead(path);
  if (!stream) return 0xFFFFFFFFu;
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kFileChunk]);
  uint32_t crc = 0xFFFFFFFFu;
  uint64_t total = 0;
  for (;;) {
    size_t got = 0;
    if (!stream->Read(buffer.get(), kFileChunk, got)) return 0xFFFFFFFFu;
    if (got == 0) break;
    crc = Crc32Update(crc, buffer.get(), got);
    total += got;
  }
  // An empty file counts like a missing one.
  return total == 0 ? 0xFFFFFFFFu : ~crc;
}

}  // namespace kv
