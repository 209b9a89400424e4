/*
 * Answers checksum requests from remembered results where it can. BeginRound has to come before a
 * scan, as it sets the time and the signalled folders that FileChecksum judges by. EndRound drops
 * what the scan did not use.
 */
#include "core/checksum_cache.h"

#include <functional>

#include "core/crc32.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/watch_set.h"

namespace kv {

void ChecksumCache::BeginRound(uint64_t nowMs, std::span<const std::string> signalledFolders) {
  nowMs_ = nowMs;
  reads_ = 0;
  signalled_.clear();
  for (const std::string& folder : signalledFolders) signalled_.insert(FolderKey(folder));
}

uint32_t ChecksumCache::FileChecksum(IFileSystem& files, const std::string& path) {
  const std::string name = AsciiLower(path);
  FileIdentity before;
  if (!files.Identity(path, before)) {
    known_.erase(name);
    ++reads_;
    return FileCrc32(files, path);
  }
  // The name's hash gives a file the same limit every round, between 240001 and 300000 ms.
  const uint64_t maxAge = kMaxAgeMs - std::hash<std::string>{}(name) % kSpreadMs;
  auto at = known_.find(name);
  // The signals came before this round's read, so a second request in the round need not read
  // again.
  const bool readThisRound = at != known_.end() && at->second.used && at->second.takenMs == nowMs_;
  if (at != known_.end() && at->second.identity == before &&
      (readThisRound || !signalled_.contains(FolderKey(FolderOf(path)))) && nowMs_ - at->second.takenMs < maxAge) {
    at->second.used = true;
    return at->second.crc;
  }
  ++reads_;
  const uint32_t crc = FileCrc32(files, path);
  // A file that changed while it was read is read again next round.
  FileIdentity after;
  if (files.Identity(path, after) && after == before) {
    known_[name] = Known{before, crc, nowMs_, true};
  } else {
    known_.erase(name);
  }
  return crc;
}

void ChecksumCache::EndRound() {
  for (auto at = known_.begin(); at != known_.end();) {
    if (!at->second.used) {
      at = known_.erase(at);
    } else {
      // Cleared so that the next scan has to ask for the file again to keep it.
      at->second.used = false;
      ++at;
    }
  }
}

}  // namespace kv
