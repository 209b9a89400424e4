// What can be done to an entry of each kind, in one record per kind: Delete,
// the check mark (taken out of its place, written back, switched in place),
// the guard's Undo and its "same place", the edit dialog, and how the record's
// fields name the entry's place and program. Each kind's record lives in a
// file of its own beside this one; KindOpsOf finds it by the Kind byte. The
// operations (DeleteEntry, SetEntryActive, RestoreEntry, SameLocation, ...)
// keep their rules that hold for every kind and ask the record for the rest.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/entry.h"
#include "core/entry_ops.h"
#include "core/inactive_list.h"
#include "core/platform.h"

namespace kv {

// What the check mark does to an entry of the kind.
enum class CheckMark {
  InList,      // taken out of its place into the inactive list, written back from it
  InPlace,     // switched where it is (the Task Scheduler, BITS); the inactive list never holds it
  Refused,     // never switched: SetEntryActive refuses, the page shows refusedLine
  Impossible,  // there is no switch: SetEntryActive fails (the page's checkRefusal says so first)
};

// How the edit dialog shows and writes an entry of the kind (core/ui/as_edit_model).
enum class EditForm { None, RegistryValue, IniKey };

// Where the entry's program is named (core/signatures ProgramOfEntry).
enum class ProgramIn {
  FileName,         // the resolved program, kept by the scan
  FileOrLink,       // the file itself, or a link's target (Detail)
  IniCommand,       // the command in Value, the ini file in FileName
  RegistryCommand,  // the command in Value; FileName when the scan resolved it
};

struct KindOps {
  // kvscan's list of kinds: "registry value". Empty for a number no kind has.
  std::string_view name;

  // Delete: asks unless silent, removes, tells when it fails (core/entry_ops.h
  // DeleteEntry). nullptr: Failed.
  DeleteResult (*deleteEntry)(const DeleteContext& context, const TAutostartEntry& entry, bool silent) = nullptr;

  // The check mark.
  CheckMark check = CheckMark::InList;
  // Shown by the page instead of trying the check mark at all; nullptr: it is tried.
  std::string (*checkRefusal)(const LanguageStrings& language, const TAutostartEntry& entry) = nullptr;
  size_t refusedLine = 0;  // CheckMark::Refused: the line the page shows
  // Switched as a whole: every entry of the kind with the same KeyPath follows (a task's programs).
  bool switchesAsWhole = false;
  // The warning (OK / Cancel) before it is switched off, or 0: system.ini's
  // shell line, or what Windows may need to start and log on, and so to
  // switch it on again. nullptr: none.
  size_t (*offWarning)(const AutostartPaths& paths, const TAutostartEntry& entry) = nullptr;
  // A value of the current user's HKEY_CURRENT_USER: it goes back only for the
  // user who switched it off. nullptr: never.
  bool (*ofCurrentUser)(const TAutostartEntry& entry) = nullptr;
  // The entry's texts as the system holds them, kept in the inactive list.
  std::optional<ExactTexts> (*readExact)(const Platform& platform, const TAutostartEntry& entry) = nullptr;
  // Taken out of its place and written back there (exact: what readExact kept).
  // nullptr: false.
  bool (*takeOut)(const Platform& platform, const TAutostartEntry& entry, const ExactTexts* exact) = nullptr;
  bool (*writeBack)(const Platform& platform, const TAutostartEntry& entry, const ExactTexts* exact) = nullptr;
  // A kind kept as a copy of its own in inactive\ (a file, bookkept in
  // isf.dat): the copy is made before the list is written (storedName: its
  // name), and put back in place of writeBack (Done, Cancelled or Failed;
  // storedName: the copy used, dropped once the list is written).
  bool (*storeCopy)(const EntryStateContext& context, const TAutostartEntry& entry, std::string& storedName) = nullptr;
  SetActiveResult (*putCopyBack)(const EntryStateContext& context, const TAutostartEntry& entry,
                                 const InactiveDetails* details, std::string& storedName) = nullptr;
  // CheckMark::InPlace; nullptr: the switch of Task Manager's startup page
  // (core/startup_approved.h), which only switches on.
  bool (*switchInPlace)(const Platform& platform, const TAutostartEntry& entry, bool on) = nullptr;

  // The guard's Undo: whether a vanished entry comes back whole, and writing
  // it back (core/entry_ops.h CanRestoreEntry). nullptr: never.
  bool (*canRestore)(const Platform& platform, std::string_view appPath, const TAutostartEntry& entry,
                     const ExactValue* exact) = nullptr;
  bool (*restore)(const Platform& platform, std::string_view appPath, const TAutostartEntry& entry,
                  const ExactValue* exact) = nullptr;
  // A changed entry's old form is written back over the new one (false: the
  // record does not hold what changed, and the new form stays).
  bool undoesChange = true;
  // The snapshot's exact value of the entry: whether `raw`, read now from
  // its value, is still the entry's form. nullptr: no value is kept.
  bool (*keepsExactValue)(const RawRegValue& raw, const TAutostartEntry& entry) = nullptr;
  // Whether two entries of the kind are the same place for the guard
  // (core/surveillance.h SameLocation); nullptr: SameFilePlace.
  bool (*sameLocation)(const TAutostartEntry& a, const TAutostartEntry& b) = nullptr;
  // An entry of a task, whatever the scheduler knows of it (IsTaskEntry).
  bool isTask = false;

  // The edit dialog.
  EditForm edit = EditForm::None;

  // What the record's fields say (core/entry_listing, core/entry_json, core/signatures).
  ProgramIn program = ProgramIn::FileName;
  bool fileIsThePlace = false;  // FileName names the place (a file, an ini file): part of the entry's id
  bool rootIsData = false;      // RootOrSection holds data, no place (a service's start type)
  bool valueIsThePlace = false; // Value names the place too (one item of a list value)
  bool rootIsSection = false;   // RootOrSection is an ini section, never a registry hive
};

// The record of a kind; a number no kind has gets one that does nothing.
const KindOps& KindOpsOf(uint8_t kind);
// "0 registry value, 1 ini key, ...": every kind by number, in lines of at
// most `width` characters (kvscan's usage text).
std::string KindListText(std::string_view lead, size_t width);

// ---- what the kinds share ----

// The same place by FileName, RootOrSection, KeyPath and ValueName.
bool SameFilePlace(const TAutostartEntry& a, const TAutostartEntry& b);
bool SameText(const ShortString& a, const ShortString& b);
// A record text that may not be what the system held: cut at 255 bytes, or
// holding '?' for a character the code page lacks.
bool MayBeLossy(const ShortString& text);
// The key of a registry entry (RootOrSection, KeyPath); nullptr when its root is no root.
std::unique_ptr<IRegistryKey> OpenEntryKey(const Platform& platform, const TAutostartEntry& e, RegAccess access);
std::unique_ptr<IExactKey> OpenExactEntryKey(const Platform& platform, const TAutostartEntry& e, RegAccess access);
// The refusal of an entry that is never deleted: line `line`, shown unless silent.
DeleteResult RefuseDelete(const DeleteContext& context, bool silent, size_t line);
// Deletes after asking line `askLine` (unless silent); line `failedLine` is
// shown when `remove` fails (unless silent). Silent reads no line at all.
DeleteResult AskAndDelete(const DeleteContext& context, bool silent, size_t askLine,
                          std::initializer_list<std::string_view> askTexts, const std::function<bool()>& remove,
                          size_t failedLine, std::initializer_list<std::string_view> failedTexts);

}  // namespace kv
