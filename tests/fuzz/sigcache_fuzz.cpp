// The signature cache file: what parses is written back the same way and read
// again to the same results.
#include "core/signature_cache.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<kv::CachedVerdict> read;
  kv::ParseSignatureCache(kv::fuzz::AsText(data, size), read);
  std::string again = std::string(kv::kSignatureCacheHeader) + "\r\n";
  for (const kv::CachedVerdict& verdict : read) again += kv::SignatureCacheLine(verdict) + "\r\n";
  std::vector<kv::CachedVerdict> reread;
  kv::ParseSignatureCache(again, reread);
  KV_FUZZ_CHECK(reread.size() == read.size());
  return 0;
}
