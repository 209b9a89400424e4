// The release manifest (fetched before its signature is checked by the updater,
// and read by the signer).
#include "core/release.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const std::optional<kv::ReleaseManifest> manifest = kv::ParseManifest(kv::fuzz::AsText(data, size), error);
  if (!manifest) {
    KV_FUZZ_CHECK(!error.empty());
    return 0;
  }
  // What the signer writes reads back the same.
  std::string again;
  const std::optional<kv::ReleaseManifest> reread = kv::ParseManifest(kv::WriteManifest(*manifest), again);
  KV_FUZZ_CHECK(reread && reread->product == manifest->product && reread->version == manifest->version);
  KV_FUZZ_CHECK(reread->list.size == manifest->list.size && reread->list.sha256 == manifest->list.sha256);
  KV_FUZZ_CHECK(reread->files.size() == manifest->files.size());
  KV_FUZZ_CHECK(kv::CompareVersions(manifest->version, "6.02").has_value());
  for (const auto& [name, digest] : manifest->files) {
    kv::IsPlainFileName(name);
    const auto it = reread->files.find(name);
    KV_FUZZ_CHECK(it != reread->files.end() && it->second.size == digest.size && it->second.sha256 == digest.sha256);
  }
  return 0;
}
