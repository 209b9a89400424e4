#include "updater/trusted_key.h"

#include "core/crypto.h"

// The build gives the key as 64 hex digits (CMake option KV_UPDATE_PUBLIC_KEY).
#ifndef KV_UPDATE_PUBLIC_KEY
#error "KV_UPDATE_PUBLIC_KEY must name the trusted release key"
#endif

namespace kv::updater {

std::string TrustedPublicKey() {
  static_assert(sizeof(KV_UPDATE_PUBLIC_KEY) == 65, "the trusted key is 64 hex digits");
  std::string key;
  crypto::FromHex(KV_UPDATE_PUBLIC_KEY, key);
  return key;
}

}  // namespace kv::updater
