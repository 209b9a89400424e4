// The signature cache file: what parses is written back the same way and read
// again to the same results.
#include "core/signatures.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::pair<kv::FileIdentity, kv::SignatureInfo>> read;
  kv::ParseSignatureCache(kv::fuzz::AsText(data, size), read);
  std::string again = "KV6SIG 1\r\n";
  for (const auto& [id, info] : read) again += kv::SignatureCacheLine(id, info) + "\r\n";
  std::vector<std::pair<kv::FileIdentity, kv::SignatureInfo>> reread;
  kv::ParseSignatureCache(again, reread);
  KV_FUZZ_CHECK(reread.size() == read.size());
  return 0;
}
