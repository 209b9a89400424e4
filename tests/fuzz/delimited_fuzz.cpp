// The delimited-text split of the file list's lines: with the list's own
// delimiter and quote, and with the first two bytes as delimiter and quote.
#include "core/delimited_text.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

void Split(std::string_view text, char delimiter, char quote) {
  size_t total = 0;
  for (const std::string& field : kv::SplitDelimited(text, delimiter, quote)) total += field.size();
  // Every byte of a field comes from the text.
  KV_FUZZ_CHECK(total <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kv::fuzz::AsText(data, size);
  Split(text, '|', '"');
  if (text.size() >= 2) Split(text.substr(2), text[0], text[1]);
  return 0;
}
