/*
 * Fills autostart records, keeps them in a table and moves them to and from record files. A packed
 * record has the same bytes in memory and on disk, so parsing and serialising are plain copies.
 * Text stored in a ShortString is cut by CutLength, which consults the process-wide test installed
 * through SetLeadByteTest.
 */
#include "core/entry.h"

#include <cstring>

#include "core/platform.h"
#include "core/text.h"

namespace kv {

namespace {
LeadByteTest g_leadByte = nullptr;
}  // namespace

void SetLeadByteTest(LeadByteTest test) { g_leadByte = test; }

size_t CutLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  if (!g_leadByte) return limit;
  size_t at = 0;
  // Walks from the start, since a byte's role depends on those before it: a trail byte can have a
  // lead byte's value. With limit 255 and a two-byte character at 254, 254 + 2 exceeds 255 and the
  // cut falls at 254.
  while (at < limit) {
    const size_t width = g_leadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
    if (at + width > limit) break;
    at += width;
  }
  return at;
}

void ShortString::Assign(std::string_view text) {
  const size_t n = CutLength(text, sizeof(chars));
  length = static_cast<uint8_t>(n);
  // An empty view may have no data at all, which memcpy must not be given.
  if (n != 0) std::memcpy(chars, text.data(), n);
  // Clearing the tail keeps remains of an earlier, longer text out of the record files.
  std::memset(chars + n, 0, sizeof(chars) - n);
}

TAutostartEntry ZeroEntry() {
  TAutostartEntry e;
  std::memset(&e, 0, sizeof e);
  return e;
}

int AddEntry(AutostartTable& table, TAutostartEntry& entryTemplate, bool active) {
  int index = -1;
  // The last index given out is 65535, the largest that fits 16 bits.
  if (table.size() < kMaxEntries) {
    entryTemplate.Active = active ? 1 : 0;
    table.push_back(entryTemplate);
    index = static_cast<int>(table.size()) - 1;
  }
  // Also done when the table is full, so the caller can start the next entry from a blank template
  // either way.
  std::memset(&entryTemplate, 0, sizeof entryTemplate);
  return index;
}

bool ParseRecords(std::string_view bytes, std::vector<TAutostartEntry>& records) {
  // Rounds down: 4000 bytes hold two records of 1800, and the remaining 400 are dropped.
  const size_t count = bytes.size() / kRecordSize;
  std::vector<TAutostartEntry> parsed(count);
  if (count != 0) std::memcpy(parsed.data(), bytes.data(), count * kRecordSize);
  records = std::move(parsed);
  return true;
}

bool ReadRecordFile(IFileSystem& files, std::string_view path, std::vector<TAutostartEntry>& records) {
  std::string bytes;
  if (!files.ReadWhole(path, bytes)) return false;
  return ParseRecords(bytes, records);
}

std::string SerializeRecords(std::span<const TAutostartEntry> records) {
  std::string bytes(records.size() * kRecordSize, '\0');
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

bool WriteRecordFile(IFileSystem& files, std::string_view path, std::span<const TAutostartEntry> records) {
  return files.WriteWhole(path, SerializeRecords(records));
}

std::string RootKeyText(uint32_t root) { return std::to_string(root); }

bool ParseRootKey(std::string_view text, RootKey& root) {
  uint32_t value = 0;
  if (!ParseDecimal32(text, value)) return false;
  // Accepts any 32-bit value, known root or not; RootKeyName's switch sorts out the unknown ones.
  root = static_cast<RootKey>(value);
  return true;
}

std::string RootKeyName(std::string_view text) {
  RootKey root{};
  if (!ParseRootKey(text, root)) return {};
  switch (root) {
    case RootKey::ClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case RootKey::CurrentUser:
      return "HKEY_CURRENT_USER";
    case RootKey::LocalMachine:
      return "HKEY_LOCAL_MACHINE";
  }
  return {};
}

}  // namespace kv
