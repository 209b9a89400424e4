// The Winsock protocol catalog's entries: each PackedCatalogItem value is the
// provider DLL's path (ANSI, MAX_PATH bytes) followed by the protocol's
// WSAPROTOCOL_INFOW. Read from registry data, which anyone with the rights
// may have written: every length is checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::places {

struct CatalogItem {
  std::string libraryPath;                  // as stored, not expanded
  std::string protocol;                     // the protocol's name, ASCII ('?' for other characters); empty when cut off
  std::optional<int32_t> chainLength;       // 0 a layered provider, 1 a base protocol, more a chain
};

// False when the data holds no path.
bool ParsePackedCatalogItem(std::string_view bytes, CatalogItem& item);

// Binary data as the registry layer renders it ("0a ff 00") back as bytes;
// false for any other text.
bool RenderedBinaryBytes(std::string_view text, std::string& bytes);

}  // namespace kv::places
