// The publisher column of kv6's autostart list and the filter of Windows' own
// entries, without the window. A worker verifies the table's programs
// (VerifyEntries) and posts the verdicts to the window, which hands them to
// PublisherColumn; the list is shown at once and fills in when they arrive.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/entry.h"
#include "core/signature_cache.h"
#include "core/signatures.h"

namespace kv {
class LanguageStrings;
class IRegistry;
}

namespace kv::ui {

// One entry's program and its signature.
struct EntryVerdict {
  EntryProgram program;
  SignatureInfo info;
};

// The worker's part: each entry's program verified through the cache, in
// table order. Touches no window. Stops early (with fewer verdicts) when
// `stop` turns true, so a closing window never waits for a whole table.
std::vector<EntryVerdict> VerifyEntries(const AutostartTable& entries, ISignatures& signatures, IFileSystem& files,
                                        ISystem& system, SignatureCache& cache, const std::atomic<bool>& stop);

class PublisherColumn {
 public:
  // A new table: every row shows "checking" until its verdicts arrive. The
  // number returned names this table; verdicts for an older one are dropped.
  uint64_t Reset(size_t entryCount);
  // False when the verdicts belong to an older table or do not fit it.
  bool Accept(uint64_t table, std::vector<EntryVerdict> verdicts);
  bool Complete() const { return complete_; }

  // The column's text for the entry at this table index.
  std::string Text(const LanguageStrings& language, size_t index) const;
  bool StandsOut(size_t index) const;
  // The SHA-256 of the entry's program file: the verdict's file, else the one
  // found now. False when the entry names none or it cannot be read.
  bool ProgramSha256(const TAutostartEntry& entry, size_t index, IFileSystem& files, ISystem& system,
                     std::string& hex) const;
  // Whether the entry is set aside as Windows' own; never before its verdict is in.
  bool Hidden(const TAutostartEntry& entry, size_t index, HideWindowsOwn scope,
              const WindowsSigners& signers = ShippedWindowsSigners()) const;
  // How many of the table's entries of `group` (-1: every group) are hidden.
  size_t HiddenCount(const AutostartTable& table, int group, HideWindowsOwn scope,
                     const WindowsSigners& signers = ShippedWindowsSigners()) const;

 private:
  uint64_t table_ = 0;
  bool complete_ = false;
  std::vector<EntryVerdict> verdicts_;
};

// ---- The view option ----

// Remembered as a number beside kv6's other settings (HKLM, kSettingsKey).
inline constexpr char kHideWindowsOwnValue[] = "HideWindowsOwn";
// The stored scope; from group 13 on (DefaultScope) when none (or an unknown number) is stored.
HideWindowsOwn ReadHideWindowsOwn(IRegistry& registry);
bool WriteHideWindowsOwn(IRegistry& registry, HideWindowsOwn scope);
// The option's check box has three states (off, grey: from group 13 on,
// ticked: every group); a click moves on to the next.
HideWindowsOwn NextHideWindowsOwn(HideWindowsOwn scope);

}  // namespace kv::ui
