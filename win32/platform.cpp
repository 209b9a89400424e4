/*
 * Creates one object of each Win32 implementation in a single block and hands out a Platform that
 * refers to them. The constructor also installs the lead-byte test used when texts are cut.
 */
#include "win32/platform.h"

#include <windows.h>

#include "core/entry.h"

#include "win32/exact_names.h"
#include "win32/files.h"
#include "win32/processes.h"
#include "win32/profile.h"
#include "win32/registry.h"
#include "win32/services.h"
#include "win32/shell.h"
#include "win32/signatures.h"
#include "win32/system.h"
#include "win32/task_scheduler.h"
#include "win32/bits_jobs.h"
#include "win32/wmi_subscriptions.h"

namespace kv::win {

struct Win32Platform::Parts {
  Win32Registry registry;
  Win32Profiles profiles;
  Win32FileSystem files;
  Win32Shell shell;
  Win32System system;
  Win32Processes processes;
  Win32TaskScheduler tasks;
  Win32Services services;
  Win32ExactNames exact;
  Win32OwnPriority ownPriority;
  Win32WmiSubscriptions wmi;
  Win32BitsJobs bits;
  Win32Signatures signatures;
};

Win32Platform::Win32Platform() : parts_(std::make_unique<Parts>()) {
  // Record texts are cut between whole characters of the ANSI code page.
  SetLeadByteTest([](unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; });
}
// Defined here, where Parts is complete: unique_ptr needs the full type to delete it, and the
// header only declares it.
Win32Platform::~Win32Platform() = default;

Platform Win32Platform::Get() {
  // Matched by position, so the order must follow that of Platform's members.
  return Platform{parts_->registry, parts_->profiles, parts_->files,     parts_->shell,
                  parts_->system,   parts_->processes, parts_->tasks, parts_->services,
                  parts_->exact,
                  parts_->ownPriority,
                  parts_->wmi,      parts_->bits,     parts_->signatures};
}

}  // namespace kv::win
