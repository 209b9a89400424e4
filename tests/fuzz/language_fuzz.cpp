// A language file (kv6.lng, update.lng: edited by translators and users): its
// lines, and each line as the template the programs fill.
#include "core/language.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kv::LanguageStrings language = kv::LanguageStrings::FromText(kv::fuzz::AsText(data, size));
  std::string joined;
  for (size_t i = 0; i < language.Count(); ++i) {
    const std::string& line = language.At(i);
    KV_FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    kv::FormatTemplate(line, {"C:\\Program Files\\Kelvane\\kv6.exe", "42"});
    kv::FormatTemplate(line, {});
    joined += line + "\r\n";
  }
  // The lines written with CR LF read back the same.
  KV_FUZZ_CHECK(kv::LanguageStrings::FromText(joined).Lines() == language.Lines());
  try {
    language.At(language.Count());
    KV_FUZZ_CHECK(false);
  } catch (const kv::LanguageIndexError&) {
  }
  return 0;
}
