/*
 * Opens registry keys in the 64-bit view and reads, writes, moves and deletes their values. The
 * open functions share OpenKeyHandle, which resolves the path and yields an owned handle; that
 * handle moves into one of two key objects, which holds it from then on. Win32RegistryKey deals in
 * ANSI names and rendered text. Win32ExactKey also looks values up by ANSI name, but returns the
 * real name in UTF-8, and its writes and deletion take that form. Value data is fetched in
 * size-then-read loops, because another process may change a key between two calls.
 */
#include "win32/registry.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "core/text.h"
#include "win32/handles.h"
#include "win32/real_names.h"
#include "win32/strconv.h"

namespace kv::win {

// The record files keep the 32-bit handle value; HKEY constants are that value
// sign-extended, also in a 64-bit program.
HKEY RootHandle(RootKey root) {
  // The step through the signed LONG makes the widening copy the sign bit: 0x80000002 becomes
  // 0xFFFFFFFF80000002 in a 64-bit program. Widening the unsigned value directly would fill with
  // zeros and give no valid root handle.
  return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(static_cast<uint32_t>(root))));
}

namespace {

// UTF-16 units of a string value, up to the first NUL; an odd trailing byte is ignored.
std::wstring WideUpToNul(const unsigned char* data, size_t size) {
  std::wstring text(size / sizeof(wchar_t), L'\0');
  // The bytes are copied rather than read through a wchar_t pointer, as a byte buffer promises no
  // alignment. The test skips the copy when there is no whole unit, where data may be null.
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

// Bytes 0x0a 0xff give "0a ff"; no bytes give an empty text.
std::string HexBytes(const unsigned char* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 3);
  for (size_t i = 0; i < size; ++i) {
    if (i != 0) text.push_back(' ');
    text.push_back(kDigits[data[i] >> 4]);
    text.push_back(kDigits[data[i] & 0x0f]);
  }
  return text;
}

uint64_t LittleEndian(const unsigned char* data, size_t size) {
  uint64_t number = 0;
  // Runs from the last byte to the first, shifting as it goes: 2c 01 00 00 gives 0, 0, 1 and then
  // 1 * 256 + 44 = 300. With more than 8 bytes the upper ones would be shifted out.
  for (size_t i = size; i-- > 0;) number = (number << 8) | data[i];
  return number;
}

// Walks indexes until ERROR_NO_MORE_ITEMS. maxName (without NUL) comes from
// RegQueryInfoKey; a name added meanwhile may be longer, so the buffer grows.
template <typename EnumFn>
bool Enumerate(DWORD maxName, std::vector<std::wstring>& names, EnumFn enumAt) {
  // Names gather here first, so the caller's list stays as it was on failure.
  std::vector<std::wstring> found;
  std::vector<wchar_t> buffer(maxName + 1);
  for (DWORD index = 0;;) {
    // The call overwrites length with the name's length, so it must be set back to the full buffer
    // size each round.
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG status = enumAt(index, buffer.data(), &length);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) {
      if (buffer.size() >= 32768) return false;  // names are at most 16383 characters
      // The index does not move, so the same name is asked for again with more room.
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != ERROR_SUCCESS) return false;
    found.emplace_back(buffer.data(), length);
    ++index;
  }
  names = std::move(found);
  return true;
}

bool WideValueNames(HKEY key, std::vector<std::wstring>& names) {
  DWORD maxName = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  return Enumerate(maxName, names, [key](DWORD index, wchar_t* buffer, DWORD* length) {
    return RegEnumValueW(key, index, buffer, length, nullptr, nullptr, nullptr, nullptr);
  });
}

// Works as WideValueNames does, but takes the longest subkey name from RegQueryInfoKeyW instead of
// the longest value name; the two are separate outputs of that call.
bool WideSubkeyNames(HKEY key, std::vector<std::wstring>& names) {
  DWORD maxName = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &maxName, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  return Enumerate(maxName, names, [key](DWORD index, wchar_t* buffer, DWORD* length) {
    return RegEnumKeyExW(key, index, buffer, length, nullptr, nullptr, nullptr, nullptr);
  });
}

// The type and bytes of a value. The value may grow between the calls; ask
// again with the size reported.
bool QueryRaw(HKEY key, const std::wstring& wideName, DWORD& type, std::vector<unsigned char>& bytes) {
  DWORD size = 0;
  // Without a buffer the call only reports the type and size, which gives the first guess for the
  // loop below.
  LONG status = RegQueryValueExW(key, wideName.c_str(), nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return false;
  std::vector<unsigned char> data;
  for (int attempt = 0; attempt < 8; ++attempt) {
    data.resize(size);
    DWORD got = size;
    status = RegQueryValueExW(key, wideName.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &got);
    if (status == ERROR_SUCCESS) {
      // For an empty value the buffer is null and the call succeeds with a size only. The cap
      // keeps the result to bytes that were really provided for, so no zeros are added as if they
      // had been read.
      data.resize(got <= data.size() ? got : data.size());
      bytes = std::move(data);
      return true;
    }
    if (status != ERROR_MORE_DATA) return false;
    // If the reported size is no larger than the one just tried, a guess makes sure the next
    // attempt is larger: 100 becomes 216.
    size = got > size ? got : size * 2 + 16;
  }
  return false;
}

// The first value whose name, in ANSI, begins with a name cut to 255
// characters ('?' standing for any character the code page lacks).
bool FindByCutName(HKEY key, std::string_view cut, std::wstring& realName) {
  std::vector<std::wstring> names;
  if (!WideValueNames(key, names)) return false;
  for (const std::wstring& candidate : names) {
    if (StartsWithNoCaseAscii(Narrow(candidate), cut)) {
      realName = candidate;
      return true;
    }
  }
  return false;
}

// The value a name reaches: by its real name, or a name cut to 255 characters by the first it begins.
bool QueryReached(HKEY key, std::string_view name, std::wstring& realName, DWORD& type,
                  std::vector<unsigned char>& data) {
  // realName may be changed even when the whole lookup fails, so callers pass a local and use it
  // only after true. On success it names the value that type and data came from.
  realName = RealValueName(key, name);
  return QueryRaw(key, realName, type, data) ||
         (name.size() == 255 && FindByCutName(key, name, realName) && QueryRaw(key, realName, type, data));
}

// A key's values and subkeys by their ANSI names.
class Win32RegistryKey final : public IRegistryKey {
 public:
  explicit Win32RegistryKey(UniqueRegKey key) : key_(std::move(key)) {}

  bool Values(std::vector<NamedRegValue>& values) override {
    DWORD maxName = 0;
    DWORD maxData = 0;
    if (RegQueryInfoKeyW(key_.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                         &maxData, nullptr, nullptr) != ERROR_SUCCESS)
      return false;
    std::vector<NamedRegValue> found;
    std::vector<wchar_t> name(maxName + 1);
    // The extra bytes keep the buffer from being empty when no value holds data; a null buffer
    // would make the call report sizes without copying.
    std::vector<unsigned char> data(maxData + 2);
    for (DWORD index = 0, retries = 0;;) {
      DWORD nameLength = static_cast<DWORD>(name.size());
      DWORD dataSize = static_cast<DWORD>(data.size());
      DWORD type = REG_NONE;
      const LONG status = RegEnumValueW(key_.Get(), index, name.data(), &nameLength, nullptr, &type, data.data(),
                                        &dataSize);
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status == ERROR_MORE_DATA) {
        // A value grew or was added meanwhile: the reported data size, or more of both.
        if (++retries > 16) return false;
        // The status does not tell which buffer was too small, so both grow. The data buffer takes
        // the reported size if that is larger, else it goes from 10 to 36, for example.
        if (name.size() < 32768) name.resize(name.size() * 2);
        data.resize(dataSize > data.size() ? dataSize : data.size() * 2 + 16);
        continue;
      }
      if (status != ERROR_SUCCESS) return false;
      // Narrowing can lose characters, so two values whose names differ only in characters the
      // code page lacks appear here under the same name.
      found.emplace_back(Narrow(std::wstring_view(name.data(), nameLength)),
                         RenderRegValue(type, data.data(), dataSize <= data.size() ? dataSize : data.size()));
      ++index;
      // The limit of 16 retries counts for one value, not for the whole key.
      retries = 0;
    }
    values = std::move(found);
    return true;
  }

  bool OpenSubkeys(std::vector<NamedRegKey>& subkeys) override {
    std::vector<std::wstring> names;
    if (!WideSubkeyNames(key_.Get(), names)) return false;
    std::vector<NamedRegKey> opened;
    for (const std::wstring& name : names) {
      UniqueRegKey sub;
      // A subkey that cannot be opened, for lack of rights or because it was deleted since the
      // listing, is left out and the call still succeeds. The others are opened for reading only,
      // whatever access this key has.
      if (RegOpenKeyExW(key_.Get(), name.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, sub.Put()) != ERROR_SUCCESS) {
        sub.Release();  // the API may leave garbage in the output on failure
        continue;
      }
      opened.emplace_back(Narrow(name), std::make_unique<Win32RegistryKey>(std::move(sub)));
    }
    subkeys = std::move(opened);
    return true;
  }

  bool ReadValue(std::string_view name, RegValue& value) override {
    DWORD type = REG_NONE;
    std::vector<unsigned char> data;
    // Only RealValueName is applied here; the search for names cut to 255 characters belongs to
    // QueryReached and the exact key.
    if (!QueryRaw(key_.Get(), RealValueName(key_.Get(), name), type, data)) return false;
    value = RenderRegValue(type, data.data(), data.size());
    return true;
  }

  // Asks for neither type nor data, so a value with empty data counts as present.
  bool HasValue(std::string_view name) override {
    return RegQueryValueExW(key_.Get(), RealValueName(key_.Get(), name).c_str(), nullptr, nullptr, nullptr,
                            nullptr) == ERROR_SUCCESS;
  }

  bool WriteString(std::string_view name, std::string_view text) override {
    const std::wstring wide = Widen(text);
    // The size is in bytes and includes the closing NUL: "ab" takes 6.
    const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key_.Get(), RealValueName(key_.Get(), name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                          bytes) == ERROR_SUCCESS;
  }

  bool WriteDword(std::string_view name, uint32_t number) override {
    const DWORD data = number;
    return RegSetValueExW(key_.Get(), RealValueName(key_.Get(), name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof data) == ERROR_SUCCESS;
  }

  bool WriteBinary(std::string_view name, std::string_view bytes) override {
    // The bytes are stored as given, with no NUL added; empty input stores a value of length zero.
    return RegSetValueExW(key_.Get(), RealValueName(key_.Get(), name).c_str(), 0, REG_BINARY,
                          reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())) ==
           ERROR_SUCCESS;
  }

  bool DeleteValue(std::string_view name) override {
    return RegDeleteValueW(key_.Get(), RealValueName(key_.Get(), name).c_str()) == ERROR_SUCCESS;
  }

  // The registry has no call to rename a value, so this copies and then deletes. Names are used as
  // spelled, without RealValueName, so a '?' stands for itself.
  bool MoveValue(std::string_view from, std::string_view to) override {
    const std::wstring fromW = Widen(from);
    const std::wstring toW = Widen(to);
    // Only a definite "not found" lets the move go on; any other failure could hide an existing
    // target that would be overwritten. Value names ignore case, so a change of case alone finds
    // the source itself and is refused.
    if (RegQueryValueExW(key_.Get(), toW.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND)
      return false;
    DWORD type = REG_NONE;
    std::vector<unsigned char> data;
    if (!QueryRaw(key_.Get(), fromW, type, data)) return false;
    // Type and bytes go over unrendered, so data of any type survives. The source is deleted only
    // after this write succeeds.
    if (RegSetValueExW(key_.Get(), toW.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                       static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
      return false;
    if (RegDeleteValueW(key_.Get(), fromW.c_str()) == ERROR_SUCCESS) return true;
    RegDeleteValueW(key_.Get(), toW.c_str());  // keep one value, not two
    return false;
  }

 private:
  UniqueRegKey key_;
};

// A key's values by their exact names and data.
class Win32ExactKey final : public IExactKey {
 public:
  explicit Win32ExactKey(UniqueRegKey key) : key_(std::move(key)) {}

  bool Read(std::string_view name, std::string& realNameUtf8, std::string& dataUtf8) override {
    std::wstring realName;
    DWORD type = REG_NONE;
    std::vector<unsigned char> data;
    if (!QueryReached(key_.Get(), name, realName, type, data)) return false;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // Goes from UTF-16 straight to UTF-8, which keeps characters that the ANSI text of
      // RenderRegValue would lose.
      dataUtf8 = NarrowUtf8(WideUpToNul(data.data(), data.size()));
    } else {
      dataUtf8 = AnsiToUtf8(RenderRegValue(type, data.data(), data.size()).text);
    }
    realNameUtf8 = NarrowUtf8(realName);
    return true;
  }

  // Name, type and bytes come back in the form WriteRaw takes, so a value can be restored byte for
  // byte. The rendered text could not serve for that, as it drops what follows a string's first
  // NUL.
  bool ReadRaw(std::string_view name, RawRegValue& value) override {
    std::wstring realName;
    DWORD type = REG_NONE;
    std::vector<unsigned char> data;
    if (!QueryReached(key_.Get(), name, realName, type, data)) return false;
    RawRegValue raw;
    raw.nameUtf8 = NarrowUtf8(realName);
    raw.type = type;
    raw.bytes.assign(reinterpret_cast<const char*>(data.data()), data.size());
    raw.rendered = RenderRegValue(type, data.data(), data.size());
    value = std::move(raw);
    return true;
  }

  bool WriteString(std::string_view nameUtf8, std::string_view dataUtf8) override {
    const std::wstring wide = WidenUtf8(dataUtf8);
    const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    // The name is used exactly, with no lookup for '?'. To overwrite the value that Read found,
    // pass the real name it returned rather than the ANSI name.
    return RegSetValueExW(key_.Get(), WidenUtf8(nameUtf8).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(wide.c_str()), bytes) == ERROR_SUCCESS;
  }

  bool WriteRaw(std::string_view nameUtf8, uint32_t type, std::string_view bytes) override {
    // Nothing is added to the bytes, so for a string type they must already hold the UTF-16 text
    // with its closing NUL.
    return RegSetValueExW(key_.Get(), WidenUtf8(nameUtf8).c_str(), 0, type,
                          reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())) ==
           ERROR_SUCCESS;
  }

  bool DeleteValue(std::string_view nameUtf8) override {
    return RegDeleteValueW(key_.Get(), WidenUtf8(nameUtf8).c_str()) == ERROR_SUCCESS;
  }

 private:
  UniqueRegKey key_;
};

}  // namespace

RegValue RenderRegValue(unsigned long type, const unsigned char* data, size_t size) {
  RegValue value;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      value.type = type == REG_SZ ? RegType::String : RegType::ExpandString;
      value.text = Narrow(WideUpToNul(data, size));
      return value;
    case REG_MULTI_SZ: {
      value.type = RegType::MultiString;
      // "a\0b\0\0": the list ends at the first empty string or at the end of the data.
      std::wstring all(size / sizeof(wchar_t), L'\0');
      if (!all.empty()) std::memcpy(all.data(), data, all.size() * sizeof(wchar_t));
      std::wstring joined;
      // For "a\0b\0\0" start runs 0, 2, 4: "a" and "b" are joined to "a b", and at 4 the NUL found
      // is at start itself, which is the empty string that ends the list.
      for (size_t start = 0; start < all.size();) {
        size_t end = all.find(L'\0', start);
        if (end == std::wstring::npos) end = all.size();
        if (end == start) break;
        if (!joined.empty()) joined.push_back(L' ');
        joined.append(all, start, end - start);
        start = end + 1;
      }
      value.text = Narrow(joined);
      return value;
    }
    case REG_DWORD:
    case REG_QWORD: {
      value.type = type == REG_DWORD ? RegType::DWord : RegType::QWord;
      const size_t width = type == REG_DWORD ? 4 : 8;
      // A number stored with too few bytes cannot be read as one; show what is there.
      value.text = size >= width ? std::to_string(LittleEndian(data, width)) : HexBytes(data, size);
      return value;
    }
    case REG_BINARY:
      value.type = RegType::Binary;
      break;
    case REG_NONE:
      value.type = RegType::None;
      break;
    // Takes in the remaining system types, such as big-endian numbers and links, and any number a
    // program made up; their bytes are shown as hex.
    default:
      value.type = RegType::Other;
      break;
  }
  value.text = HexBytes(data, size);
  return value;
}

namespace {

// Returns an empty handle on failure, which the callers turn into a null pointer; the status code
// is not passed on.
UniqueRegKey OpenKeyHandle(HKEY base, std::string_view path, RegAccess access) {
  const std::wstring subkey = RealKeyPath(base, path);
  UniqueRegKey key;
  LONG status;
  switch (access) {
    case RegAccess::ReadOnly:
      status = RegOpenKeyExW(base, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.Put());
      break;
    case RegAccess::ReadWrite:
      status = RegOpenKeyExW(base, subkey.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, key.Put());
      break;
    // Opens the key if it exists, else creates it along with any missing keys on the way. The
    // other two modes fail on a missing key.
    case RegAccess::Create:
    default:
      status = RegCreateKeyExW(base, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, key.Put(), nullptr);
      break;
  }
  if (status != ERROR_SUCCESS) {
    key.Release();  // the API may leave garbage in the output on failure
  }
  return key;
}

}  // namespace

std::unique_ptr<IRegistryKey> Win32Registry::Open(RootKey root, std::string_view path, RegAccess access) {
  return OpenBelow(RootHandle(root), path, access);
}

// The returned object owns only the opened key; base stays the caller's to close.
std::unique_ptr<IRegistryKey> OpenBelow(HKEY base, std::string_view path, RegAccess access) {
  UniqueRegKey key = OpenKeyHandle(base, path, access);
  if (!key) return nullptr;
  return std::make_unique<Win32RegistryKey>(std::move(key));
}

// Both "" and "\" come out of RealKeyPath empty and are refused. The system call does not delete a
// key that still has subkeys, so a tree has to be removed from the bottom up.
bool Win32Registry::DeleteKey(RootKey root, std::string_view path) {
  const std::wstring subkey = RealKeyPath(RootHandle(root), path);
  // The empty path would be the root itself.
  return !subkey.empty() && RegDeleteKeyExW(RootHandle(root), subkey.c_str(), KEY_WOW64_64KEY, 0) == ERROR_SUCCESS;
}

std::unique_ptr<IExactKey> OpenExactKey(RootKey root, std::string_view path, RegAccess access) {
  // Uses the same path resolution and access modes as OpenBelow, so both kinds of object reach the
  // same key and differ only in how they treat its values.
  UniqueRegKey key = OpenKeyHandle(RootHandle(root), path, access);
  if (!key) return nullptr;
  return std::make_unique<Win32ExactKey>(std::move(key));
}

}  // namespace kv::win
