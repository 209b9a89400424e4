// An entry's fields as plain values, so a failing comparison of scan results
// prints the whole row.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "core/entry.h"

namespace kv::testing_rows {

struct Row {
  int kind;
  std::string fileName, rootOrSection, keyPath, valueName, value;
  int warn;
  std::string caption, detail;
  int group;
  uint32_t checksum;
  int active = 1;

  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.kind << ", '" << r.fileName << "', '" << r.rootOrSection << "', '" << r.keyPath << "', '"
            << r.valueName << "', '" << r.value << "', warn " << r.warn << ", '" << r.caption << "', '" << r.detail
            << "', group " << r.group << ", " << std::hex << r.checksum << std::dec << ", active " << r.active << "}";
}

inline Row ToRow(const TAutostartEntry& e) {
  return Row{e.Kind,        e.FileName.Str(), e.RootOrSection.Str(), e.KeyPath.Str(), e.ValueName.Str(),
             e.Value.Str(), e.WarnOnDelete,   e.Caption.Str(),       e.Detail.Str(),  e.Group,
             e.Checksum,    e.Active};
}

// A registry value entry as the scanner fills it, active.
inline Row Reg(const char* root, std::string keyPath, std::string name, std::string value, std::string caption,
               std::string detail, int warn, int group) {
  return Row{0, "", root, std::move(keyPath), std::move(name), std::move(value), warn, std::move(caption),
             std::move(detail), group, 0};
}

// The standard CRC-32 of a text, as zlib computes it.
inline uint32_t Crc(std::string_view text) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

}  // namespace kv::testing_rows
