// procsurv.dat, the programs the guard watches: ANSI text, one path per line.
// kv6 writes CR LF after every line and keeps the lines in the order of its
// sorted list; readers accept CR LF, a lone CR or a lone LF.
//
// Both programs write it: kv6 from its list, the guard when the user stops
// watching programs in its alert. Every change, in either program, goes
// through SurvListFile: it reads the file again, applies only that change and
// writes the result whole, so a line the other program dropped or added
// meanwhile stays so.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class IFileSystem;

inline constexpr char kSurvFileName[] = "procsurv.dat";

// The system's case-insensitive comparison: < 0, 0 or > 0. The same order as
// the system's sorted list box, and 0 for the entries it counts as duplicates.
using TextCompare = std::function<int(std::string_view, std::string_view)>;

std::vector<std::string> ParseSurvList(std::string_view text);
std::string FormatSurvList(const std::vector<std::string>& entries);

// Where a sorted list box puts a new entry: after every entry that does not sort after it.
void InsertSorted(std::vector<std::string>& entries, std::string entry, const TextCompare& compare);
// The lines in the order a sorted list box shows them after adding them one by one.
std::vector<std::string> SortedLikeListBox(const std::vector<std::string>& lines, const TextCompare& compare);
bool ContainsEntry(const std::vector<std::string>& entries, std::string_view entry, const TextCompare& compare);
// The one removal rule: every line equal to one of `ticked` goes (a line
// written twice goes as a whole), the others keep their order. The count removed.
size_t RemoveEntries(std::vector<std::string>& lines, const std::vector<std::string>& ticked,
                     const TextCompare& compare);

class SurvListFile {
 public:
  enum class Outcome {
    Unchanged,    // nothing to do: the file was not written
    Written,      // the change was applied and written
    Missing,      // Remove only: there is no file to remove from; nothing written
    ReadFailed,   // the file exists but could not be read: nothing changed
    WriteFailed,  // applied, but the file could not be replaced
  };

  SurvListFile(IFileSystem& files, std::string path, TextCompare compare)
      : files_(files), path_(std::move(path)), compare_(std::move(compare)) {}

  const std::string& Path() const { return path_; }

  // The file's entries in sorted order; a missing file is an empty list. False
  // (entries untouched) when the file exists but cannot be read.
  bool Load(std::vector<std::string>& entries);

  // Adds each path that the file does not hold yet (without regard to case,
  // also among the paths added before it) and writes once when one was added.
  // entries receives the list as it now is, also after a failed write.
  Outcome Add(const std::vector<std::string>& paths, std::vector<std::string>& entries);

  // RemoveEntries on the file's lines, in file order; writes once when one was
  // removed. entries receives the remaining lines in list box order.
  Outcome Remove(const std::vector<std::string>& ticked, std::vector<std::string>& entries);

 private:
  IFileSystem& files_;
  std::string path_;
  TextCompare compare_;
};

}  // namespace kv
