// SHA-256 of a whole file, for kvscan, the report and kv6's look-up.
#pragma once

#include <string>
#include <string_view>

namespace kv {

class IFileSystem;
class IReadStream;

// 64 lower-case hex digits of the file's SHA-256, read in bounded chunks.
// False when the file cannot be opened or read; `hex` is then untouched.
bool FileSha256(IFileSystem& files, std::string_view path, std::string& hex);
// The same of what is left to read in an open stream.
bool StreamSha256(IReadStream& stream, std::string& hex);

}  // namespace kv
