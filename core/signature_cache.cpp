/*
 * Remembers signature verdicts under a file's identity and SHA-256, in a map guarded by a mutex,
 * and carries them from one process to the next in a tab-separated text file. Check hashes the
 * file, looks the key up and verifies only on a miss. Load adds the cache file's verdicts to the
 * map, and Save writes the map back merged with what the file holds by then; both first ask
 * CacheFileTrusted. The mutex covers work on the map, not the reading, verifying or writing of
 * files.
 */
#include "core/signature_cache.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "core/file_hash.h"
#include "core/paths.h"

namespace kv {

// All five fields take part, so a difference in any one makes another key. A field added to the
// identity must be added here too, or the map would treat files that differ only in it as the
// same.
bool SignatureCache::Key::operator<(const Key& o) const {
  return std::tie(id.volume, id.fileId, id.size, id.lastWrite, sha256) <
         std::tie(o.id.volume, o.id.fileId, o.id.size, o.id.lastWrite, o.sha256);
}

SignatureInfo SignatureCache::Check(ISignatures& signatures, IFileSystem& files, std::string_view path) {
  // Held from the hash to the end of the verification: the verdict kept is
  // the verdict of the bytes hashed, however fast someone rewrites the file.
  const std::unique_ptr<IReadStream> held = path.empty() ? nullptr : files.OpenReadHeld(path);
  Key key;
  // A key needs the held stream, the identity and the hash. When one fails, the file is still
  // verified, but nothing is looked up or stored.
  if (!held || !files.Identity(path, key.id) || !StreamSha256(*held, key.sha256)) {
    return VerifyFile(signatures, files, path);
  }
  {
    std::lock_guard lock(mutex_);
    const auto found = items_.find(key);
    if (found != items_.end()) {
      // Marks a verdict that came from the cache file as needed by this process, which moves it
      // into the first pass of Save.
      found->second.used = true;
      return found->second.info;
    }
  }
  // Verified outside the lock: another thread's look-ups go on meanwhile.
  SignatureInfo info = VerifyFile(signatures, files, path);
  // These two states say nothing about the content, and the next attempt may end differently.
  if (info.state != SignatureState::Missing && info.state != SignatureState::Unreadable) {
    std::lock_guard lock(mutex_);
    // Two threads may have missed the same key and both verified; the later result simply replaces
    // the earlier one.
    items_[std::move(key)] = Item{info, true};
  }
  return info;
}

size_t SignatureCache::Size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

// ---- Who may have written the cache file ----

namespace {

constexpr std::string_view kSystemSid = "S-1-5-18";
constexpr std::string_view kAdministratorsSid = "S-1-5-32-544";
constexpr std::string_view kTrustedInstallerSid = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsAdministrativeAccount(std::string_view sid) {
  return sid == kSystemSid || sid == kAdministratorsSid || sid == kTrustedInstallerSid;
}

// Writing extended attributes and attributes (read-only, times) changes no
// content and no name, so they do not count.
constexpr uint32_t kChangeRights = file_right::WriteData | file_right::AppendData | file_right::DeleteChild |
                                   file_right::Delete | file_right::WriteDac | file_right::WriteOwner;

}  // namespace

bool OnlyAdministratorsMayChange(const FileAccessList& list) {
  // The owner counts even without a grant, because Windows lets an owner change the access list.
  if (list.noList || !IsAdministrativeAccount(list.ownerSid)) return false;
  return std::all_of(list.grants.begin(), list.grants.end(), [](const AccessGrant& grant) {
    // A grant with none of the change rights, such as plain reading, may belong to any account.
    return (grant.rights & kChangeRights) == 0 || IsAdministrativeAccount(grant.sid);
  });
}

bool CacheFileTrusted(IFileSystem& files, std::string_view path) {
  const std::string_view folder = FolderOf(path);
  FileAccessList list;
  // The folder is checked as well as the file: whoever may add and delete there could replace the
  // file whatever its own list says. A path without a folder is refused.
  if (folder.empty() || !files.AccessList(folder, list) || !OnlyAdministratorsMayChange(list)) return false;
  if (!files.FileExists(path)) return true;  // only an administrator can put one there
  FileAccessList fileList;
  return files.AccessList(path, fileList) && OnlyAdministratorsMayChange(fileList);
}

// ---- The cache file ----

namespace {

// Tabs and line ends cannot occur in a field of the cache file.
std::string Field(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Each separator becomes one blank. Left in, a tab in a subject would shift every later field
    // of the line when it is read back.
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

bool ParseNumber(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: 12a stops early and fails, as do a minus sign, a leading
  // blank and a value beyond 64 bits.
  return error == std::errc() && end == text.data() + text.size();
}

bool IsSha256Hex(std::string_view text) {
  // Upper-case digits are refused, since keys are compared as text and the hashes made here are
  // lower-case.
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    // Empty fields are kept, so a certificate without an issuer still has three fields. The views
    // point into `line` and must not outlive it.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

// The columns before the certificates. Each certificate adds three, so a line has 7, 10, 13 and so
// on.
constexpr size_t kFixedFields = 7;

}  // namespace

// volume, file id, size, last write, SHA-256, state, by catalog, then subject, issuer, thumbprint of each certificate.
std::string SignatureCacheLine(const CachedVerdict& verdict) {
  // The state is written as its number, so the order of SignatureState is part of the file format:
  // renumbering it calls for a new header.
  const FileIdentity& id = verdict.id;
  const SignatureInfo& info = verdict.info;
  std::string line = std::to_string(id.volume) + '\t' + std::to_string(id.fileId) + '\t' + std::to_string(id.size) +
                     '\t' + std::to_string(id.lastWrite) + '\t' + Field(verdict.sha256) + '\t' +
                     std::to_string(static_cast<int>(info.state)) + '\t' + (info.byCatalog ? "1" : "0");
  for (const SignerCertificate& c : info.chain) {
    line += '\t' + Field(c.subject) + '\t' + Field(c.issuer) + '\t' + Field(c.thumbprint);
  }
  return line;
}

void ParseSignatureCache(std::string_view text, std::vector<CachedVerdict>& out) {
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      if (line != kSignatureCacheHeader) return;  // another format or an older one: nothing of it is used
      continue;
    }
    const std::vector<std::string_view> f = SplitTabs(line);
    // A line of 8 or 9 fields has a torn certificate and is skipped; the lines after it are still
    // read.
    if (f.size() < kFixedFields || (f.size() - kFixedFields) % 3 != 0) continue;
    CachedVerdict verdict;
    uint64_t state = 0;
    // The range of the state is checked before the cast below, so no number outside 1 to Unsigned
    // becomes a SignatureState.
    if (!ParseNumber(f[0], verdict.id.volume) || !ParseNumber(f[1], verdict.id.fileId) ||
        !ParseNumber(f[2], verdict.id.size) || !ParseNumber(f[3], verdict.id.lastWrite) || !IsSha256Hex(f[4]) ||
        !ParseNumber(f[5], state) || state < 1 || state > static_cast<uint64_t>(SignatureState::Unsigned) ||
        (f[6] != "0" && f[6] != "1")) {
      continue;
    }
    verdict.sha256 = std::string(f[4]);
    verdict.info.state = static_cast<SignatureState>(state);
    verdict.info.byCatalog = f[6] == "1";
    for (size_t i = kFixedFields; i + 2 < f.size(); i += 3) {
      verdict.info.chain.push_back(
          SignerCertificate{std::string(f[i]), std::string(f[i + 1]), std::string(f[i + 2])});
    }
    out.push_back(std::move(verdict));
  }
}

bool SignatureCache::Load(IFileSystem& files, std::string_view path) {
  if (!CacheFileTrusted(files, path)) return false;
  std::string text;
  if (!files.ReadWhole(path, text)) return false;
  std::vector<CachedVerdict> read;
  ParseSignatureCache(text, read);
  std::lock_guard lock(mutex_);
  for (CachedVerdict& v : read) {
    // try_emplace leaves a verdict already in the map alone, so what this process found out itself
    // wins over the file. New items start as not used.
    items_.try_emplace(Key{v.id, std::move(v.sha256)}, Item{std::move(v.info), false});
  }
  return true;
}

bool SignatureCache::Save(IFileSystem& files, std::string_view path) {
  if (!CacheFileTrusted(files, path)) return false;
  // Another program of the folder may have written since we read: keep its results too.
  std::vector<CachedVerdict> theirs;
  std::string existing;
  // A file that cannot be read, or does not exist yet, just adds nothing to the merge; the write
  // still goes ahead.
  if (files.ReadWhole(path, existing)) ParseSignatureCache(existing, theirs);
  std::string text = std::string(kSignatureCacheHeader) + "\r\n";
  size_t written = 0;
  std::map<Key, bool> seen;
  {
    std::lock_guard lock(mutex_);
    // Verdicts this process used go first, so that the limit drops the merely loaded ones: with
    // 8000 used and 500 others, 192 of the others still fit into 8192.
    for (const bool usedPass : {true, false}) {
      for (const auto& [key, item] : items_) {
        if (item.used != usedPass || written >= kMaxSaved) continue;
        text += SignatureCacheLine(CachedVerdict{key.id, key.sha256, item.info}) + "\r\n";
        seen[key] = true;
        ++written;
      }
    }
  }
  for (const CachedVerdict& v : theirs) {
    Key key{v.id, v.sha256};
    // A key already written is passed over, so this process's verdict wins, and a key that stands
    // twice in the file is written once.
    if (written >= kMaxSaved || seen.count(key)) continue;
    text += SignatureCacheLine(v) + "\r\n";
    seen[std::move(key)] = true;
    ++written;
  }
  return files.WriteWhole(path, text);
}

}  // namespace kv
