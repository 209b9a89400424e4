/*
 * Creates a new file and writes the data into it whole, removing it again if a later step fails; a
 * Windows build hands the whole job to win::WriteNewPrivateFile.
 */
#include "tools/kvsign/key_file.h"

#ifdef _WIN32
#include "win32/private_file.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kv::kvsign {

bool WriteNewPrivateFile(const std::filesystem::path& path, std::string_view data) {
#ifdef _WIN32
  return win::WriteNewPrivateFile(path.wstring(), data);
#else
  // O_EXCL: never an existing file, nor the target of a link in its place.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) data.remove_prefix(static_cast<size_t>(written));
  }
  ok = ok && fsync(fd) == 0;
  // close stands first so that it runs even after a failed write, and its own error still counts.
  ok = close(fd) == 0 && ok;
  if (!ok) unlink(path.c_str());
  return ok;
#endif
}

}  // namespace kv::kvsign
