// A task's XML file under System32\Tasks, as found on the machine: any
// encoding, any damage.
#include "core/places/task_cache.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file = kv::fuzz::AsText(data, size);
  const auto actions = kv::places::ParseTaskXml(file);
  // Every action needs an element of its own; no text is longer than the file.
  KV_FUZZ_CHECK(actions.size() <= size / 3);
  for (const auto& action : actions) KV_FUZZ_CHECK(action.command.size() + action.arguments.size() <= size);
  KV_FUZZ_CHECK(kv::places::ParseTaskXml(file) == actions);
  return 0;
}
