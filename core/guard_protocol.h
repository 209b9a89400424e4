// What kv6, the updater and kvguard agree on: the guard's window (found by its
// caption), the messages posted to it, and the program files of one folder.
// procsurv.dat, the other file both kv6 and the guard write, has its owner in
// core/procsurv.h.
#pragma once

#include <cstdint>

namespace kv {

// The guard's window caption; kv6 finds the guard by this text, so it never changes.
inline constexpr char kGuardCaption[] = "Kelvane 6 Guard";
inline constexpr char kGuardWindowClass[] = "TKVGuardForm";

// Messages posted to the guard's window, both parameters 0.
inline constexpr uint32_t kMsgStopGuard = 3024;        // the guard ends
inline constexpr uint32_t kMsgDatabaseChanged = 3025;  // the entry database changed; no effect
inline constexpr uint32_t kMsgReserved = 3026;         // accepted and ignored; never posted
inline constexpr uint32_t kMsgEntriesEdited = 3027;    // kv6 edited an entry: a new scan is the snapshot

// The programs, by file name in the one program folder they share.
inline constexpr char kKv6File[] = "kv6.exe";
inline constexpr char kGuardFile[] = "kvguard.exe";
inline constexpr char kUpdaterFile[] = "update.exe";
// The language file kv6 and the guard both read.
inline constexpr char kLanguageFile[] = "kv6.lng";

}  // namespace kv
