// The Actions value of a task in the registry's task cache, as the scan reads
// it: from the value's hex text, then the blob; and the task file path that a
// task path read from the machine gives.
#include <string>

#include "core/places/task_cache.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

std::string HexOf(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!text.empty()) text.push_back(' ');
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 15]);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view blob = kv::fuzz::AsText(data, size);
  // The registry's rendering of a binary value reads back as its bytes.
  std::string bytes;
  KV_FUZZ_CHECK(kv::places::BytesOfHexText(HexOf(blob), bytes) && bytes == blob);
  kv::places::BytesOfHexText(blob, bytes);

  const auto actions = kv::places::ParseTaskActions(blob);
  // Each action takes at least its magic number and one string's length.
  KV_FUZZ_CHECK(actions.size() <= size / 6);
  // Texts come from UTF-16 (half the bytes or less); a COM handler's class id
  // is written out as 38 characters from its 16 bytes.
  for (const auto& action : actions) KV_FUZZ_CHECK(action.command.size() + action.arguments.size() <= 3 * size);

  // A task path never leads out of the Tasks folder, nor to a name the file
  // functions read without its trailing dot or space.
  const std::string file = kv::places::TaskFileOf("C:\\WINDOWS\\system32\\", blob);
  KV_FUZZ_CHECK(file.empty() || (file.find("\\..\\") == std::string::npos && !file.ends_with("\\..") &&
                                 file.find(':', 2) == std::string::npos && file.find('/') == std::string::npos &&
                                 file.find(".\\") == std::string::npos && file.find(" \\") == std::string::npos &&
                                 !file.ends_with('.') && !file.ends_with(' ')));
  return 0;
}
