// The guard's checksums across rounds: a program file is read again only when
// its identity changed, a change notification came for its folder, or its
// checksum has grown old.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>

#include "core/platform.h"
#include "core/scanner.h"

namespace kv {

class ChecksumCache final : public IChecksumSource {
 public:
  // An equal identity misses a file rewritten in place with its size and time
  // stamp kept (same file number); its folder's notification catches that. The
  // age limit bounds how long such a change stays unseen where a notification
  // was lost (a folder that cannot be watched, a change between a scan and the
  // watch's arming), at 1/60 of reading every file every five seconds. Each
  // file's limit is spread over the last minute of it, so the files taken in
  // one round are not all read again in one later round.
  static constexpr uint64_t kMaxAgeMs = 5 * 60 * 1000;
  static constexpr uint64_t kSpreadMs = 60 * 1000;

  // Before a scan: the time, and the folders (any spelling) whose notifications
  // came since the last scan.
  void BeginRound(uint64_t nowMs, std::span<const std::string> signalledFolders);
  uint32_t FileChecksum(IFileSystem& files, const std::string& path) override;
  // After a scan: files it did not ask for are forgotten.
  void EndRound();

  // Files read (not taken from the cache) since BeginRound.
  size_t ReadsThisRound() const { return reads_; }

 private:
  struct Known {
    FileIdentity identity;
    uint32_t crc = 0;
    uint64_t takenMs = 0;
    bool used = false;
  };
  std::map<std::string, Known> known_;
  std::set<std::string> signalled_;
  uint64_t nowMs_ = 0;
  size_t reads_ = 0;
};

}  // namespace kv
