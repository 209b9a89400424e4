// CRC-32 (ISO-HDLC, the checksum of ZIP and PNG) of memory and of files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv {

class IFileSystem;

// One update of the CRC register over length bytes, without the final
// complement: start with FFFFFFFF and complement the end result. Length 0
// returns crc unchanged. Takes the widest method this CPU offers.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);

// CRC-32 of a whole file, read in bounded chunks. An empty file and any file that cannot be opened or
// read give FFFFFFFF.
uint32_t FileCrc32(IFileSystem& files, std::string_view path);

// The ways of computing the same register, narrowest first: zlib's table, and
// carry-less multiplication folding 128, 256 or 512 bits at a step
// (PCLMULQDQ; VPCLMULQDQ on AVX2 or AVX-512 registers).
enum class Crc32Method { Table, Fold128, Fold256, Fold512 };

// Whether this build and this CPU can run a method (Table always can).
bool Crc32MethodAvailable(Crc32Method method);

// The method Crc32Update takes: the widest available one.
Crc32Method Crc32BestMethod();

const char* Crc32MethodName(Crc32Method method);

// Crc32Update with a given method, for tests and benchmarks; an unavailable
// method falls back to the next narrower one. Lengths too short for the
// method's wide step go to the narrower ones, as in Crc32Update.
uint32_t Crc32UpdateWith(Crc32Method method, uint32_t crc, const void* data, size_t length);

}  // namespace kv
