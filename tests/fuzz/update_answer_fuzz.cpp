// The update server's answer to the check (any bytes from the network).
#include "core/update_check.h"
#include "tests/fuzz/fuzz_input.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<int64_t> answer = kv::ParseUpdateAnswer(kv::fuzz::AsText(data, size));
  // A number reads back from its own decimal form.
  if (answer) KV_FUZZ_CHECK(kv::ParseUpdateAnswer(std::to_string(*answer)) == answer);
  return 0;
}
