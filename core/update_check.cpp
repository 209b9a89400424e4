/*
 * Builds the addresses of the update check and reads the server's answer. ReadUpdateServer
 * supplies the base, and the address functions append fixed paths to it without adding a slash, so
 * they rely on the one it guarantees. ParseUpdateAnswer works on the body alone.
 */
#include "core/update_check.h"

#include <limits>

#include "core/platform.h"
#include "core/release.h"

namespace kv {

std::string ReadUpdateServer(IRegistry& registry) {
  std::string server = kDefaultUpdateServer;
  if (auto key = registry.Open(RootKey::LocalMachine, kSettingsKey, RegAccess::ReadOnly)) {
    RegValue value;
    // A value of another type or an empty text leaves the default in place, which also keeps
    // server.back() below valid.
    if (key->ReadValue(kUpdateServerValue, value) &&
        (value.type == RegType::String || value.type == RegType::ExpandString) && !value.text.empty()) {
      server = value.text;
    }
  }
  if (server.back() != '/') server.push_back('/');
  return server;
}

std::string CheckAddress(std::string_view server) {
  return std::string(server) + "update/checkforupdate.php?version=" + kInstalledVersion;
}

std::string FileListAddress(std::string_view server) { return std::string(server) + "update/filelist.txt"; }

std::string DownloadBaseAddress(std::string_view server) { return std::string(server) + "update/"; }

std::string ManifestAddress(std::string_view server) { return DownloadBaseAddress(server) + kManifestName; }

std::string ManifestSignatureAddress(std::string_view server) { return DownloadBaseAddress(server) + kSignatureName; }

std::optional<int64_t> ParseUpdateAnswer(std::string_view body) {
  const auto isEnd = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; };
  size_t pos = 0;
  while (pos < body.size() && static_cast<unsigned char>(body[pos]) <= ' ') ++pos;
  if (pos == body.size()) return 0;
  size_t end = pos;
  while (end < body.size() && !isEnd(body[end])) ++end;
  std::string_view word = body.substr(pos, end - pos);
  // A control character where the number should start (DEL) leaves no word.
  if (word.empty() || word.size() > 32) return std::nullopt;
  bool negative = false;
  if (word.front() == '+' || word.front() == '-') {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  if (word.empty()) return std::nullopt;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Testing before multiplying avoids overflow: at 922337203685477580 a 7 still fits exactly,
    // but an 8 clamps to kMax. Later digits keep it there, and negating it cannot overflow.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace kv
