// isf.dat, the stored files' lines (kept in the program folder, open to edits).
#include "core/entry_ops.h"
#include "core/language.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const std::string& line : kv::SplitLines(kv::fuzz::AsText(data, size))) {
    kv::IsfLine parsed;
    if (!kv::ParseIsfLine(line, parsed)) continue;
    KV_FUZZ_CHECK(parsed.storedName.starts_with("file") && parsed.storedName.size() <= 8);
    // A line as kv6 writes it reads back the same (paths hold no quotes).
    if (parsed.homePath.find('"') != std::string::npos) continue;
    kv::IsfLine again;
    KV_FUZZ_CHECK(kv::ParseIsfLine(kv::FormatIsfLine(parsed), again));
    KV_FUZZ_CHECK(again.storedName == parsed.storedName && again.homePath == parsed.homePath &&
                  again.attributes == parsed.attributes);
  }
  return 0;
}
