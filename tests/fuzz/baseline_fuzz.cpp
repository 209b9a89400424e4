// kvscan's baseline file (given by the user to --compare, and to kv6's
// comparison): parsed, and what parses writes back the same.
#include <string>
#include <vector>

#include "core/baseline.h"
#include "core/crypto.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

void CheckRoundTrip(std::string_view text) {
  std::vector<kv::ListedEntry> entries;
  std::string reason;
  if (!kv::ParseBaseline(text, entries, reason)) {
    KV_FUZZ_CHECK(!reason.empty());
    return;
  }
  const std::string written = kv::SerializeBaseline(entries);
  std::vector<kv::ListedEntry> again;
  KV_FUZZ_CHECK(kv::ParseBaseline(written, again, reason));
  KV_FUZZ_CHECK(again.size() == entries.size());
  KV_FUZZ_CHECK(kv::SerializeBaseline(again) == written);
  kv::CompareWithBaseline(entries, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kv::fuzz::AsText(data, size);
  CheckRoundTrip(text);
  // The same bytes as the lines of a sealed file, so they reach the entry parser.
  std::string sealed = "KVSCAN-BASELINE\t1\t6.02\n";
  sealed += text;
  if (!sealed.ends_with('\n')) sealed.push_back('\n');
  size_t lines = 0;
  for (const char c : sealed) lines += c == '\n' ? 1 : 0;
  const std::string digest = kv::crypto::Sha256Hex(sealed);
  sealed += "END\t" + std::to_string(lines - 1) + "\t" + digest + "\n";
  CheckRoundTrip(sealed);
  return 0;
}
