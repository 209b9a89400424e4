/*
 * Decodes a textual key list into raw keys and accepts a release description only if one of the
 * given keys signed it. The checks of VerifyReleaseManifest run in a fixed order, signature,
 * parsing, product name, so text without a matching signature never reaches ParseManifest.
 */
#include "core/trusted_keys.h"

#include <algorithm>

#include "core/crypto.h"

namespace kv {

bool ParseTrustedKeys(std::string_view list, std::vector<std::string>& keys) {
  std::vector<std::string> parsed;
  size_t pos = 0;
  while (pos < list.size()) {
    const size_t end = list.find_first_of(",; \t\r\n", pos);
    const std::string_view item = list.substr(pos, end == std::string_view::npos ? list.npos : end - pos);
    // Neighbouring separators, as in a comma followed by a blank, yield empty items, which are
    // skipped.
    if (!item.empty()) {
      std::string key;
      if (item.size() != 2 * crypto::kPublicKeySize || !crypto::FromHex(item, key)) return false;
      if (std::find(parsed.begin(), parsed.end(), key) == parsed.end()) parsed.push_back(std::move(key));
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  // Handed over only here, so a bad last item cannot leave half a list in keys.
  keys = std::move(parsed);
  return true;
}

std::optional<ReleaseManifest> VerifyReleaseManifest(std::string_view text, std::string_view signature,
                                                     const std::vector<std::string>& keys, std::string& error) {
  if (keys.empty()) {
    error = kNoUpdateKeyMessage;
    return std::nullopt;
  }
  const bool signedByKey = std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
    return crypto::Ed25519Verify(text, signature, key);
  });
  if (!signedByKey) {
    error = "The signature of the release description is not the maker's.";
    return std::nullopt;
  }
  std::string reason;
  std::optional<ReleaseManifest> manifest = ParseManifest(text, reason);
  if (!manifest) {
    error = reason;
    return std::nullopt;
  }
  // A valid signature does not settle which product is described, so that is compared separately.
  if (manifest->product != kProductName) {
    error = "The release is not one of " + std::string(kProductName) + ".";
    return std::nullopt;
  }
  return manifest;
}

}  // namespace kv
