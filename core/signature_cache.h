// Signature verdicts kept by file content: for the life of a process, and for
// kvscan and the guard also in sigcache.dat in the program folder. A verdict
// answers only for the bytes it was made for (the file's SHA-256 with its
// identity), so a file rewritten in place, whatever its size and time stamp,
// is verified again. The cache file is read and written only where no one
// but the administrators could have written it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "core/signatures.h"

namespace kv {

constexpr std::string_view kSignatureCacheFileName = "sigcache.dat";
// The first line of the cache file. Files of an older header (no SHA-256
// column, "KV6SIG 1") are not used: their verdicts cannot be tied to content.
constexpr std::string_view kSignatureCacheHeader = "KV6SIG 2";

// One verdict as the cache file holds it.
struct CachedVerdict {
  FileIdentity id;
  std::string sha256;  // 64 lower-case hex digits of the content verified
  SignatureInfo info;
  bool operator==(const CachedVerdict&) const = default;
};

class SignatureCache {
 public:
  // The file's state. The file is held against writers while its SHA-256 is
  // read and, when the cache has no verdict for that content and identity,
  // while it is verified, so the verdict kept is the verdict of the bytes
  // hashed. Each look-up reads the whole file once. A file that cannot be
  // held (another program has it open for writing) is verified and not
  // remembered; so are missing and unreadable files.
  SignatureInfo Check(ISignatures& signatures, IFileSystem& files, std::string_view path);
  // Reads the cache file; lines that do not parse are skipped. False when it
  // cannot be read or is not trusted (CacheFileTrusted): nothing is then read.
  bool Load(IFileSystem& files, std::string_view path);
  // Writes the results of this process merged over what the file holds now
  // (at most kMaxSaved entries, this process's first). Rewritten whole. False
  // when it cannot be written or is not trusted: nothing is then written.
  bool Save(IFileSystem& files, std::string_view path);
  size_t Size() const;

  static constexpr size_t kMaxSaved = 8192;

 private:
  struct Key {
    FileIdentity id;
    std::string sha256;
    bool operator<(const Key& other) const;
  };
  struct Item {
    SignatureInfo info;
    bool used = false;  // looked up or verified by this process
  };
  mutable std::mutex mutex_;
  std::map<Key, Item> items_;
};

// Whether only Windows' administrative accounts (SYSTEM, Administrators,
// TrustedInstaller) may change what the access list guards: own it, write it,
// add to or delete from a folder, delete it, change its access list or owner.
bool OnlyAdministratorsMayChange(const FileAccessList& list);
// Whether a cache file at `path` can only have been written by administrators:
// its folder, and the file when it exists, answer OnlyAdministratorsMayChange.
// A program folder that users may write to (outside Program Files, an access
// list changed) keeps verdicts in memory only.
bool CacheFileTrusted(IFileSystem& files, std::string_view path);

// The cache file's text: parse and write (exposed for tests and the fuzz target).
void ParseSignatureCache(std::string_view text, std::vector<CachedVerdict>& out);
std::string SignatureCacheLine(const CachedVerdict& verdict);

}  // namespace kv
