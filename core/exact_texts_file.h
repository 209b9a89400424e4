// The exact-texts file (aseinactive.exact, beside the inactive list): the
// texts and details of deactivated entries exactly as the system held them,
// and the guard's snapshot texts (asesurv.exact) in the same form.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"

namespace kv {

// A deactivated entry's name, data and path exactly as the system held them
// (UTF-8, any length); empty when not known.
struct ExactTexts {
  std::string name;
  std::string data;
  std::string path;
  // A registry value's type as the system numbers it, when `data` holds its
  // bytes as stored (the guard's snapshot keeps values so, and the inactive
  // list every value that is no plain string); else none.
  std::optional<uint32_t> type = std::nullopt;
  bool operator==(const ExactTexts&) const = default;
};

// What the inactive list keeps of one record beside aseinactive.dat.
struct InactiveDetails {
  std::optional<ExactTexts> exact;  // when the texts could be read
  std::string storedName;           // a file's own copy in inactive\ ("file77")
  std::string userSid;              // who deactivated a value of HKEY_CURRENT_USER
  bool Empty() const { return !exact && storedName.empty() && userSid.empty(); }
  bool operator==(const InactiveDetails&) const = default;
};

// aseinactive.exact: one line per record that has details, found again by the
// record's identity and bytes; lines of a later or damaged kind are kept as
// they are.
struct SidecarLine {
  std::string identity;     // EntryIdentity of the record
  uint32_t recordCrc = 0;   // CRC-32 of its 1800 bytes; 0: not known (older files)
  InactiveDetails details;
  bool operator==(const SidecarLine&) const = default;
};
struct Sidecar {
  std::vector<SidecarLine> lines;
  std::vector<std::string> kept;  // lines that do not parse, byte for byte
};
std::string SerializeSidecar(const Sidecar& sidecar);
// False when the text is not such a file (no header): it is damaged.
bool ParseSidecar(std::string_view text, Sidecar& sidecar);
// The guard's snapshot details (asesurv.exact): the same header and escapes,
// texts (with a value's type) by identity; lines that do not parse are skipped.
std::string SerializeExactTexts(const std::map<std::string, ExactTexts>& texts);
std::map<std::string, ExactTexts> ParseExactTexts(std::string_view text);
// Kind, FileName, RootOrSection, KeyPath, ValueName and Value as one key.
std::string EntryIdentity(const TAutostartEntry& entry);
uint32_t RecordCrc(const TAutostartEntry& entry);

}  // namespace kv
