// The maker's Ed25519 public key that every release description must be signed with.
#pragma once

#include <string>

namespace kv::updater {

// 32 raw bytes.
std::string TrustedPublicKey();

}  // namespace kv::updater
