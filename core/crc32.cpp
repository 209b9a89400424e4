#include "core/crc32.h"

#include <zlib.h>

#include <memory>

#include "core/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KV_CRC32_CLMUL 1
#endif
// The wide steps need more vector registers than 32-bit code has (8): there
// they would spill on every step, so 32-bit builds stop at 128 bits.
#if defined(__x86_64__)
#define KV_CRC32_WIDE 1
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
// Polynomials Using PCLMULQDQ", Intel 2009) with bit-reflected constants of
// polynomial 0x04C11DB7. A 128-bit lane moves ahead by D bits when its two
// halves are multiplied by x^(D+32) and x^(D-32) mod P; KFold(D) holds that
// pair, k5 takes 64 bits to 32, and (P', mu) is the Barrett pair for the
// final remainder.

// x^n mod P, bit-reflected and shifted to the 33-bit form the multiply takes.
constexpr uint64_t XPowModP(unsigned n) {
  uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= 0x104C11DB7ull;
  }
  uint64_t reflected = 0;
  for (unsigned bit = 0; bit < 32; ++bit) {
    if ((r >> bit) & 1) reflected |= 1ull << (31 - bit);
  }
  return reflected << 1;
}
// The published k1..k4 and k5 of the paper above.
static_assert(XPowModP(512 + 32) == 0x154442bd4ull && XPowModP(512 - 32) == 0x1c6e41596ull);
static_assert(XPowModP(128 + 32) == 0x1751997d0ull && XPowModP(128 - 32) == 0x0ccaa009eull);
static_assert(XPowModP(64) == 0x163cd6124ull);

struct FoldPair {
  long long low, high;  // multiplies the lane's low and high 64 bits
};
constexpr FoldPair KFold(unsigned distance) {
  return {static_cast<long long>(XPowModP(distance + 32)), static_cast<long long>(XPowModP(distance - 32))};
}

// 32-bit code on Windows may enter with a stack aligned to 4 bytes only.
#if defined(__i386__)
#define KV_ALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define KV_ALIGN_STACK
#endif
#define KV_FOLD128 __attribute__((target("pclmul,sse4.1")))
#define KV_INLINE __attribute__((always_inline)) inline

KV_FOLD128 KV_INLINE __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

KV_FOLD128 KV_INLINE __m128i Pair128(FoldPair k) { return _mm_set_epi64x(k.high, k.low); }

// One fold: acc moved ahead by the distance that k stands for, plus next.
KV_FOLD128 KV_INLINE __m128i Fold(__m128i acc, __m128i next, __m128i k) {
  const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// Folds the 16-byte blocks that remain (length a multiple of 16) into x,
// whose 128 bits come right before data, and reduces to the register value.
KV_FOLD128 KV_INLINE uint32_t FoldTailAndReduce(__m128i x, const unsigned char* data, size_t length) {
  const __m128i k128 = Pair128(KFold(128));
  const __m128i k5k0 = _mm_set_epi64x(0, static_cast<long long>(XPowModP(64)));
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  while (length >= 16) {
    x = Fold(x, Load(data), k128);
    data += 16;
    length -= 16;
  }
  // 128 -> 64 bits.
  __m128i t = _mm_clmulepi64_si128(x, k128, 0x10);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), t);
  // 64 -> 32 bits.
  t = _mm_srli_si128(x, 4);
  x = _mm_and_si128(x, low32);
  x = _mm_xor_si128(_mm_clmulepi64_si128(x, k5k0, 0x00), t);
  // Barrett reduction to the 32-bit remainder.
  t = _mm_and_si128(x, low32);
  t = _mm_clmulepi64_si128(t, poly, 0x10);
  t = _mm_and_si128(t, low32);
  t = _mm_clmulepi64_si128(t, poly, 0x00);
  x = _mm_xor_si128(x, t);
  return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}

// length is at least 64 and a multiple of 16; crc is the register value.
KV_ALIGN_STACK KV_FOLD128 uint32_t Fold128Update(uint32_t crc, const unsigned char* data, size_t length) {
  const __m128i k512 = Pair128(KFold(512));
  const __m128i k128 = Pair128(KFold(128));
  __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(data + 16);
  __m128i x3 = Load(data + 32);
  __m128i x4 = Load(data + 48);
  data += 64;
  length -= 64;
  // Four independent lanes keep the multiplier busy.
  while (length >= 64) {
    x1 = Fold(x1, Load(data), k512);
    x2 = Fold(x2, Load(data + 16), k512);
    x3 = Fold(x3, Load(data + 32), k512);
    x4 = Fold(x4, Load(data + 48), k512);
    data += 64;
    length -= 64;
  }
  x1 = Fold(x1, x2, k128);
  x1 = Fold(x1, x3, k128);
  x1 = Fold(x1, x4, k128);
  return FoldTailAndReduce(x1, data, length);
}

#ifdef KV_CRC32_WIDE

// The same folding on 256-bit registers: four lanes of 32 bytes, 128 bytes a
// step. Everything stays in registers (GCC cannot align a spill of a 256-bit
// register on the 64-bit Windows stack).
#define KV_FOLD256 __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))

KV_FOLD256 KV_INLINE __m256i Load256(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

KV_FOLD256 KV_INLINE __m256i Fold256(__m256i acc, __m256i next, __m256i k) {
  const __m256i lo = _mm256_clmulepi64_epi128(acc, k, 0x00);
  const __m256i hi = _mm256_clmulepi64_epi128(acc, k, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(hi, lo), next);
}

// length is at least 128 and a multiple of 16.
KV_FOLD256 uint32_t Fold256Update(uint32_t crc, const unsigned char* data, size_t length) {
  const __m256i k1024 = _mm256_broadcastsi128_si256(Pair128(KFold(1024)));
  const __m256i k256 = _mm256_broadcastsi128_si256(Pair128(KFold(256)));
  __m256i x1 = _mm256_xor_si256(Load256(data), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m256i x2 = Load256(data + 32);
  __m256i x3 = Load256(data + 64);
  __m256i x4 = Load256(data + 96);
  data += 128;
  length -= 128;
  while (length >= 128) {
    x1 = Fold256(x1, Load256(data), k1024);
    x2 = Fold256(x2, Load256(data + 32), k1024);
    x3 = Fold256(x3, Load256(data + 64), k1024);
    x4 = Fold256(x4, Load256(data + 96), k1024);
    data += 128;
    length -= 128;
  }
  x1 = Fold256(x1, x2, k256);
  x1 = Fold256(x1, x3, k256);
  x1 = Fold256(x1, x4, k256);
  while (length >= 32) {
    x1 = Fold256(x1, Load256(data), k256);
    data += 32;
    length -= 32;
  }
  // The lower lane holds the earlier bytes.
  const __m128i x =
      Fold(_mm256_castsi256_si128(x1), _mm256_extracti128_si256(x1, 1), Pair128(KFold(128)));
  return FoldTailAndReduce(x, data, length);
}

// And on 512-bit registers: four lanes of 64 bytes, 256 bytes a step.
#define KV_FOLD512 __attribute__((target("vpclmulqdq,avx512f,avx2,pclmul,sse4.1")))

KV_FOLD512 KV_INLINE __m512i Load512(const unsigned char* p) { return _mm512_loadu_si512(p); }

KV_FOLD512 KV_INLINE __m512i Pair512(FoldPair k) {
  return _mm512_set_epi64(k.high, k.low, k.high, k.low, k.high, k.low, k.high, k.low);
}

// GCC 12's plain extract leaves a lane "undefined" and warns about it.
KV_FOLD512 KV_INLINE __m128i Lane(__m512i x, int lane) {
  switch (lane) {
    case 0:
      return _mm512_maskz_extracti32x4_epi32(0xF, x, 0);
    case 1:
      return _mm512_maskz_extracti32x4_epi32(0xF, x, 1);
    case 2:
      return _mm512_maskz_extracti32x4_epi32(0xF, x, 2);
    default:
      return _mm512_maskz_extracti32x4_epi32(0xF, x, 3);
  }
}

KV_FOLD512 KV_INLINE __m512i Fold512(__m512i acc, __m512i next, __m512i k) {
  const __m512i lo = _mm512_clmulepi64_epi128(acc, k, 0x00);
  const __m512i hi = _mm512_clmulepi64_epi128(acc, k, 0x11);
  return _mm512_ternarylogic_epi64(hi, lo, next, 0x96);  // hi ^ lo ^ next
}

// length is at least 256 and a multiple of 16.
KV_FOLD512 uint32_t Fold512Update(uint32_t crc, const unsigned char* data, size_t length) {
  const __m512i k2048 = Pair512(KFold(2048));
  const __m512i k512 = Pair512(KFold(512));
  const __m128i k128 = Pair128(KFold(128));
  __m512i x1 = _mm512_xor_si512(Load512(data), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m512i x2 = Load512(data + 64);
  __m512i x3 = Load512(data + 128);
  __m512i x4 = Load512(data + 192);
  data += 256;
  length -= 256;
  while (length >= 256) {
    x1 = Fold512(x1, Load512(data), k2048);
    x2 = Fold512(x2, Load512(data + 64), k2048);
    x3 = Fold512(x3, Load512(data + 128), k2048);
    x4 = Fold512(x4, Load512(data + 192), k2048);
    data += 256;
    length -= 256;
  }
  x1 = Fold512(x1, x2, k512);
  x1 = Fold512(x1, x3, k512);
  x1 = Fold512(x1, x4, k512);
  while (length >= 64) {
    x1 = Fold512(x1, Load512(data), k512);
    data += 64;
    length -= 64;
  }
  // Lane 0 holds the earliest bytes.
  __m128i x = Lane(x1, 0);
  x = Fold(x, Lane(x1, 1), k128);
  x = Fold(x, Lane(x1, 2), k128);
  x = Fold(x, Lane(x1, 3), k128);
  return FoldTailAndReduce(x, data, length);
}

#endif  // KV_CRC32_WIDE

struct CpuFeatures {
  bool fold128 = false, fold256 = false, fold512 = false;
};

CpuFeatures DetectCpu() {
  CpuFeatures cpu;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return cpu;
  cpu.fold128 = (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
#ifdef KV_CRC32_WIDE
  // The wide registers count only when the system saves them (XGETBV).
  if (!cpu.fold128 || (ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return cpu;
  unsigned xcrLow = 0, xcrHigh = 0;
  __asm__("xgetbv" : "=a"(xcrLow), "=d"(xcrHigh) : "c"(0));
  const bool ymmSaved = (xcrLow & 0x06) == 0x06;         // SSE and AVX state
  const bool zmmSaved = (xcrLow & 0xE6) == 0xE6;         // and opmask, ZMM0-15 upper, ZMM16-31
  unsigned eax7 = 0, ebx7 = 0, ecx7 = 0, edx7 = 0;
  if (!__get_cpuid_count(7, 0, &eax7, &ebx7, &ecx7, &edx7)) return cpu;
  const bool vpclmul = (ecx7 & bit_VPCLMULQDQ) != 0;
  cpu.fold256 = vpclmul && ymmSaved && (ebx7 & bit_AVX2) != 0;
  cpu.fold512 = cpu.fold256 && zmmSaved && (ebx7 & bit_AVX512F) != 0;
#endif
  return cpu;
}

const CpuFeatures kCpu = DetectCpu();

#endif  // KV_CRC32_CLMUL

// Below these the method's set-up costs more than it saves, or the step does
// not fit: such lengths go to the next narrower method.
constexpr size_t kFold128Minimum = 64;
constexpr size_t kFold256Minimum = 128;
constexpr size_t kFold512Minimum = 256;

Crc32Method BestAvailable(Crc32Method wanted) {
  for (int m = static_cast<int>(wanted); m > 0; --m) {
    if (Crc32MethodAvailable(static_cast<Crc32Method>(m))) return static_cast<Crc32Method>(m);
  }
  return Crc32Method::Table;
}

const Crc32Method kBest = BestAvailable(Crc32Method::Fold512);

// The read buffer: big enough to hide the per-read cost, small
// enough that the checksum reads the bytes from the cache the copy just put
// them in (128 KiB measured fastest of 32 KiB to 1 MiB, see
// docs/performance.md).
constexpr size_t kFileChunk = 128 * 1024;

}  // namespace

bool Crc32MethodAvailable(Crc32Method method) {
  switch (method) {
    case Crc32Method::Table:
      return true;
#ifdef KV_CRC32_CLMUL
    case Crc32Method::Fold128:
      return kCpu.fold128;
    case Crc32Method::Fold256:
      return kCpu.fold256;
    case Crc32Method::Fold512:
      return kCpu.fold512;
#endif
    default:
      return false;
  }
}

Crc32Method Crc32BestMethod() { return kBest; }

const char* Crc32MethodName(Crc32Method method) {
  switch (method) {
    case Crc32Method::Table:
      return "table (zlib)";
    case Crc32Method::Fold128:
      return "PCLMULQDQ 128-bit";
    case Crc32Method::Fold256:
      return "VPCLMULQDQ 256-bit";
    case Crc32Method::Fold512:
      return "VPCLMULQDQ 512-bit";
  }
  return "?";
}

uint32_t Crc32UpdateWith(Crc32Method method, uint32_t crc, const void* data, size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  method = BestAvailable(method);
#ifdef KV_CRC32_CLMUL
  // Each method folds whole 16-byte blocks; the table takes the last few bytes.
  const size_t folded = length & ~static_cast<size_t>(15);
#ifdef KV_CRC32_WIDE
  if (method == Crc32Method::Fold512 && folded >= kFold512Minimum) {
    crc = Fold512Update(crc, bytes, folded);
  } else if (method >= Crc32Method::Fold256 && folded >= kFold256Minimum) {
    crc = Fold256Update(crc, bytes, folded);
  } else
#endif
  if (method >= Crc32Method::Fold128 && folded >= kFold128Minimum) {
    crc = Fold128Update(crc, bytes, folded);
  } else {
    return length == 0 ? crc : TableUpdate(crc, bytes, length);
  }
  bytes += folded;
  length -= folded;
#endif
  return length == 0 ? crc : TableUpdate(crc, bytes, length);
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length) {
  return Crc32UpdateWith(kBest, crc, data, length);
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
