// Ini files are read by the system (GetPrivateProfileStringW); the core has
// no ini parser of its own. This target feeds what the system returns (any
// bytes but NUL and line ends) to the core code that interprets it: update.ini's
// order for the updater, and a win.ini or system.ini value as the scanner
// records it, in a double-byte code page.
#include "core/entry.h"
#include "core/entry_ops.h"
#include "core/exact_texts_file.h"
#include "core/paths.h"
#include "core/release.h"
#include "tests/fakes/fake_file_names.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Lead bytes of code page 932.
bool LeadByte932(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

kv::ReleaseManifest Manifest() {
  kv::ReleaseManifest manifest;
  manifest.product = kv::kProductName;
  manifest.version = "6.03";
  manifest.files["kv6.exe"] = {123, std::string(64, 'a')};
  manifest.files["kv6.lng"] = {45, std::string(64, 'b')};
  return manifest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kv::ReleaseManifest manifest = Manifest();
  // FileDownloadBaseURL, ApplicationPath, and a value of [boot] or [windows].
  std::vector<std::string_view> values = kv::fuzz::Parts(kv::fuzz::AsText(data, size), 3);
  values[2] = values[2].substr(0, values[2].find('\0'));

  const kv::ListFolders folders{std::string(values[1]), "C:\\WINDOWS\\", "C:\\WINDOWS\\system32\\",
                                std::string(values[0])};
  kv::test::FakeFileNames names;
  std::string error;
  const std::optional<kv::ListPlan> plan =
      kv::PlanFileList("kv6.exe|{APPPATH}\r\nkv6.lng|{apppath}\r\n", manifest, folders, names, error);
  // A folder whose name does not convert as Windows opens it is refused with a reason.
  KV_FUZZ_CHECK(plan ? plan->files.size() == 2 : !error.empty());
  kv::WithTrailingBackslash(values[1]);

  kv::SetLeadByteTest(LeadByte932);
  kv::TAutostartEntry entry = kv::ZeroEntry();
  entry.Kind = kv::kIniValue;
  entry.FileName.Assign("C:\\WINDOWS\\system.ini");
  entry.RootOrSection.Assign("boot");
  entry.ValueName.Assign("shell");
  entry.Value.Assign(values[2]);
  entry.Detail.Assign(values[2]);
  kv::SetLeadByteTest(nullptr);
  // Cut between whole characters: at most one byte short of the limit.
  const std::string_view stored = entry.Value.View();
  KV_FUZZ_CHECK(values[2].starts_with(stored));
  KV_FUZZ_CHECK(stored.size() == values[2].size() || stored.size() >= 254);
  kv::IsSystemIniShellLine(entry, "C:\\WINDOWS\\");
  kv::EntryIdentity(entry);
  return 0;
}
