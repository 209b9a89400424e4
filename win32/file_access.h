// Who may change a file or folder, read from its security descriptor
// (Win32FileSystem::AccessList is this over GetNamedSecurityInfoW).
#pragma once

#include <windows.h>

#include "core/platform.h"

namespace kv::win {

// The owner and the allowing entries that apply to the object itself, from a
// descriptor that holds its owner and access list. A descriptor without an
// access list (a NULL one) lets everyone do everything: noList. False when the
// descriptor cannot be read; `list` is then untouched.
bool AccessListOf(PSECURITY_DESCRIPTOR descriptor, FileAccessList& list);

}  // namespace kv::win
