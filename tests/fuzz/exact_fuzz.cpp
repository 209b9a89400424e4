// aseinactive.exact, the exact texts of the deactivated entries, and the
// guard's asesurv.exact in the same format.
#include "core/exact_texts_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kv::fuzz::AsText(data, size);
  const std::map<std::string, kv::ExactTexts> texts = kv::ParseExactTexts(text);
  // What kv6 writes reads back the same.
  KV_FUZZ_CHECK(kv::ParseExactTexts(kv::SerializeExactTexts(texts)) == texts);
  kv::Sidecar sidecar;
  if (kv::ParseSidecar(text, sidecar)) {
    kv::Sidecar again;
    KV_FUZZ_CHECK(kv::ParseSidecar(kv::SerializeSidecar(sidecar), again));
    KV_FUZZ_CHECK(again.lines == sidecar.lines);
  }
  return 0;
}
