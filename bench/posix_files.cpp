/*
 * Serves real file reads to the benchmarks through POSIX descriptors. OpenRead returns a stream
 * that owns its descriptor and writes the largest requested capacity back into the PosixReadFiles
 * that made it, which must therefore outlive the stream.
 */
#include "bench/posix_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kv::bench {

namespace {

class PosixReadStream : public IReadStream {
 public:
  PosixReadStream(int fd, size_t& largestRead) : fd_(fd), largestRead_(largestRead) {}
  ~PosixReadStream() override { ::close(fd_); }
  PosixReadStream(const PosixReadStream&) = delete;
  PosixReadStream& operator=(const PosixReadStream&) = delete;

  bool Read(void* buffer, size_t capacity, size_t& got) override {
    largestRead_ = std::max(largestRead_, capacity);
    ssize_t n;
    // A signal can interrupt a read before any data arrives; that is no error, so the read is
    // repeated.
    do {
      n = ::read(fd_, buffer, capacity);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    // End of file is a success with got at 0; after a failure got is left unchanged.
    got = static_cast<size_t>(n);
    return true;
  }

 private:
  int fd_;
  size_t& largestRead_;
};

}  // namespace

std::unique_ptr<IReadStream> PosixReadFiles::OpenRead(std::string_view path) {
  // A string_view need not end in a null character, which open requires, hence the copy.
  const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixReadStream>(fd, largestRead);
}

}  // namespace kv::bench
