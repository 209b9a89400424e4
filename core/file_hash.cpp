/*
 * Hashes a stream chunk by chunk until a read returns nothing; the path variant opens the file and
 * hands its stream on.
 */
#include "core/file_hash.h"

#include <memory>

#include "core/crypto.h"
#include "core/platform.h"

namespace kv {

bool FileSha256(IFileSystem& files, std::string_view path, std::string& hex) {
  auto stream = files.OpenRead(path);
  return stream && StreamSha256(*stream, hex);
}

bool StreamSha256(IReadStream& stream, std::string& hex) {
  constexpr size_t kChunk = 1 << 20;
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  crypto::Sha256 hash;
  for (;;) {
    size_t got = 0;
    if (!stream.Read(buffer.get(), kChunk, got)) return false;
    if (got == 0) break;
    hash.Update(std::string_view(buffer.get(), got));
  }
  // Set only after the last read succeeded, so a failure leaves `hex` alone.
  hex = hash.FinishHex();
  return true;
}

}  // namespace kv
