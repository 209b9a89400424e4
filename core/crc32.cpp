#include "core/crc32.h"

#include <zlib.h>

#include <vector>

#include "core/platform.h"

namespace kv {

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length) {
  // zlib keeps the register complemented at both ends.
  return ~static_cast<uint32_t>(crc32_z(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(data), length));
}

uint32_t FileCrc32(IFileSystem& files, std::string_view path) {
  auto stream = files.OpenRead(path);
  if (!stream) return 0xFFFFFFFFu;
  std::vector<unsigned char> buffer(1 << 20);
  uint32_t crc = 0xFFFFFFFFu;
  uint64_t total = 0;
  for (;;) {
    size_t got = 0;
    if (!stream->Read(buffer.data(), buffer.size(), got)) return 0xFFFFFFFFu;
    if (got == 0) break;
    crc = Crc32Update(crc, buffer.data(), got);
    total += got;
  }
  return total == 0 ? 0xFFFFFFFFu : ~crc;
}

}  // namespace kv
