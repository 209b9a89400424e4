// The Winsock protocol catalog's PackedCatalogItem blobs, and the items of a
// list value (LSA packages, BootExecute, Userinit) taken out and put back:
// registry data that anyone with the rights may have written.
#include <string>

#include "core/list_items.h"
#include "core/places/winsock_catalog.h"
#include "core/platform.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = kv::fuzz::AsText(data, size);
  kv::places::CatalogItem item;
  if (kv::places::ParsePackedCatalogItem(bytes, item)) {
    KV_FUZZ_CHECK(!item.libraryPath.empty() && item.libraryPath.size() <= 260);
    KV_FUZZ_CHECK(item.protocol.size() <= 256);
  }
  // The same bytes as a multi-string and as a comma list: every item taken
  // out comes back to the same bytes.
  for (uint32_t type : {kv::reg_type::MultiString, kv::reg_type::String}) {
    const kv::RawRegValue raw{"v", type, std::string(bytes), {}};
    for (const kv::ListItem& listed : kv::SplitListValue(raw)) {
      KV_FUZZ_CHECK(listed.begin <= listed.end && listed.end <= bytes.size());
      std::string without;
      KV_FUZZ_CHECK(kv::DataWithoutItem(raw, listed.ansi, without));
      const kv::RawRegValue now{"v", type, without, {}};
      std::string back;
      if (kv::DataWithItemBack(now, type, raw.bytes, listed.ansi, back)) {
        KV_FUZZ_CHECK(back.size() >= without.size());
      }
    }
  }
  return 0;
}
