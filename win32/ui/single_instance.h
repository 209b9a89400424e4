// One running copy per program file.
#pragma once

#include <windows.h>

#include <string>

namespace kv::win::ui {

// The object name for the program file at `path`: the path upper-cased with the
// system's case mapping, hashed (see core/ui/instance_name.h).
std::wstring InstanceMutexName(const wchar_t* prefix, const std::wstring& path);

// Holds the named mutex for the program's run.
class SingleInstance {
 public:
  // prefix such as L"Local\\Kelvane6-".
  explicit SingleInstance(const wchar_t* prefix);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when another copy of the same file holds the object. A refused
  // object counts as no other copy: the program runs.
  bool AnotherIsRunning() const { return anotherRunning_; }

 private:
  HANDLE mutex_ = nullptr;
  bool anotherRunning_ = false;
};

}  // namespace kv::win::ui
