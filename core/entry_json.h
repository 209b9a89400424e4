// One autostart entry as a flat list of named fields, and as a JSON object,
// for tools and scripts that read entries. The field list is the one place
// that names kvscan's output fields; JSON and CSV both print it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/entry_listing.h"

namespace kv {

struct GroupInfo;
class LanguageStrings;

// Turns a record's ANSI text into UTF-8 (the platform knows the code page).
using TextToUtf8 = std::string (*)(std::string_view ansi);

// One output field: its name and its value in UTF-8; a number is printed bare in JSON.
struct EntryField {
  std::string_view name;
  std::string value;
  bool number = false;
};
using EntryFields = std::vector<EntryField>;

// Quotes, backslashes and control characters escaped; other bytes unchanged.
std::string JsonEscape(std::string_view utf8);

// The record's fields in record order: Kind, FileName, RootOrSection, KeyPath,
// ValueName, Value, WarnOnDelete, Active, Caption, Detail, Group, Checksum.
EntryFields RecordFields(const TAutostartEntry& entry, TextToUtf8 toUtf8);

// The record's fields, then: id, state ("on"/"off"), user.id, user.name,
// registry.hive, registry.key, registry.value, registry.path (empty for
// entries that are no registry value), file.path, sha256 and
// file.hash.sha256. Every entry has every field, in this order, so CSV
// columns and collection engines' column names are fixed.
EntryFields ListedFields(const ListedEntry& entry, TextToUtf8 toUtf8);

// The names of ListedFields, in order (a CSV header).
std::vector<std::string_view> ListedFieldNames();

// A group of the table (core/groups.h) for `kvscan --groups`: Group, the
// number its entries carry, and Name, its name line of `language` (empty
// without one). Throws LanguageIndexError when the language lacks that line.
EntryFields GroupFields(const GroupInfo& group, const LanguageStrings* language, TextToUtf8 toUtf8);

// The names of GroupFields, in order (a CSV header).
std::vector<std::string_view> GroupFieldNames();

// {"name":value,...} on one line.
std::string FieldsToJson(const EntryFields& fields);

// {"Kind":0,"FileName":"...",...}: RecordFields as one JSON line.
std::string EntryToJson(const TAutostartEntry& entry, TextToUtf8 toUtf8);

// The registry hive as collection engines name it: HKLM, HKCR, HKCU, or
// HKU\<SID> for a user's value in an every-user scan; empty for other roots.
std::string RegistryHive(const ListedEntry& entry);

}  // namespace kv
