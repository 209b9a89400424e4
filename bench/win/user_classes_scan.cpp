// The scan's time under Wine with many COM classes of the user: plants N
// classes under HKCU\Software\Classes\CLSID (each with a server and a ProgID,
// a tenth of them also the machine's), times whole scans, removes the keys.
// Usage: kv_user_classes_scan [N] [scans]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/scanner.h"
#include "win32/platform.h"

namespace {

// Plants keys in the registry, times whole scans over them, then times a bare two-level listing of
// the same classes as a lower bound to hold the median against. Every key name is computed from
// its index, so planting and removal meet on the same keys without a stored list, as long as both
// loops run over the same count. The keys have to stay in place until the listing is done.
std::wstring Clsid(int n) {
  wchar_t text[40];
  swprintf(text, 40, L"{4B56BE00-0000-4000-8000-%012X}", n);
  return text;
}

void SetDefault(HKEY root, const std::wstring& path, const std::wstring& text) {
  HKEY key = nullptr;
  // A key that cannot be created is left out without a message, so an account that may not write
  // to the machine's hive still gets its timings.
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  // The size is in bytes and counts the closing null: "User class" has 10 characters, so (10 + 1)
  // * 2 = 22 bytes.
  RegSetValueExW(key, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int count = argc > 1 ? _wtoi(argv[1]) : 2000;
  const int scans = argc > 2 ? _wtoi(argv[2]) : 5;
  const std::wstring classes = L"Software\\Classes\\CLSID\\";
  for (int i = 0; i < count; ++i) {
    const std::wstring key = classes + Clsid(i);
    SetDefault(HKEY_CURRENT_USER, key, L"User class");
    SetDefault(HKEY_CURRENT_USER, key + L"\\InprocServer32", L"C:\\users\\Public\\vendor.dll");
    SetDefault(HKEY_CURRENT_USER, key + L"\\ProgID", L"Vendor.Class." + std::to_wstring(i));
    if (i % 10 == 0) SetDefault(HKEY_LOCAL_MACHINE, key + L"\\InprocServer32", L"C:\\windows\\system32\\ole32.dll");
  }
  kv::win::Win32Platform machine;
  std::vector<double> times;
  size_t entries = 0;
  for (int i = 0; i < scans; ++i) {
    // Each scan starts with empty paths and an empty table, made before the clock starts.
    kv::AutostartPaths paths;
    kv::AutostartTable table;
    const auto start = std::chrono::steady_clock::now();
    kv::ScanAutostart(machine.Get(), paths, table, nullptr);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    entries = table.size();
  }
  // The floor: listing the user's classes and the subkeys of each, nothing more.
  const auto start = std::chrono::steady_clock::now();
  auto root = machine.Get().registry.Open(kv::RootKey::CurrentUser, "Software\\Classes\\CLSID", kv::RegAccess::ReadOnly);
  std::vector<kv::NamedRegKey> keys;
  size_t parts = 0;
  if (root && root->OpenSubkeys(keys)) {
    for (auto& [name, key] : keys) {
      std::vector<kv::NamedRegKey> subkeys;
      if (key->OpenSubkeys(subkeys)) parts += subkeys.size();
    }
  }
  const double listing = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("listing %zu classes and their %zu subkeys: %.1f ms\n", keys.size(), parts, listing);
  for (int i = 0; i < count; ++i) {
    // RegDeleteKeyW refuses a key that still has subkeys, so the tree below goes first.
    RegDeleteTreeW(HKEY_CURRENT_USER, (classes + Clsid(i)).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, (classes + Clsid(i)).c_str());
    if (i % 10 == 0) {
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, (classes + Clsid(i)).c_str());
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, (classes + Clsid(i)).c_str());
    }
  }
  // Sorted, the ends are the minimum and maximum, and 5 scans give index 2 as the median.
  std::sort(times.begin(), times.end());
  std::printf("%d user classes, %zu entries: scan median %.1f ms (min %.1f, max %.1f, %d scans)\n", count, entries,
              times[times.size() / 2], times.front(), times.back(), scans);
  return 0;
}
