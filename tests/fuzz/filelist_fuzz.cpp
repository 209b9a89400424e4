// The updater's file list (fetched; planned only after its digest matched the
// signed manifest, but planned by the same code whatever it holds).
#include "core/release.h"
#include "tests/fakes/fake_file_names.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Six names share one size and one digest, so the entries differ by name alone; "read me.txt" puts
// a name with a space among them.
kv::ReleaseManifest Manifest() {
  kv::ReleaseManifest manifest;
  manifest.product = kv::kProductName;
  manifest.version = "6.03";
  const std::string digest(64, 'a');
  for (const char* name : {"kv6.exe", "kvguard.exe", "update.exe", "kv6.lng", "update.lng", "read me.txt"}) {
    manifest.files[name] = {123, digest};
  }
  return manifest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built at the first input and reused unchanged for later ones, while names and error start
  // fresh on each run.
  static const kv::ReleaseManifest manifest = Manifest();
  static const kv::ListFolders folders{"C:\\Program Files\\Kelvane\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\system32\\",
                                       "http://update.kelvane.example/update/"};
  kv::test::FakeFileNames names;
  std::string error;
  const std::optional<kv::ListPlan> plan =
      kv::PlanFileList(kv::fuzz::AsText(data, size), manifest, folders, names, error);
  if (!plan) {
    KV_FUZZ_CHECK(!error.empty());
    return 0;
  }
  // One list line may plan at most one file.
  KV_FUZZ_CHECK(plan->files.size() <= plan->lineCount);
  for (const kv::PlannedFile& file : plan->files) {
    KV_FUZZ_CHECK(kv::IsPlainFileName(file.name) && manifest.files.contains(file.name));
    // For kv6.exe the URL must be exactly downloadBase plus "kv6.exe", so nothing else from the
    // list's text can get into it.
    KV_FUZZ_CHECK(file.localPath.ends_with(file.name) && file.url == folders.downloadBase + file.name);
  }
  return 0;
}
