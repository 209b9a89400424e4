// Puts checked new files in place of installed ones so that a power loss at
// any moment leaves the folders whole: a journal names every file before the
// first move, and the next start finishes the swap (or undoes it when a new
// file is no longer there as it was checked).
//
// Journal format (text, written whole before the first move):
//   Kelvane swap journal 1
//   <0|1 an installed file was there> <size> <sha256 of the new file> <path>   (one line per file, in move order)
// Each file's new copy lies at path + ".kvnew", its old one goes to path + ".kvold".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "core/release.h"
#include "core/update_platform.h"

namespace kv {

struct SwapItem {
  std::string path;  // the installed file's path
  FileDigest digest;  // of the new file
  std::unique_ptr<IHeldFile> held;  // the new file at path + ".kvnew", held since its check
};

struct JournalLine {
  bool hadOld = false;
  FileDigest digest;
  std::string path;
};

std::string WriteSwapJournal(const std::vector<JournalLine>& lines);
// nullopt for anything but a whole journal.
std::optional<std::vector<JournalLine>> ParseSwapJournal(std::string_view text);

class FileSwap {
 public:
  FileSwap(IFileSystem& files, IFileMoves& moves, std::string journalPath)
      : files_(files), moves_(moves), journal_(std::move(journalPath)) {}

  // Swaps the items in their order. A leftover old copy whose installed file is
  // gone is put back first (it is the only copy). On a failed move everything
  // is put back; what could not be is named in `error` and the journal stays,
  // so the next start tries again.
  bool Swap(std::vector<SwapItem>& items, std::string& error);

  enum class Recovery {
    None,      // no interrupted swap
    Finished,  // the new files are in place
    Undone,    // the installed files are as they were
    Failed,    // the journal stays; `detail` says why
  };
  // An interrupted swap is finished when every new file is there as checked,
  // otherwise undone.
  Recovery Recover(std::string& detail);

 private:
  bool Matches(const std::string& path, const FileDigest& digest);
  // Puts the old files back, last swapped first; the paths not put back are added to `notPutBack`.
  void Undo(const std::vector<JournalLine>& lines, std::string& notPutBack);
  void RemoveOldCopies(const std::vector<JournalLine>& lines);

  IFileSystem& files_;
  IFileMoves& moves_;
  std::string journal_;
};

}  // namespace kv
