// One running copy per program file (the guard) and per program folder (kv6).
#pragma once

#include <windows.h>

#include <string>

#include "core/ui/single_copy_model.h"
#include "win32/handles.h"

namespace kv::win::ui {

// The object name for the program file at `path`: the path upper-cased with the
// system's case mapping, hashed (see core/ui/instance_name.h).
std::wstring InstanceMutexName(const wchar_t* prefix, const std::wstring& path);

// The full path of the running program file.
std::wstring RunningProgramPath();

// Holds the named mutex for the program's run.
class SingleInstance {
 public:
  // prefix such as L"Local\\Kelvane6-".
  explicit SingleInstance(const wchar_t* prefix);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when another copy of the same file holds the object. A refused
  // object counts as no other copy: the program runs.
  bool AnotherIsRunning() const { return anotherRunning_; }

 private:
  UniqueKernelHandle mutex_;
  bool anotherRunning_ = false;
};

// What a file or folder is, whatever the spelling of its path (short name,
// subst drive, junction): its volume and file index as text. Empty when it
// cannot be opened.
std::wstring FileIdentity(const std::wstring& path);

// The lock of one program folder. Two objects, both held while the program
// runs: the file kv6.lock in the folder, open without sharing (any spelling,
// session, user, also from another machine through a share), and a mutex in
// the global namespace named after the folder's identity (also where the
// folder may not be written to). A mutex that cannot be opened (access
// denied: an elevated copy made it) counts as taken.
class ProgramFolderLock {
 public:
  explicit ProgramFolderLock(std::wstring folder) : folder_(std::move(folder)) {}
  // True when the lock is held now (also when it already was).
  bool TryAcquire();
  void Release();
  bool Held() const { return mutex_.Valid(); }

 private:
  std::wstring folder_;
  UniqueKernelHandle mutex_;
  UniqueFile file_;
};

// Brings forward a top-level window of the class whose process runs the
// program file `programPath` (compared by identity); false when there is none
// on this desktop.
bool BringProgramWindowForward(const wchar_t* className, const std::wstring& programPath);

// The machine's side of DecideSingleCopy for a program of `programPath`
// whose main window has the class `className`.
class ProgramFolderSteps final : public kv::ui::ISingleCopySteps {
 public:
  ProgramFolderSteps(ProgramFolderLock& lock, const wchar_t* className, std::wstring programPath)
      : lock_(lock), className_(className), programPath_(std::move(programPath)) {}
  bool TryLock() override { return lock_.TryAcquire(); }
  bool BringRunningWindowForward() override { return BringProgramWindowForward(className_, programPath_); }
  void Wait(unsigned milliseconds) override { Sleep(milliseconds); }

 private:
  ProgramFolderLock& lock_;
  const wchar_t* className_;
  std::wstring programPath_;
};

}  // namespace kv::win::ui
