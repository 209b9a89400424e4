// The record files asedb.dat, aseinactive.dat and asesurv.dat: whole records,
// and the code that reads a stored record's fields.
#include <algorithm>

#include "core/entry.h"
#include "core/entry_database.h"
#include "core/entry_json.h"
#include "core/entry_ops.h"
#include "core/exact_texts_file.h"
#include "core/paths.h"
#include "core/surveillance.h"
#include "core/ui/as_edit_model.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

std::string Same(std::string_view ansi) { return std::string(ansi); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = kv::fuzz::AsText(data, size);
  std::vector<kv::TAutostartEntry> records;
  KV_FUZZ_CHECK(kv::ParseRecords(bytes, records));
  KV_FUZZ_CHECK(records.size() == size / kv::kRecordSize);
  // Written back, the whole records are the same bytes.
  KV_FUZZ_CHECK(kv::SerializeRecords(records) == bytes.substr(0, records.size() * kv::kRecordSize));

  kv::EntryDatabase database;
  for (const kv::TAutostartEntry& e : records) {
    uint32_t number = 0;
    kv::ParseStartType(e.RootOrSection.View(), number);
    kv::RootKey root{};
    kv::ParseRootKey(e.RootOrSection.View(), root);
    kv::RootKeyName(e.RootOrSection.View());
    kv::IsSystemIniShellLine(e, "C:\\WINDOWS\\");
    kv::EntryIdentity(e);
    kv::EntryToJson(e, Same);
    kv::FileNameOf(e.FileName.View());
    KV_FUZZ_CHECK(kv::SameLocation(e, e) && kv::SameEntry(e, e));
    if (database.Find(e) < 0) database.Add(e);
  }
  // The guard's comparison of a scan with its snapshot.
  std::vector<kv::TAutostartEntry> snapshot(records.rbegin(), records.rend());
  if (!snapshot.empty()) snapshot.pop_back();
  const kv::AlertEntries alert = kv::CompareWithSnapshot(records, snapshot);
  KV_FUZZ_CHECK(alert.added.size() <= records.size() && alert.vanished.empty());
  return 0;
}
