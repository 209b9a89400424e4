// aseinactive.exact, the exact texts of the deactivated entries.
#include "core/entry_database.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::map<std::string, kv::ExactTexts> texts = kv::ParseExactTexts(kv::fuzz::AsText(data, size));
  // What kv6 writes reads back the same.
  KV_FUZZ_CHECK(kv::ParseExactTexts(kv::SerializeExactTexts(texts)) == texts);
  return 0;
}
