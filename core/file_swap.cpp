/*
 * Replaces a set of files through renames, with a journal on disk for as long as the set may be
 * mixed. Swap writes the journal, moves each installed file aside and the held new one in, then
 * clears the old copies and the journal. When a move fails, Undo walks back over the files touched
 * so far. Recover belongs at the start, before another Swap overwrites the journal: it compares
 * the files with the recorded digests and goes forward or back.
 */
#include "core/file_swap.h"

#include <charconv>

#include "core/crypto.h"
#include "core/language.h"

namespace kv {

namespace {

constexpr char kJournalHeader[] = "Kelvane swap journal 1";

// The size is compared first, so data of another length is never hashed.
bool DigestOf(std::string_view data, const FileDigest& digest) {
  return data.size() == digest.size && crypto::Sha256Hex(data) == digest.sha256;
}

}  // namespace

std::string WriteSwapJournal(const std::vector<JournalLine>& lines) {
  std::string text = std::string(kJournalHeader) + "\n";
  for (const JournalLine& line : lines) {
    text += std::string(line.hadOld ? "1 " : "0 ") + std::to_string(line.digest.size) + " " + line.digest.sha256 +
            " " + line.path + "\n";
  }
  return text;
}

// One bad row rejects the whole journal, since acting on part of it would leave the files mixed. A
// header alone is valid and gives an empty list.
std::optional<std::vector<JournalLine>> ParseSwapJournal(std::string_view text) {
  const std::vector<std::string> rows = SplitLines(text);
  if (rows.empty() || rows[0] != kJournalHeader) return std::nullopt;
  std::vector<JournalLine> lines;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::string& row = rows[i];
    if (row.size() < 2 || (row[0] != '0' && row[0] != '1') || row[1] != ' ') return std::nullopt;
    JournalLine line;
    line.hadOld = row[0] == '1';
    if (!ParseDigest(std::string_view(row).substr(2), line.digest, &line.path)) return std::nullopt;
    lines.push_back(std::move(line));
  }
  return lines;
}

// A missing or unreadable file counts as no match. The file is read into memory whole.
bool FileSwap::Matches(const std::string& path, const FileDigest& digest) {
  std::string data;
  return files_.FileExists(path) && files_.ReadWhole(path, data) && DigestOf(data, digest);
}

bool FileSwap::Swap(std::vector<SwapItem>& items, std::string& error) {
  std::vector<JournalLine> lines;
  for (const SwapItem& item : items) {
    const std::string old = item.path + kOldSuffix;
    if (files_.FileExists(old)) {
      // Beside an installed file it is an older copy; alone it is the only copy.
      if (files_.FileExists(item.path) ? !files_.Delete(old) : !moves_.Move(old, item.path)) {
        error = "An old copy is in the way: " + old;
        return false;
      }
    }
    // Asked only after a leftover old copy was put back, so that file counts as installed and an
    // undo restores it.
    lines.push_back({files_.FileExists(item.path), item.digest, item.path});
  }
  if (!files_.WriteWhole(journal_, WriteSwapJournal(lines))) {
    error = "The record of the swap cannot be written: " + journal_;
    return false;
  }
  size_t touched = 0;
  std::string failure;
  for (size_t i = 0; i < items.size() && failure.empty(); ++i) {
    const JournalLine& line = lines[i];
    // A running program (this updater) can be renamed but not overwritten.
    if (line.hadOld && !moves_.Move(line.path, line.path + kOldSuffix)) {
      failure = "The installed file cannot be moved aside: " + line.path;
      break;
    }
    // Counted before the new file goes in, because the old one is already aside. If MoveTo fails
    // at i = 1, touched is 2 and Undo covers both files; if moving aside fails there, it stays 1.
    touched = i + 1;
    if (!items[i].held->MoveTo(line.path)) failure = "The new file cannot be put in place: " + line.path;
    // Let go of it: an undo must be able to move the old copy over it.
    items[i].held.reset();
  }
  if (failure.empty()) {
    // The journal goes last: after a stop in between, Recover finds the new files in place and
    // clears the remaining old copies.
    RemoveOldCopies(lines);
    files_.Delete(journal_);
    return true;
  }
  std::string notPutBack;
  Undo(std::vector<JournalLine>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(touched)), notPutBack);
  if (notPutBack.empty()) {
    files_.Delete(journal_);
    error = failure + "\r\nThe files already replaced have been put back.";
  } else {
    error = failure + "\r\nThese files could not be put back:" + notPutBack;
  }
  return false;
}

// Can run again after a partial undo. A file that had no predecessor is deleted only if it matches
// the new digest, so anything else at that path stays.
void FileSwap::Undo(const std::vector<JournalLine>& lines, std::string& notPutBack) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::string old = it->path + kOldSuffix;
    bool back = true;
    if (it->hadOld) {
      // Without the old copy the installed file was never moved aside.
      if (files_.FileExists(old)) back = moves_.Move(old, it->path);
    } else if (Matches(it->path, it->digest)) {
      back = files_.Delete(it->path);
    }
    if (!back) notPutBack += "\r\n" + it->path;
  }
}

void FileSwap::RemoveOldCopies(const std::vector<JournalLine>& lines) {
  // The running updater's own old copy stays until its next start.
  for (const JournalLine& line : lines) {
    const std::string old = line.path + kOldSuffix;
    if (files_.FileExists(old)) files_.Delete(old);
  }
}

FileSwap::Recovery FileSwap::Recover(std::string& detail) {
  if (!files_.FileExists(journal_)) return Recovery::None;
  std::string text;
  std::optional<std::vector<JournalLine>> lines;
  if (files_.ReadWhole(journal_, text)) lines = ParseSwapJournal(text);
  if (!lines) {
    detail = "The record of an interrupted update cannot be read: " + journal_;
    return Recovery::Failed;
  }
  // Finish when every new file is in place or still there as it was checked.
  std::vector<std::unique_ptr<IHeldFile>> held(lines->size());
  bool complete = true;
  for (size_t i = 0; i < lines->size() && complete; ++i) {
    const JournalLine& line = (*lines)[i];
    // Already swapped; the empty `held` slot tells the loop below to skip it.
    if (Matches(line.path, line.digest)) continue;
    held[i] = moves_.Hold(line.path + kNewSuffix);
    std::string data;
    complete = held[i] && held[i]->ReadAll(data) && DigestOf(data, line.digest);
  }
  if (complete) {
    for (size_t i = 0; i < lines->size(); ++i) {
      if (!held[i]) continue;
      const std::string& path = (*lines)[i].path;
      // After a stop between the two moves nothing lies at `path`, so only the second is made and
      // the old copy stays as it is.
      if ((files_.FileExists(path) && !moves_.Move(path, path + kOldSuffix)) || !held[i]->MoveTo(path)) {
        detail = "An interrupted update cannot be finished: " + path + " cannot be put in place.";
        return Recovery::Failed;
      }
      held[i].reset();
    }
    held.clear();
    RemoveOldCopies(*lines);
    for (const JournalLine& line : *lines) {
      if (files_.FileExists(line.path + kNewSuffix)) files_.Delete(line.path + kNewSuffix);
    }
    files_.Delete(journal_);
    return Recovery::Finished;
  }
  // Lets go of the new files before they are deleted below.
  held.clear();
  std::string notPutBack;
  // Takes every line, as the journal doesn't tell how far the swap came; Undo finds that out from
  // the files.
  Undo(*lines, notPutBack);
  if (!notPutBack.empty()) {
    detail = "An interrupted update cannot be undone. These files could not be put back:" + notPutBack;
    return Recovery::Failed;
  }
  for (const JournalLine& line : *lines) {
    if (files_.FileExists(line.path + kNewSuffix)) files_.Delete(line.path + kNewSuffix);
  }
  files_.Delete(journal_);
  return Recovery::Undone;
}

}  // namespace kv
