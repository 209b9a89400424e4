/*
 * Edits a list of program paths kept as a text file, one change at a time. Add and Remove each
 * start from the file's present text, change the lines in memory and write the whole text back
 * only when a line came or went. The comparison passed in decides the order and also which entries
 * count as the same, so both answers must come from one consistent ordering. Add writes the list
 * sorted, while Remove leaves the file's line order alone and sorts only what it hands back.
 */
#include "core/procsurv.h"

#include <algorithm>

#include "core/language.h"
#include "core/platform.h"

namespace kv {

std::vector<std::string> ParseSurvList(std::string_view text) { return SplitLines(text); }

std::string FormatSurvList(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    text += entry;
    text += "\r\n";
  }
  return text;
}

void InsertSorted(std::vector<std::string>& entries, std::string entry, const TextCompare& compare) {
  // The binary search is valid only if entries is already sorted by this same compare. The place
  // is found before entry is moved from.
  const auto at = std::upper_bound(entries.begin(), entries.end(), entry,
                                   [&](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
  entries.insert(at, std::move(entry));
}

std::vector<std::string> SortedLikeListBox(const std::vector<std::string>& lines, const TextCompare& compare) {
  std::vector<std::string> sorted;
  sorted.reserve(lines.size());
  for (const std::string& line : lines) InsertSorted(sorted, line, compare);
  return sorted;
}

bool ContainsEntry(const std::vector<std::string>& entries, std::string_view entry, const TextCompare& compare) {
  return std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return compare(e, entry) == 0; });
}

size_t RemoveEntries(std::vector<std::string>& lines, const std::vector<std::string>& ticked,
                     const TextCompare& compare) {
  return std::erase_if(lines, [&](const std::string& line) { return ContainsEntry(ticked, line, compare); });
}

bool SurvListFile::Load(std::vector<std::string>& entries) {
  if (!files_.FileExists(path_)) {
    entries.clear();
    return true;
  }
  std::string text;
  if (!files_.ReadWhole(path_, text)) return false;
  entries = SortedLikeListBox(ParseSurvList(text), compare_);
  return true;
}

SurvListFile::Outcome SurvListFile::Add(const std::vector<std::string>& paths, std::vector<std::string>& entries) {
  std::vector<std::string> list;
  if (!Load(list)) return Outcome::ReadFailed;
  bool added = false;
  for (const std::string& path : paths) {
    // list grows inside the loop, so a path given twice in one call is added once.
    if (ContainsEntry(list, path, compare_)) continue;
    InsertSorted(list, path, compare_);
    added = true;
  }
  entries = list;
  if (!added) return Outcome::Unchanged;
  return files_.WriteWhole(path_, FormatSurvList(list)) ? Outcome::Written : Outcome::WriteFailed;
}

SurvListFile::Outcome SurvListFile::Remove(const std::vector<std::string>& ticked, std::vector<std::string>& entries) {
  if (!files_.FileExists(path_)) {
    entries.clear();
    return Outcome::Missing;
  }
  std::string text;
  if (!files_.ReadWhole(path_, text)) return Outcome::ReadFailed;
  std::vector<std::string> lines = ParseSurvList(text);
  const bool removed = RemoveEntries(lines, ticked, compare_) != 0;
  // The sorted copy goes to the caller; lines itself stays in file order for the write below.
  entries = SortedLikeListBox(lines, compare_);
  if (!removed) return Outcome::Unchanged;
  return files_.WriteWhole(path_, FormatSurvList(lines)) ? Outcome::Written : Outcome::WriteFailed;
}

}  // namespace kv
