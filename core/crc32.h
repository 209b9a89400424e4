// CRC-32 (ISO-HDLC, the checksum of ZIP and PNG) of memory and of files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv {

class IFileSystem;

// One update of the CRC register over length bytes, without the final
// complement: start with FFFFFFFF and complement the end result. Length 0
// returns crc unchanged.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);

// CRC-32 of a whole file, read in bounded chunks. An empty file and any file
// that cannot be opened or read give FFFFFFFF.
uint32_t FileCrc32(IFileSystem& files, std::string_view path);

}  // namespace kv
