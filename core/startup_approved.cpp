/*
 * Reads and changes the registry values that switch startup entries off. SwitchPlaceOf maps an
 * entry to the root, key and value name of its switch; IsSwitchedOff and SwitchOn then act on that
 * place. SwitchedOffNames instead reads a whole key once and answers by name from that copy, so
 * later changes do not show in it. Both ways of reading go through IsSwitchedOffData and so judge
 * a value alike.
 */
#include "core/startup_approved.h"

#include "core/paths.h"
#include "core/text.h"

namespace kv {

namespace {

constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view kRun32Key = "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Binary data as the registry layer renders it ("03 00 1a") back to bytes.
bool ParseHexBytes(std::string_view text, std::string& bytes) {
  // Built aside so that `bytes` is unchanged on failure. Empty text succeeds with no bytes, which
  // is why the callers test for that themselves.
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    // A last digit without its partner fails, and so does "0 3", since a blank is no digit.
    if (at + 1 >= text.size()) return false;
    const int high = HexDigitValue(text[at]);
    const int low = HexDigitValue(text[at + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
    at += 2;
  }
  bytes = std::move(out);
  return true;
}


}  // namespace

bool IsSwitchedOffData(const RegValue& value) {
  std::string bytes;
  if (value.type != RegType::Binary || !ParseHexBytes(value.text, bytes) || bytes.empty()) return false;
  // The lowest bit of the first byte decides: 03 is off, 02 is on.
  return (static_cast<unsigned char>(bytes[0]) & 1) != 0;
}

SwitchedOffNames::SwitchedOffNames(IRegistry& registry, RootKey root, std::string_view keyPath) {
  auto key = registry.Open(root, keyPath, RegAccess::ReadOnly);
  std::vector<NamedRegValue> values;
  // A key that cannot be opened or read leaves the list empty, so Has answers false for every
  // name.
  if (!key || !key->Values(values)) return;
  for (const auto& [name, value] : values) {
    if (IsSwitchedOffData(value)) names_.push_back(name);
  }
}

bool SwitchedOffNames::Has(std::string_view name) const {
  for (const std::string& off : names_) {
    if (EqualsNoCaseAscii(off, name)) return true;
  }
  return false;
}

std::optional<SwitchPlace> SwitchPlaceOf(const TAutostartEntry& e, std::string_view userStartupFolder) {
  if (e.Group == group::RunKeys && e.Kind == kRegistryValue) {
    const std::string_view keyPath = e.KeyPath.View();
    const std::string root = e.RootOrSection.Str();
    if (root == RootKeyText(static_cast<uint32_t>(RootKey::CurrentUser)) && EqualsNoCaseAscii(keyPath, kRunKey)) {
      return SwitchPlace{RootKey::CurrentUser, std::string(startup_approved::kRun), e.ValueName.Str()};
    }
    if (root == RootKeyText(static_cast<uint32_t>(RootKey::LocalMachine))) {
      if (EqualsNoCaseAscii(keyPath, kRunKey)) {
        return SwitchPlace{RootKey::LocalMachine, std::string(startup_approved::kRun), e.ValueName.Str()};
      }
      if (EqualsNoCaseAscii(keyPath, kRun32Key)) {
        return SwitchPlace{RootKey::LocalMachine, std::string(startup_approved::kRun32), e.ValueName.Str()};
      }
    }
    // Other places of this group get no switch, such as the Wow6432Node path under CurrentUser.
    return std::nullopt;
  }
  if (e.Group == group::StartupFolders && e.Kind == kFile) {
    const std::string_view file = e.FileName.View();
    // With no user folder given, or a file outside it, the switch is looked for under
    // LocalMachine.
    const bool user = !userStartupFolder.empty() && EqualsNoCaseAscii(WithoutTrailingSeparators(FolderOf(file)),
                                                                      WithoutTrailingSeparators(userStartupFolder));
    return SwitchPlace{user ? RootKey::CurrentUser : RootKey::LocalMachine,
                       std::string(startup_approved::kStartupFolder), std::string(FileNameOf(file))};
  }
  return std::nullopt;
}

bool IsSwitchedOff(IRegistry& registry, const SwitchPlace& place) {
  auto key = registry.Open(place.root, place.keyPath, RegAccess::ReadOnly);
  RegValue value;
  return key && key->ReadValue(place.valueName, value) && IsSwitchedOffData(value);
}

bool SwitchOn(IRegistry& registry, const SwitchPlace& place) {
  auto key = registry.Open(place.root, place.keyPath, RegAccess::ReadWrite);
  RegValue value;
  std::string bytes;
  // Only an existing binary value with at least one byte is rewritten; a missing one is not
  // created.
  if (!key || !key->ReadValue(place.valueName, value) || value.type != RegType::Binary ||
      !ParseHexBytes(value.text, bytes) || bytes.empty()) {
    return false;
  }
  // The length is kept and the other bytes are cleared: "03 00 1a" becomes 02 00 00, which
  // IsSwitchedOffData reads as on.
  std::string on(bytes.size(), '\0');
  on[0] = '\x02';
  return key->WriteBinary(place.valueName, on);
}

}  // namespace kv
