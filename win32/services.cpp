/*
 * Lists the services and drivers of the service control manager and changes the start type of one
 * of them. A listing runs in two passes: the batched enumeration yields the key names, then each
 * name is opened again to read its configuration. A start type change opens the service by its
 * widened name and falls back to a search through the same enumeration when that fails and the
 * name holds a '?'. Callers get false on failure, and the list passed in for the services is
 * replaced only after the whole enumeration has succeeded.
 */
#include "win32/services.h"

#include <windows.h>

#include <string>
#include <vector>

#include "win32/handles.h"
#include "win32/real_names.h"
#include "win32/strconv.h"

namespace kv::win {
namespace {

// The manager's listing refuses buffers above 256 KB; one entry never needs that much.
constexpr size_t kMaxListingBuffer = 256 * 1024;

std::wstring_view Text(const wchar_t* text) { return text ? std::wstring_view(text) : std::wstring_view(); }

// Calls each(entry) for every service and driver in the manager's order,
// batch by batch: an entry's strings live in the buffer until the next call.
template <typename Each>
bool EnumerateServices(SC_HANDLE manager, size_t firstBufferBytes, Each each) {
  // The size is held between 1 byte and 262144 bytes. Zero becomes 1 because the growth below may
  // double the size, and doubling 0 would loop forever.
  std::vector<BYTE> buffer(firstBufferBytes > kMaxListingBuffer ? kMaxListingBuffer
                                                                 : firstBufferBytes ? firstBufferBytes : 1);
  DWORD resume = 0;
  for (;;) {
    DWORD needed = 0;
    DWORD returned = 0;
    const BOOL done = EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32 | SERVICE_DRIVER,
                                            SERVICE_STATE_ALL, buffer.data(), static_cast<DWORD>(buffer.size()),
                                            &needed, &returned, &resume, nullptr);
    // ERROR_MORE_DATA is a partial success: the entries returned so far are valid, and `resume`
    // tells the next call where to go on. Any other error ends the listing, though earlier batches
    // have already reached the callback.
    if (!done && GetLastError() != ERROR_MORE_DATA) return false;
    const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) each(entries[i]);
    if (done) return true;
    if (returned == 0) {
      // Not even the next entry fits: make room for it (the resume handle stays where it was).
      if (buffer.size() >= kMaxListingBuffer) return false;
      // With a 1-byte buffer and `needed` at 5000 the next try has 5000 bytes; if `needed` were no
      // larger than the buffer, the size would double. It therefore grows on every pass until it
      // reaches the limit, where the check above ends the loop.
      size_t bigger = needed > buffer.size() ? needed : buffer.size() * 2;
      if (bigger > kMaxListingBuffer) bigger = kMaxListingBuffer;
      buffer.assign(bigger, 0);
    }
  }
}

bool ReadConfig(SC_HANDLE manager, const std::wstring& name, ServiceConfig& config) {
  UniqueService service(OpenServiceW(manager, name.c_str(), SERVICE_QUERY_CONFIG));
  if (!service) return false;
  std::vector<BYTE> buffer(1024);
  for (int attempt = 0;; ++attempt) {
    DWORD needed = 0;
    if (QueryServiceConfigW(service.Get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                            static_cast<DWORD>(buffer.size()), &needed))
      break;
    // Five queries at most: the configuration may grow between the call that reports the size and
    // the one that uses it.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || attempt == 4) return false;
    buffer.assign(needed > buffer.size() ? needed : buffer.size() * 2, 0);
  }
  // The strings of this structure lie in `buffer` too, so they are converted to strings of their
  // own before the function returns.
  const auto* stored = reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(buffer.data());
  config.name = Narrow(name);
  config.displayName = Narrow(Text(stored->lpDisplayName));
  config.imagePath = Narrow(Text(stored->lpBinaryPathName));
  config.startType = stored->dwStartType;
  config.driver = (stored->dwServiceType & (SERVICE_KERNEL_DRIVER | SERVICE_FILE_SYSTEM_DRIVER)) != 0;
  return true;
}

// The first service whose key name, in ANSI, is `ansi`.
bool RealServiceName(std::string_view ansi, size_t firstBufferBytes, std::wstring& real) {
  const UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
  bool found = false;
  if (!manager || !EnumerateServices(manager.Get(), firstBufferBytes, [&](const ENUM_SERVICE_STATUS_PROCESSW& entry) {
        // The callback cannot stop the enumeration, so `found` keeps a later match from replacing
        // the first one.
        if (!found && HasAnsiForm(Text(entry.lpServiceName), ansi)) {
          real.assign(Text(entry.lpServiceName));
          found = true;
        }
      }))
    return false;
  return found;
}

}  // namespace

bool Win32Services::Services(std::vector<ServiceConfig>& services) {
  const UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
  if (!manager) return false;
  // The names first: the configurations are read once the listing is over.
  std::vector<std::wstring> names;
  if (!EnumerateServices(manager.Get(), firstBufferBytes_, [&names](const ENUM_SERVICE_STATUS_PROCESSW& entry) {
        names.emplace_back(Text(entry.lpServiceName));
      }))
    return false;
  std::vector<ServiceConfig> found;
  found.reserve(names.size());
  for (const std::wstring& name : names) {
    ServiceConfig config;
    // A service that cannot be opened or read, for instance one deleted since the listing, is left
    // out and does not fail the call.
    if (ReadConfig(manager.Get(), name, config)) found.push_back(std::move(config));
  }
  services = std::move(found);
  return true;
}

bool Win32Services::SetStartType(std::string_view name, uint32_t startType) {
  const UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  UniqueService service(OpenServiceW(manager.Get(), Widen(name).c_str(), SERVICE_CHANGE_CONFIG));
  std::wstring real;
  if (!service && name.find('?') != std::string_view::npos && RealServiceName(name, firstBufferBytes_, real))
    service.Reset(OpenServiceW(manager.Get(), real.c_str(), SERVICE_CHANGE_CONFIG));
  if (!service) return false;
  // SERVICE_NO_CHANGE and the null pointers leave the type, error control, path, account and the
  // other settings as stored.
  return ChangeServiceConfigW(service.Get(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr) != FALSE;
}

}  // namespace kv::win
