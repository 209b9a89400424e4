// procsurv.dat, the watched programs (written by kv6 and the guard, open to
// edits): kv6's sorted list and the guard's check and removal.
#include <algorithm>

#include "core/paths.h"
#include "core/procsurv.h"
#include "core/surveillance.h"
#include "core/text.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// ASCII letters fold: enough to stand in for the system's comparison.
int CompareFolded(std::string_view a, std::string_view b) {
  const std::string la = kv::AsciiLower(a);
  const std::string lb = kv::AsciiLower(b);
  return la < lb ? -1 : (la == lb ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = kv::ParseSurvList(kv::fuzz::AsText(data, size));
  KV_FUZZ_CHECK(kv::ParseSurvList(kv::FormatSurvList(lines)) == lines);

  const std::vector<std::string> sorted = kv::SortedLikeListBox(lines, CompareFolded);
  KV_FUZZ_CHECK(std::is_permutation(sorted.begin(), sorted.end(), lines.begin(), lines.end()));
  KV_FUZZ_CHECK(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const std::string& a, const std::string& b) { return CompareFolded(a, b) < 0; }));

  // The guard: every second line runs; the others are missing.
  std::vector<std::string> running;
  for (size_t i = 0; i < lines.size(); i += 2) running.push_back(std::string(kv::FileNameOf(lines[i])));
  kv::MissingPrograms(lines, running);
  // Its removal of the running ones, as the alert's Close makes it.
  std::vector<std::string> kept = lines;
  const size_t removed = kv::RemoveEntries(kept, running, CompareFolded);
  KV_FUZZ_CHECK(kept.size() + removed == lines.size());
  for (const std::string& line : kept) KV_FUZZ_CHECK(!kv::ContainsEntry(running, line, CompareFolded));
  return 0;
}
