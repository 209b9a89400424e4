// The release keys a program trusts and the check of a signed release
// description against them. Each program is built with its own list (CMake
// option KV_UPDATE_PUBLIC_KEY, compiled in by kv_trust_keys()); a build
// without one trusts no key and refuses every update.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/release.h"

namespace kv {

inline constexpr char kNoUpdateKeyMessage[] =
    "This build of Kelvane 6 has no update key. It cannot tell a release of the maker from any other, so it "
    "installs no update.";

// The build's list: Ed25519 public keys of 64 hex digits each, separated by
// commas, semicolons or blanks. False (keys untouched) when an item is not 64
// hex digits; an empty list gives no keys. Keys come back as 32 raw bytes.
bool ParseTrustedKeys(std::string_view list, std::vector<std::string>& keys);

// The keys this program was built to trust; empty for a build without a key.
// Defined in core/keys/built_in_keys.cpp, compiled into each program with its list.
std::vector<std::string> BuiltInTrustedKeys();

// The release description when one of the keys signed exactly these bytes and
// they describe a release of this product; nullopt with the reason in `error`.
std::optional<ReleaseManifest> VerifyReleaseManifest(std::string_view text, std::string_view signature,
                                                     const std::vector<std::string>& keys, std::string& error);

}  // namespace kv
