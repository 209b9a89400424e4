// The keys of one program: compiled into each program by kv_trust_keys()
// with its list (not part of kvcore, so that the tests' programs can trust
// their own throwaway key).
#include "core/trusted_keys.h"

#ifndef KV_UPDATE_PUBLIC_KEYS
#error "KV_UPDATE_PUBLIC_KEYS must give the trusted release keys (empty for none)"
#endif

namespace kv {

std::vector<std::string> BuiltInTrustedKeys() {
  std::vector<std::string> keys;
  // CMake has checked the list; a malformed one would trust nothing.
  ParseTrustedKeys(KV_UPDATE_PUBLIC_KEYS, keys);
  return keys;
}

}  // namespace kv
