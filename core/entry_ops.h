// The operations that change an autostart location: delete an entry, move a
// file entry into inactive\ and back (bookkept in isf.dat), keep backup copies
// of the startup folders' files, and write a vanished entry back. None of them
// rescans; the caller does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/language_lines.h"

namespace kv {

struct Platform;
struct AutostartPaths;
class IFileSystem;
class LanguageStrings;
namespace ui {
class IPrompts;
}

// What DeleteEntry needs to ask and to tell.
struct DeleteContext {
  const Platform& platform;
  const AutostartPaths& paths;  // WindowsDir names system.ini
  const LanguageStrings& language;
  ui::IPrompts& prompts;
};

// What DeleteEntry did.
enum class DeleteResult {
  Deleted,    // removed from its location (a service, silently: its automatic start taken away)
  Cancelled,  // the user said no; nothing changed
  Refused,    // never deleted; the refusal was shown unless silent
  Failed,     // tried and failed (shown unless silent), or a kind that cannot be deleted
};

// Removes the entry from its location, as its kind does it (core/kinds/).
// Silent asks nothing and reports nothing, except the warning before deleting
// system.ini's shell line, which is always asked.
// Never deleted: Winlogon's Shell and Userinit, Winsock's catalog entries,
// services (silently, as the guard undoes a new service, the service's
// automatic start is taken away) and the extensions of a browser or a policy
// file. A task is deleted from the Task Scheduler, a WMI binding with its
// consumer and filter, a BITS job is cancelled; a hidden task is deleted from
// the task cache and System32\Tasks (places::RemoveHiddenTask).
DeleteResult DeleteEntry(const DeleteContext& context, const TAutostartEntry& entry, bool silent);

// The start type kept in a service entry (RootOrSection); false when it is not one.
bool ParseStartType(std::string_view text, uint32_t& startType);

// Whether the entry is an extension that only its browser or its policy file
// changes: Delete and the check mark are refused with ExtensionRefusal's text.
bool IsListedOnlyExtension(const TAutostartEntry& entry);
std::string ExtensionRefusal(const LanguageStrings& language, const TAutostartEntry& entry);

// True for kind 1 entries that are system.ini's [boot] shell line naming Explorer.
bool IsSystemIniShellLine(const TAutostartEntry& entry, std::string_view windowsDir);

// ---- isf.dat ----

// One line of isf.dat: "file4711|"C:\home\path"|32".
struct IsfLine {
  std::string storedName;  // "file" and 1 to 4 digits
  std::string homePath;
  int64_t attributes = -1;  // -1: could not be read
};

// Splits at '|' outside double quotes and drops the quotes around each field.
// False for any line that is not ours to act on: three fields, the first
// "file" followed by 1 to 4 digits, the third a signed decimal number.
bool ParseIsfLine(std::string_view line, IsfLine& parsed);
std::string FormatIsfLine(const IsfLine& line);

// Where draws of the stored names come from: a number from 0 to 9999.
using NumberSource = std::function<uint32_t()>;

// The lines of isf.dat that parse, in file order; a missing file has none.
// False when the file is there but cannot be read.
bool ReadIsfLines(IFileSystem& files, std::string_view appPath, std::vector<IsfLine>& lines);

struct MoveInactiveOptions {
  // The home path exactly (UTF-8) when the record's path may have lost
  // characters; used as the target when reactivating.
  std::string exactHomePath;
  // Stored-name draws; a clock-seeded generator when empty.
  NumberSource random;
  // Reactivating: the stored copy of this record ("file77"). Empty: the first
  // line of the home path, as records without a known copy are found.
  std::string storedName;
};

// The steps of moving a file entry, each undone by the caller as needed.
// Deactivating: StoreInactiveCopy, then RemoveHomeFile. Reactivating:
// PutInactiveCopyBack, then DropInactiveCopy. Each deactivated file keeps its
// own copy and line, also when its path was deactivated before.

// Copies path to inactive\fileN.bak under a name that neither inactive\ nor
// isf.dat uses, then appends its line to isf.dat. On false nothing changed.
bool StoreInactiveCopy(const Platform& platform, std::string_view appPath, std::string_view path,
                       const NumberSource& random, std::string& storedName);
// Clears the file's attributes and deletes it; on false it stays with its attributes.
bool RemoveHomeFile(IFileSystem& files, std::string_view path);
// Drops the stored name's line from isf.dat, then its copy. When the line
// cannot be dropped, the copy stays too (a line never names a missing copy).
bool DropInactiveCopy(const Platform& platform, std::string_view appPath, std::string_view storedName);
// Copies the record's stored copy back to its home path and gives it its old
// attributes; a file at the home path is replaced (the caller asks first).
// Line and copy stay. storedName: the copy that was used. On false the home
// path is as it was.
bool PutInactiveCopyBack(const Platform& platform, std::string_view appPath, std::string_view path,
                         const MoveInactiveOptions& options, std::string& storedName);

// Both steps of each direction at once (true when everything was done; on
// false nothing changed: a copy, a line or a cleared attribute made on the way
// is taken back). Show no messages. storedName: the copy made or used.
// Copies path to inactive\fileN.bak, records its line in isf.dat, then clears
// the file's attributes and deletes it.
bool MoveFileToInactive(const Platform& platform, std::string_view appPath, std::string_view path,
                        const MoveInactiveOptions& options = {}, std::string* storedName = nullptr);
// Copies the stored copy back to path (replacing a file there), then drops the
// line and the stored copy.
bool MoveFileBackFromInactive(const Platform& platform, std::string_view appPath, std::string_view path,
                              const MoveInactiveOptions& options = {}, std::string* storedName = nullptr);

// backup\ holds two kinds of copies of file entries, read by CanRestoreEntry
// and RestoreEntry. backup\<name>: the first copy of each name of the startup
// folders, kept for ever (BackupStartupFiles). backup\accepted\<key><.ext>:
// each form of a file entry that the guard's snapshot took in through Accept
// or kv6's new snapshot, under a key of its own (the first 16 hex digits of
// the SHA-256 of the record's place, target and checksum), so Undo brings back
// exactly the form that was accepted.
inline constexpr char kAcceptedFolder[] = "backup\\accepted\\";
inline constexpr size_t kMaxAcceptedExtension = 8;  // with the dot; a longer one is left out

// Copies every file of the two startup folders into backup\ unless a file of
// that name is there already. Never reports anything.
void BackupStartupFiles(const Platform& platform, std::string_view appPath);

// The copy that holds a vanished file entry's form (IsFormOf): the first copy
// of its name in backup\, else the one its Accept kept.
std::optional<std::string> CopyOfForm(const Platform& platform, std::string_view appPath, const TAutostartEntry& entry);

// The accepted copy of a file entry's form (backup\accepted\...).
std::string AcceptedCopyPath(std::string_view appPath, const TAutostartEntry& entry);
// Copies a file entry's file (kFile) as its accepted form, unless that copy
// is there already. True when the copy holds the entry's form (checked as
// CanRestoreEntry checks a copy); a file that changed since the entry was
// read leaves no copy. Never reports anything.
bool KeepAcceptedCopy(const Platform& platform, std::string_view appPath, const TAutostartEntry& entry);
// Deletes every accepted copy that is no form of `held` (the snapshot just
// written), so backup\accepted\ holds the copies of one snapshot's forms only.
void DropAcceptedCopiesExcept(const Platform& platform, std::string_view appPath,
                              std::span<const TAutostartEntry> held);

// Runs `change` on an ini file whose attributes are cleared for it and put
// back after, so a read-only file can be changed and stays read-only.
bool WithIniWritable(IFileSystem& files, const std::string& file, const std::function<bool()>& change);

// A registry value as the system held it when the entry was recorded: its
// real name (UTF-8), its type as the system numbers it and its data bytes.
struct ExactValue {
  std::string name;
  uint32_t type = 0;
  std::string bytes;
  bool operator==(const ExactValue&) const = default;
};

// A list item entry (kListItem): its item taken out of its value, every other
// byte kept. False when the item is not there or the value cannot be written.
bool RemoveListItem(const Platform& platform, const TAutostartEntry& entry);
// Puts the item back: from `old`, the whole value as it was when the item
// was taken out (that value byte for byte when nothing else changed since,
// else the item at its old place); without it, as the list's last item. An
// item that is there already (ListHoldsItem) is left as it is: true, nothing
// written.
bool PutListItemBack(const Platform& platform, const TAutostartEntry& entry, const ExactValue* old);

// Whether RestoreEntry writes the vanished entry back whole:
// - a registry value with its exact form; without it, only when the record's
//   texts are whole: no name, data or key path cut at 255 bytes, no '?' (a
//   character the code page lacks) and no '%' (the value may have been an
//   expandable string, which the record does not tell);
// - an ini key whose texts are whole the same way;
// - a file from backup\ (its first copy by its bare name, else the copy its
//   Accept kept), when that copy is the vanished form: its checksum equals
//   the record's; a link must lead to the record's target, and that program
//   must still have the record's checksum (copying the link back does not
//   bring back a program that changed);
// - a service's start type from the record;
// - a list item with its old value, or one whose text is plain ASCII.
// A task never (the record does not hold its definition), nor a Winsock
// catalog entry.
bool CanRestoreEntry(const Platform& platform, std::string_view appPath, const TAutostartEntry& entry,
                     const ExactValue* exact = nullptr);

// Writes back an entry that vanished from its location, when CanRestoreEntry
// says it comes back whole; a registry value with its exact form when given.
// An ini file's attributes are cleared for the write and put back. True when
// it was written back; false leaves the location as it was.
bool RestoreEntry(const Platform& platform, std::string_view appPath, const TAutostartEntry& entry,
                  const ExactValue* exact = nullptr);

}  // namespace kv
