#include "core/surveillance.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/language.h"
#include "core/platform.h"

namespace kv {

namespace {

bool SameText(const ShortString& a, const ShortString& b) {
  return a.length == b.length && std::memcmp(a.chars, b.chars, a.length) == 0;
}

// FNV-1a over the compared fields; each text with its length byte, so that
// "ab"+"c" and "a"+"bc" differ.
uint64_t EntryHash(const TAutostartEntry& e) {
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 0x100000001b3ull;
    }
  };
  for (const ShortString* s : {&e.FileName, &e.RootOrSection, &e.KeyPath, &e.ValueName, &e.Value}) {
    mix(reinterpret_cast<const unsigned char*>(s), size_t{1} + s->length);
  }
  uint32_t checksum = 0;
  std::memcpy(&checksum, &e.Checksum, sizeof checksum);
  mix(reinterpret_cast<const unsigned char*>(&checksum), sizeof checksum);
  return h;
}

// An open-addressing set of the entries of one side, keyed by EntryHash.
class EntrySet {
 public:
  explicit EntrySet(std::span<const TAutostartEntry> entries) : entries_(entries) {
    size_t capacity = 16;
    while (capacity < entries.size() * 2) capacity *= 2;
    mask_ = capacity - 1;
    slots_.assign(capacity, Slot{});
    for (size_t i = 0; i < entries.size(); ++i) {
      const uint64_t h = EntryHash(entries[i]);
      size_t pos = h & mask_;
      while (slots_[pos].index != 0) pos = (pos + 1) & mask_;
      slots_[pos] = Slot{h, i + 1};
    }
  }

  bool Contains(const TAutostartEntry& e) const {
    const uint64_t h = EntryHash(e);
    for (size_t pos = h & mask_; slots_[pos].index != 0; pos = (pos + 1) & mask_) {
      if (slots_[pos].hash == h && SameEntry(entries_[slots_[pos].index - 1], e)) return true;
    }
    return false;
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    size_t index = 0;  // entry index + 1; 0 is empty
  };
  std::span<const TAutostartEntry> entries_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

char FoldAnsi(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // Windows-1252: the accented small letters sit 32 above their capitals
  // (except the division sign), and the three letters of the 0x8x/0x9x rows.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<char>(c - 16);  // š œ ž
  if (c == 0xFF) return static_cast<char>(0x9F);                            // ÿ
  return static_cast<char>(c);
}

}  // namespace

bool SameEntry(const TAutostartEntry& a, const TAutostartEntry& b) {
  return SameText(a.FileName, b.FileName) && SameText(a.RootOrSection, b.RootOrSection) &&
         SameText(a.KeyPath, b.KeyPath) && SameText(a.ValueName, b.ValueName) &&
         SameText(a.Value, b.Value) && std::memcmp(&a.Checksum, &b.Checksum, sizeof a.Checksum) == 0;
}

AlertEntries CompareWithSnapshot(std::span<const TAutostartEntry> scan,
                                 std::span<const TAutostartEntry> snapshot) {
  AlertEntries out;
  if (scan.empty() || snapshot.empty()) return out;
  const EntrySet inSnapshot(snapshot);
  for (const TAutostartEntry& e : scan) {
    if (!inSnapshot.Contains(e)) out.added.push_back(e);
  }
  const EntrySet inScan(scan);
  for (const TAutostartEntry& e : snapshot) {
    if (!inScan.Contains(e)) out.vanished.push_back(e);
  }
  return out;
}

bool ReadSnapshot(IFileSystem& files, std::string_view path, std::vector<TAutostartEntry>& snapshot,
                  bool& missing) {
  if (!files.FileExists(path)) {
    missing = true;
    return false;
  }
  std::vector<TAutostartEntry> records;
  if (!ReadRecordFile(files, path, records)) {
    missing = false;
    return false;
  }
  if (records.empty()) {
    missing = true;
    return false;
  }
  snapshot = std::move(records);
  missing = false;
  return true;
}

bool WriteSnapshot(IFileSystem& files, std::string_view path, std::span<const TAutostartEntry> scan) {
  return WriteRecordFile(files, path, scan);
}

bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b) {
  if (a.Kind != b.Kind || !SameText(a.FileName, b.FileName)) return false;
  if (a.Kind == kFile) return true;
  return SameText(a.RootOrSection, b.RootOrSection) && SameText(a.KeyPath, b.KeyPath) &&
         SameText(a.ValueName, b.ValueName);
}

std::string_view FileNamePart(std::string_view path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

bool EqualIgnoreCaseAnsi(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAnsi(static_cast<unsigned char>(a[i])) != FoldAnsi(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

namespace {
constexpr size_t kMaxProcessName = 260;

std::string ProcessKey(std::string_view name) {
  return UpperAscii(name.substr(0, std::min(name.size(), kMaxProcessName)));
}
}  // namespace

std::vector<std::string> MissingPrograms(std::span<const std::string> watched,
                                         std::span<const std::string> processNames) {
  std::vector<std::string> missing;
  if (processNames.empty()) return missing;
  std::unordered_set<std::string> running;
  running.reserve(processNames.size() * 2);
  for (const std::string& name : processNames) running.insert(ProcessKey(name));
  for (const std::string& line : watched) {
    if (!running.contains(UpperAscii(line))) missing.push_back(line);
  }
  return missing;
}

std::vector<std::string> ParseWatchedList(std::string_view text) { return SplitLines(text); }

std::string SerializeWatchedList(std::span<const std::string> lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

void RemoveWatched(std::vector<std::string>& fileLines, std::span<const std::string> ticked) {
  for (const std::string& item : ticked) {
    for (auto it = fileLines.begin(); it != fileLines.end(); ++it) {
      if (EqualIgnoreCaseAnsi(*it, item)) {
        fileLines.erase(it);
        break;
      }
    }
  }
}

bool ProgramRuns(std::string_view programPath, std::span<const std::string> processNames) {
  const std::string target = UpperAscii(programPath);
  for (const std::string& name : processNames) {
    if (ProcessKey(name) == target) return true;
  }
  return false;
}

}  // namespace kv
