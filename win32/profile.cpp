/*
 * Reads, writes and deletes single entries of ini files through the system's profile API, with the
 * value in the ANSI code page or in UTF-8. Both readers ask KeyExists first and fetch the text
 * only if the key is listed, so a missing key gives false while an empty value gives true and an
 * empty text. Each call resolves the path anew through RealFilePath and keeps no state of its own.
 * Section and key names go through Widen even in the UTF-8 functions; only the value's encoding
 * differs there.
 */
#include "win32/profile.h"

#include <windows.h>

#include <vector>

#include "win32/real_names.h"
#include "win32/strconv.h"

namespace kv::win {
namespace {

// GetPrivateProfileString into a buffer that grows until the text fits. It
// reports truncation as size - 1 (one text) or size - 2 (a NUL-separated list).
std::wstring ProfileText(const wchar_t* section, const wchar_t* key, const std::wstring& file) {
  std::vector<wchar_t> buffer(512);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD got = GetPrivateProfileStringW(section, key, L"", buffer.data(), size, file.c_str());
    // With 512 characters, 510 and 511 are the truncation results, so at most 509 is accepted and
    // a text of exactly 510 costs one more round. Doubling stops at 16777216 characters, and what
    // was read by then is returned.
    if (got + 2 < size || buffer.size() >= (1u << 24)) return std::wstring(buffer.data(), got);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

bool Win32Profiles::KeyExists(std::string_view file, std::string_view section, std::string_view key) {
  // Listing the section's keys is the only way to tell an empty value from a missing key.
  const std::wstring sectionW = Widen(section);
  // A null key asks for the names of all keys in the section, separated by NULs that the returned
  // string keeps inside it.
  const std::wstring keys = ProfileText(sectionW.c_str(), nullptr, RealFilePath(file));
  const std::wstring wanted = Widen(key);
  // For "Ab\0Cd" the names are cut at 0 to 2 and 3 to 5; start then becomes 6, past the end, and
  // the loop stops.
  for (size_t start = 0; start < keys.size();) {
    size_t end = keys.find(L'\0', start);
    if (end == std::wstring::npos) end = keys.size();
    const std::wstring name = keys.substr(start, end - start);
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), -1, wanted.c_str(), -1) == CSTR_EQUAL)
      return true;
    start = end + 1;
  }
  return false;
}

bool Win32Profiles::ReadString(std::string_view file, std::string_view section, std::string_view key,
                               std::string& value) {
  if (!KeyExists(file, section, key)) return false;
  const std::wstring sectionW = Widen(section);
  const std::wstring keyW = Widen(key);
  value = Narrow(ProfileText(sectionW.c_str(), keyW.c_str(), RealFilePath(file)));
  return true;
}

bool Win32Profiles::WriteString(std::string_view file, std::string_view section, std::string_view key,
                                std::string_view value) {
  return WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(),
                                    RealFilePath(file).c_str()) != FALSE;
}

bool Win32Profiles::DeleteKey(std::string_view file, std::string_view section, std::string_view key) {
  // A null value removes the key; an empty string would leave it in place with an empty value.
  return WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), nullptr,
                                    RealFilePath(file).c_str()) != FALSE;
}

bool ReadProfileStringUtf8(std::string_view file, std::string_view section, std::string_view key,
                           std::string& valueUtf8) {
  if (!Win32Profiles().KeyExists(file, section, key)) return false;
  const std::wstring sectionW = Widen(section);
  const std::wstring keyW = Widen(key);
  valueUtf8 = NarrowUtf8(ProfileText(sectionW.c_str(), keyW.c_str(), RealFilePath(file)));
  return true;
}

bool WriteProfileStringUtf8(std::string_view file, std::string_view section, std::string_view key,
                            std::string_view valueUtf8) {
  return WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), WidenUtf8(valueUtf8).c_str(),
                                    RealFilePath(file).c_str()) != FALSE;
}

bool Win32Profiles::Flush(std::string_view file) {
  // The flush call reports FALSE whether or not it flushed, so its result says nothing.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, RealFilePath(file).c_str());
  return true;
}

}  // namespace kv::win
