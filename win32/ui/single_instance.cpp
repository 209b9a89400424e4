#include "win32/ui/single_instance.h"

#include <vector>

#include "core/ui/instance_name.h"

namespace kv::win::ui {

namespace {
std::wstring RunningProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return {};
    if (got < buffer.size()) return std::wstring(buffer.data(), got);
    buffer.resize(buffer.size() * 2);
  }
}
}  // namespace

std::wstring InstanceMutexName(const wchar_t* prefix, const std::wstring& path) {
  std::wstring upper = path;
  if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  const std::u16string upper16(upper.begin(), upper.end());
  const std::wstring prefixText(prefix);
  const std::u16string name =
      kv::ui::InstanceObjectName(std::u16string(prefixText.begin(), prefixText.end()), upper16);
  return std::wstring(name.begin(), name.end());
}

SingleInstance::SingleInstance(const wchar_t* prefix) {
  const std::wstring name = InstanceMutexName(prefix, RunningProgramPath());
  mutex_ = CreateMutexW(nullptr, TRUE, name.c_str());
  anotherRunning_ = mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
  if (mutex_) CloseHandle(mutex_);
}

}  // namespace kv::win::ui
