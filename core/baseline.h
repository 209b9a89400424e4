// The baseline: the listed entries of one scan, kept in a file, and what
// differs between it and a later scan (kvscan --save-baseline / --compare, and
// kv6's baseline dialog).
//
// The file is text: a header line "KVSCAN-BASELINE<TAB>format<TAB>program
// version", one line per entry with its fields separated by tabs (backslash,
// tab, CR and LF escaped), and a last line "END<TAB>count<TAB>SHA-256 of every
// byte before it", so a file cut short or changed is told from a whole one.
// Texts are ANSI, as the records hold them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/entry_json.h"
#include "core/entry_listing.h"

namespace kv {

class IFileSystem;

inline constexpr int kBaselineFormat = 1;

std::string SerializeBaseline(const std::vector<ListedEntry>& entries);
// False with a reason for the user (in English, for the console) when the text
// is no baseline, of another format version, or damaged; entries untouched then.
bool ParseBaseline(std::string_view text, std::vector<ListedEntry>& entries, std::string& reason);

// Written whole (IFileSystem::WriteWhole).
bool WriteBaseline(IFileSystem& files, std::string_view path, const std::vector<ListedEntry>& entries);
// False with a reason when the file cannot be read or ParseBaseline refuses it.
bool ReadBaseline(IFileSystem& files, std::string_view path, std::vector<ListedEntry>& entries,
                  std::string& reason);

enum class Change { Added, Removed, Changed };

struct EntryChange {
  Change change = Change::Added;
  ListedEntry before;  // removed and changed entries
  ListedEntry now;     // added and changed entries
};

// "added", "removed", "changed".
std::string_view ChangeName(Change change);

// What differs, matched by EntryId: entries of the scan in scan order, added
// or changed, then those of the baseline that are gone, in baseline order. A
// changed entry differs in any field of ListedFields; a digest taken on one
// side only (a scan without --hash) does not count. Where entries share an id
// (names that share an ANSI form, an item written twice into one list), each
// finds an equal one first; those left over pair in order. Ids are computed
// from the entries' fields on both sides, so a baseline saved before list
// items had ids of their own compares by today's ids.
std::vector<EntryChange> CompareWithBaseline(const std::vector<ListedEntry>& baseline,
                                             const std::vector<ListedEntry>& now);

// "change", then the fields of the entry (the baseline's for a removed one),
// then "old.<name>" with the baseline's value of each field that changed. With
// everyOldField, every "old.<name>" is there (empty where nothing changed), so
// CSV columns are fixed.
EntryFields ChangeFields(const EntryChange& change, TextToUtf8 toUtf8, bool everyOldField);
std::vector<std::string_view> ChangeFieldNames();

}  // namespace kv
