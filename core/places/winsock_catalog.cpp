/*
 * Turns registry data of the Winsock catalog into a path, a protocol name and a chain length.
 * ParsePackedCatalogItem reads raw bytes at fixed offsets, so rendered hex text must first pass
 * through RenderedBinaryBytes. Both write their output only on success.
 */
#include "core/places/winsock_catalog.h"

#include <cstring>

namespace kv::places {
namespace {

constexpr size_t kPathBytes = 260;  // MAX_PATH
// Offsets into WSAPROTOCOL_INFOW, which follows the path.
constexpr size_t kChainLengthAt = kPathBytes + 44;
constexpr size_t kProtocolAt = kPathBytes + 116;
constexpr size_t kProtocolUnits = 256;  // WSAPROTOCOL_LEN + 1

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParsePackedCatalogItem(std::string_view bytes, CatalogItem& item) {
  const std::string_view pathField = bytes.substr(0, kPathBytes);
  const std::string_view path = pathField.substr(0, pathField.find('\0'));
  if (path.empty()) return false;
  CatalogItem parsed;
  parsed.libraryPath = std::string(path);
  // Shorter data still gives a valid item, with chainLength left unset.
  if (bytes.size() >= kChainLengthAt + 4) {
    uint32_t length = 0;
    // Little-endian, highest byte first: 01 00 00 00 gives 1.
    for (size_t i = 4; i-- > 0;) length = (length << 8) | static_cast<unsigned char>(bytes[kChainLengthAt + i]);
    parsed.chainLength = static_cast<int32_t>(length);
  }
  // Both bytes of a unit must be present, so a cut-off name ends at its last whole character.
  for (size_t unit = 0; unit < kProtocolUnits && kProtocolAt + 2 * unit + 1 < bytes.size(); ++unit) {
    const size_t at = kProtocolAt + 2 * unit;
    const unsigned value = static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
    if (value == 0) break;
    parsed.protocol.push_back(value < 0x80 ? static_cast<char>(value) : '?');
  }
  item = std::move(parsed);
  return true;
}

bool RenderedBinaryBytes(std::string_view text, std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // A single blank must precede every pair but the first; "0a " then fails the length check
    // below. Empty text succeeds with no bytes.
    if (i != 0) {
      if (text[i] != ' ') return false;
      ++i;
    }
    if (i + 2 > text.size()) return false;
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  bytes = std::move(out);
  return true;
}

}  // namespace kv::places
