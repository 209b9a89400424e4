// An autostart entry as kvscan lists it for collection engines: the record,
// the user whose place it is, its program file and that file's digest, and
// the stable identity of its place.
#pragma once

#include <string>
#include <string_view>

#include "core/entry.h"

namespace kv {

class ISystem;

struct ListedEntry {
  TAutostartEntry record = ZeroEntry();
  // The user whose place it is (every-user scans); empty for the machine's
  // places and in a scan of the running user alone. ANSI texts, as the record's.
  std::string userSid;
  std::string userName;
  // The program file the entry starts (its file for file entries, tasks and
  // services, the program of the command for registry and ini values).
  std::string filePath;
  // 64 lower-case hex digits of filePath's SHA-256; empty when not asked for
  // or the file cannot be read.
  std::string sha256;
};

// The stable identity of an entry's place: 16 lower-case hex digits of a
// SHA-256 over group, kind, root or section (not a service's start type, kept
// there), key path, value name, the file when the file is the place (file and
// ini entries), the user's SID, and a list item's text (each item of a list
// value is a place of its own). Names fold ASCII case, as Windows compares
// them; the data (command, state, start type, checksum) is not part of it, so
// a changed command or start type keeps its id.
std::string EntryId(const ListedEntry& entry);

// The program a registry or ini value's command starts (quoted or not,
// environment expanded, a bare name below the Windows folder); the record's
// file for every other kind. Empty when there is none, or when it still
// holds a '%' (a placeholder or an unknown variable).
std::string EntryProgramFile(const TAutostartEntry& record, std::string_view windowsDir, ISystem& system);

}  // namespace kv
