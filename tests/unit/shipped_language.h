// The language files as shipped in lang/, for tests that check a text the way
// the user reads it.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/language.h"

namespace kv::test {

// `path` below the source folder, e.g. "lang/en/kv6.lng".
inline std::vector<std::string> ShippedLanguageLines(const std::string& path) {
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/" + path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LanguageStrings::FromText(bytes).Lines();
}

inline std::vector<std::string> ShippedEnglishKv6() { return ShippedLanguageLines("lang/en/kv6.lng"); }
inline std::vector<std::string> ShippedEnglishUpdate() { return ShippedLanguageLines("lang/en/update.lng"); }

}  // namespace kv::test
