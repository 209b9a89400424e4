#include "core/surveillance.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "core/crc32.h"
#include "core/exact_texts_file.h"
#include "core/kinds/kind_ops.h"
#include "core/list_items.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/procsurv.h"
#include "core/text.h"

namespace kv {

namespace {

// A hash of the compared fields, eight bytes at a step; each text with its
// length, so that "ab"+"c" and "a"+"bc" differ. Bytes behind a text's length
// take no part, as in SameEntry.
uint64_t Mix(uint64_t h, uint64_t word) {
  h ^= word;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

uint64_t HashText(uint64_t h, const ShortString& s) {
  h = Mix(h, s.length);
  size_t i = 0;
  for (; i + 8 <= s.length; i += 8) {
    uint64_t word;
    std::memcpy(&word, s.chars + i, 8);
    h = Mix(h, word);
  }
  if (i < s.length) {
    uint64_t word = 0;
    std::memcpy(&word, s.chars + i, s.length - i);
    h = Mix(h, word);
  }
  return h;
}

uint64_t EntryHash(const TAutostartEntry& e) {
  uint64_t h = 0x243F6A8885A308D3ull;
  for (const ShortString* s : {&e.FileName, &e.RootOrSection, &e.KeyPath, &e.ValueName, &e.Value}) {
    h = HashText(h, *s);
  }
  uint32_t checksum = 0;
  std::memcpy(&checksum, &e.Checksum, sizeof checksum);
  return Mix(h, checksum);
}

std::vector<uint64_t> Hashes(std::span<const TAutostartEntry> entries) {
  std::vector<uint64_t> hashes(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) hashes[i] = EntryHash(entries[i]);
  return hashes;
}

// An open-addressing set of the entries of one side, keyed by their hashes.
class EntrySet {
 public:
  EntrySet(std::span<const TAutostartEntry> entries, const std::vector<uint64_t>& hashes) : entries_(entries) {
    size_t capacity = 16;
    while (capacity < entries.size() * 2) capacity *= 2;
    mask_ = capacity - 1;
    slots_.assign(capacity, Slot{});
    for (size_t i = 0; i < entries.size(); ++i) {
      size_t pos = hashes[i] & mask_;
      while (slots_[pos].index != 0) pos = (pos + 1) & mask_;
      slots_[pos] = Slot{hashes[i], i + 1};
    }
  }

  // The index of an entry equal to e, if there is one.
  bool Find(const TAutostartEntry& e, uint64_t h, size_t& index) const {
    for (size_t pos = h & mask_; slots_[pos].index != 0; pos = (pos + 1) & mask_) {
      if (slots_[pos].hash == h && SameEntry(entries_[slots_[pos].index - 1], e)) {
        index = slots_[pos].index - 1;
        return true;
      }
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

// Appends to `out` every entry of `from` that has no equal in `in`. A scan and
// its snapshot are mostly the same lists in the same order, so the entry after
// the last match is tried first; the hashed set is built at the first miss.
void AppendUnmatched(std::span<const TAutostartEntry> from, std::span<const TAutostartEntry> in,
                     std::vector<TAutostartEntry>& out) {
  std::optional<EntrySet> set;
  size_t next = 0;
  for (const TAutostartEntry& e : from) {
    if (next < in.size() && SameEntry(e, in[next])) {
      ++next;
      continue;
    }
    if (!set) set.emplace(in, Hashes(in));
    size_t at = 0;
    if (set->Find(e, EntryHash(e), at)) {
      next = at + 1;
    } else {
      out.push_back(e);
    }
  }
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
  AppendUnmatched(scan, snapshot, out.added);
  AppendUnmatched(snapshot, scan, out.vanished);
  return out;
}

const ExactValue* SnapshotExtras::Value(const TAutostartEntry& entry) const {
  const auto found = values.find(EntryIdentity(entry));
  return found == values.end() ? nullptr : &found->second;
}

bool SnapshotExtras::HasTask(std::string_view path) const {
  // Records hold a task's path as ShortString cuts it.
  ShortString cut{};
  for (const std::string& task : tasks) {
    cut.Assign(task);
    if (SameTaskPath(cut.View(), path)) return true;
  }
  return false;
}

std::string SnapshotExtrasPath(std::string_view snapshotPath) {
  return std::string(FolderOf(snapshotPath)) + kSnapshotExtrasFileName;
}

namespace {

// The lines of the extras file, in the exact texts format: a value under its
// entry's identity; a task under the identity of a task entry with only its
// path, the path whole in `path`; the scheduler read under an all-empty task
// entry; and the snapshot the file was written with, as its size and CRC-32,
// under the empty identity.
TAutostartEntry TaskMark(std::string_view path) {
  TAutostartEntry mark = ZeroEntry();
  mark.Kind = kTask;
  mark.KeyPath.Assign(path);
  return mark;
}

std::string SnapshotStamp(std::string_view snapshotBytes) {
  const uint32_t crc = ~Crc32Update(0xFFFFFFFFu, snapshotBytes.data(), snapshotBytes.size());
  return std::to_string(snapshotBytes.size()) + " " + std::to_string(crc);
}

constexpr char kStampName[] = "asesurv.dat";

std::string SerializeExtras(const SnapshotExtras& extras, std::string_view snapshotBytes) {
  std::map<std::string, ExactTexts> lines;
  lines[std::string()] = ExactTexts{kStampName, SnapshotStamp(snapshotBytes), {}, {}};
  if (extras.tasksListed) lines[EntryIdentity(TaskMark({}))] = ExactTexts{};
  for (const std::string& task : extras.tasks) lines[EntryIdentity(TaskMark(task))] = ExactTexts{{}, {}, task, {}};
  for (const auto& [identity, value] : extras.values) {
    lines[identity] = ExactTexts{value.name, value.bytes, {}, value.type};
  }
  return SerializeExactTexts(lines);
}

// False when the text was not written with this snapshot.
bool ParseExtras(std::string_view text, std::string_view snapshotBytes, SnapshotExtras& extras) {
  std::map<std::string, ExactTexts> lines = ParseExactTexts(text);
  const auto stamp = lines.find(std::string());
  if (stamp == lines.end() || stamp->second.name != kStampName || stamp->second.data != SnapshotStamp(snapshotBytes)) {
    return false;
  }
  lines.erase(stamp);
  SnapshotExtras parsed;
  for (auto& [identity, texts] : lines) {
    if (texts.type) {
      parsed.values[identity] = ExactValue{std::move(texts.name), *texts.type, std::move(texts.data)};
    } else if (identity == EntryIdentity(TaskMark({}))) {
      parsed.tasksListed = true;
    } else if (!texts.path.empty() && identity == EntryIdentity(TaskMark(texts.path))) {
      parsed.tasks.push_back(std::move(texts.path));
    }
  }
  extras = std::move(parsed);
  return true;
}

}  // namespace

SnapshotExtras CaptureSnapshotExtras(const Platform& platform, std::span<const TAutostartEntry> scan) {
  SnapshotExtras extras;
  std::vector<ScheduledTask> tasks;
  if (platform.tasks.Tasks(tasks)) {
    extras.tasksListed = true;
    for (ScheduledTask& task : tasks) extras.tasks.push_back(std::move(task.path));
  }
  // A scan lists the values of one key together: the key is opened once for them.
  std::unique_ptr<IExactKey> key;
  std::string keyOf;
  for (const TAutostartEntry& e : scan) {
    const auto keeps = KindOpsOf(e.Kind).keepsExactValue;
    RootKey root{};
    if (!keeps || !ParseRootKey(e.RootOrSection.View(), root)) continue;
    const std::string where = e.RootOrSection.Str() + "\\" + e.KeyPath.Str();
    if (!key || where != keyOf) {
      key = platform.exact.OpenKey(root, e.KeyPath.View(), RegAccess::ReadOnly);
      keyOf = where;
    }
    RawRegValue raw;
    if (!key || !key->ReadRaw(e.ValueName.View(), raw)) continue;
    // Changed since the scan: the record's own texts serve for it.
    if (!keeps(raw, e)) continue;
    extras.values[EntryIdentity(e)] = ExactValue{std::move(raw.nameUtf8), raw.type, std::move(raw.bytes)};
  }
  return extras;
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

std::optional<SnapshotExtras> ReadSnapshotExtras(IFileSystem& files, std::string_view snapshotPath,
                                                 std::span<const TAutostartEntry> snapshot) {
  // The records as written: a file with a remainder behind them was not written whole by us.
  std::string text;
  SnapshotExtras extras;
  if (!files.ReadWhole(SnapshotExtrasPath(snapshotPath), text) ||
      !ParseExtras(text, SerializeRecords(snapshot), extras)) {
    return std::nullopt;
  }
  return extras;
}

bool WriteSnapshot(IFileSystem& files, std::string_view path, std::span<const TAutostartEntry> scan,
                   const SnapshotExtras& extras) {
  const std::string bytes = SerializeRecords(scan);
  // Extras first: beside an old snapshot they are not its own and go unused.
  return files.WriteWhole(SnapshotExtrasPath(path), SerializeExtras(extras, bytes)) && files.WriteWhole(path, bytes);
}

bool IsTaskEntry(const TAutostartEntry& e) { return KindOpsOf(e.Kind).isTask; }

bool SameTaskPath(std::string_view a, std::string_view b) { return EqualsNoCaseAscii(a, b); }

bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b) {
  if (a.Kind != b.Kind) return false;
  const auto same = KindOpsOf(a.Kind).sameLocation;
  return same ? same(a, b) : SameFilePlace(a, b);
}

namespace {
constexpr size_t kMaxProcessName = 260;

std::string ProcessKey(std::string_view name) {
  return AsciiUpper(name.substr(0, std::min(name.size(), kMaxProcessName)));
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
    if (!running.contains(AsciiUpper(line))) missing.push_back(line);
  }
  return missing;
}




}  // namespace kv
