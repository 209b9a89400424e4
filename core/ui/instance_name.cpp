/*
 * Builds an object name from a prefix and a hash of the path, so the same path spelling gives the
 * same name.
 */
#include "core/ui/instance_name.h"

namespace kv::ui {

uint64_t Fnv1a64Utf16(std::u16string_view text) {
  constexpr uint64_t kOffsetBasis = 14695981039346656037ull;
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t hash = kOffsetBasis;
  for (char16_t unit : text) {
    hash = (hash ^ (unit & 0xFFu)) * kPrime;
    hash = (hash ^ (unit >> 8)) * kPrime;
  }
  return hash;
}

std::u16string InstanceObjectName(std::u16string_view prefix, std::u16string_view upperCasedPath) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string name(prefix);
  const uint64_t hash = Fnv1a64Utf16(upperCasedPath);
  // Shifts run from 60 down to 0, highest digit first, so leading zeros are kept.
  for (int shift = 60; shift >= 0; shift -= 4) name.push_back(kHex[(hash >> shift) & 0xF]);
  return name;
}

}  // namespace kv::ui
