/*
 * Checks the registry wrapper against the real Windows registry. Where exact bytes matter, they
 * are planted through a TestKey's handle with SetRaw and read through Win32Registry, or written
 * through the wrapper and read back with the plain API. With the API on one side, a mistake shared
 * by the wrapper's reading and writing can't cancel itself out. The other tests look at access
 * modes, root handles, the 64-bit view and RenderRegValue on its own.
 */
#include "win32/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::TestKey;

// The view's length decides the bytes, and no terminator is added. Bytes(L"abc") measures the
// literal up to its nul and gives 6 bytes, while a view of L"ab\0cd\0" with length 6 gives 12,
// inner and final nul included.
std::string Bytes(std::wstring_view wide) {
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

void SetRaw(HKEY key, const wchar_t* name, DWORD type, const std::string& data) {
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
}

TEST(Win32Registry, RendersEveryTypeAsTextIncludingOddSizes) {
  struct Case {
    const wchar_t* name;
    DWORD type;
    std::string data;
    RegType expectedType;
    std::string expectedText;
  };
  const std::string binary5000(5000, '\x5a');
  // The expected text has two digits per byte and a space between bytes, 5000 * 2 + 4999 = 14999
  // characters. The loop begins at 1 because the first pair has no space before it.
  std::string hex5000 = "5a";
  for (int i = 1; i < 5000; ++i) hex5000 += " 5a";
  // Text ends at the first nul or at the end of the data, and half a character is dropped: 7 bytes
  // give "abc", 1 byte gives "". Parts of a multi-string are joined by one space, with none at the
  // end. A number is decimal only at its full size: 2a 00 00 80 is 0x8000002a = 2147483690, but a
  // 2-byte dword falls back to hex. The non-ASCII case expects the single byte e9, so it relies on
  // a code page such as 1252.
  const Case cases[] = {
      {L"sz", REG_SZ, Bytes(std::wstring_view(L"C:\\x.exe -a\0", 12)), RegType::String, "C:\\x.exe -a"},
      {L"sz unterminated", REG_SZ, Bytes(L"abc"), RegType::String, "abc"},
      {L"sz odd size", REG_SZ, Bytes(L"abc") + "d", RegType::String, "abc"},
      {L"sz one byte", REG_SZ, "a", RegType::String, ""},
      {L"sz inner nul", REG_SZ, Bytes(std::wstring_view(L"ab\0cd\0", 6)), RegType::String, "ab"},
      {L"sz non-ascii", REG_SZ, Bytes(std::wstring_view(L"caf\u00e9\0", 5)), RegType::String, "caf\xe9"},
      {L"sz empty", REG_SZ, "", RegType::String, ""},
      {L"expand", REG_EXPAND_SZ, Bytes(std::wstring_view(L"%windir%\\a.exe\0", 15)), RegType::ExpandString,
       "%windir%\\a.exe"},
      {L"multi", REG_MULTI_SZ, Bytes(std::wstring_view(L"one\0two three\0\0", 16)), RegType::MultiString,
       "one two three"},
      {L"multi unterminated", REG_MULTI_SZ, Bytes(std::wstring_view(L"one\0two", 7)), RegType::MultiString,
       "one two"},
      {L"multi empty", REG_MULTI_SZ, Bytes(std::wstring_view(L"\0", 1)), RegType::MultiString, ""},
      {L"dword", REG_DWORD, std::string("\x2a\x00\x00\x80", 4), RegType::DWord, "2147483690"},
      {L"dword short", REG_DWORD, std::string("\x0a\x00", 2), RegType::DWord, "0a 00"},
      {L"dword empty", REG_DWORD, "", RegType::DWord, ""},
      {L"qword", REG_QWORD, std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8), RegType::QWord,
       "18446744073709551615"},
      {L"qword short", REG_QWORD, std::string("\x01\x02\x03\x04", 4), RegType::QWord, "01 02 03 04"},
      {L"binary", REG_BINARY, std::string("\x00\x0a\xff", 3), RegType::Binary, "00 0a ff"},
      {L"binary large", REG_BINARY, binary5000, RegType::Binary, hex5000},
      {L"none", REG_NONE, std::string("\x01", 1), RegType::None, "01"},
      {L"big endian", REG_DWORD_BIG_ENDIAN, std::string("\x00\x00\x00\x01", 4), RegType::Other, "00 00 00 01"},
  };
  // All cases share one key, so their names must differ by more than case, or a later one would
  // overwrite an earlier one and the listing's count would be short.
  TestKey fixture;
  for (const Case& c : cases) SetRaw(fixture.Get(), c.name, c.type, c.data);

  Win32Registry registry;
  auto key = registry.Open(RootKey::CurrentUser, fixture.Path(), RegAccess::ReadOnly);
  ASSERT_TRUE(key);
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    RegValue value;
    ASSERT_TRUE(key->ReadValue(Narrow(c.name), value));
    EXPECT_EQ(value.type, c.expectedType);
    EXPECT_EQ(value.text, c.expectedText);
  }
  // The listing with data renders each value the same way, the large one included.
  std::vector<NamedRegValue> listed;
  ASSERT_TRUE(key->Values(listed));
  ASSERT_EQ(listed.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    const auto it = std::find_if(listed.begin(), listed.end(),
                                 [&](const NamedRegValue& v) { return v.first == Narrow(c.name); });
    ASSERT_NE(it, listed.end());
    EXPECT_EQ(it->second.type, c.expectedType);
    EXPECT_EQ(it->second.text, c.expectedText);
  }
}

TEST(Win32Registry, ReadValueOfMissingValueFailsAndLeavesOutputUntouched) {
  TestKey fixture;
  Win32Registry registry;
  auto key = registry.Open(RootKey::CurrentUser, fixture.Path(), RegAccess::ReadOnly);
  ASSERT_TRUE(key);
  // Filled beforehand, so that a failed read which clears or overwrites its output would show.
  RegValue value{RegType::Binary, "kept"};
  EXPECT_FALSE(key->ReadValue("missing", value));
  EXPECT_FALSE(key->ReadValue("", value));  // no default value set
  EXPECT_EQ(value.type, RegType::Binary);
  EXPECT_EQ(value.text, "kept");
  EXPECT_FALSE(key->HasValue("missing"));
}

TEST(Win32Registry, EnumeratesValueAndSubkeyNamesIncludingDefaultAndLongNames) {
  TestKey fixture;
  // 255 characters is the longest name a key may have, so a buffer without room for the terminator
  // as well would lose or cut it.
  const std::wstring longName(255, L'n');
  const std::vector<std::wstring> valueNames = {L"", L"Beta", L"alpha", L"with space", longName};
  for (const std::wstring& name : valueNames) SetRaw(fixture.Get(), name.c_str(), REG_SZ, Bytes(L"x"));
  const std::vector<std::wstring> subkeyNames = {L"Sub1", L"sub2", longName};
  for (const std::wstring& name : subkeyNames) {
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExW(fixture.Get(), name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
  }

  Win32Registry registry;
  // A path with a leading backslash must open the same key as one without, the form used by the
  // tests above.
  auto key = registry.Open(RootKey::CurrentUser, "\\" + fixture.Path(), RegAccess::ReadOnly);
  ASSERT_TRUE(key);
  // The order is the system's; the test checks the set and that each name is whole.
  auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  auto narrowAll = [](const std::vector<std::wstring>& names) {
    std::vector<std::string> out;
    for (const std::wstring& name : names) out.push_back(Narrow(name));
    return out;
  };
  std::vector<std::string> names;
  ASSERT_TRUE(wintest::ValueNames(*key, names));
  EXPECT_EQ(sorted(names), sorted(narrowAll(valueNames)));

  std::vector<NamedRegKey> opened;
  ASSERT_TRUE(key->OpenSubkeys(opened));
  names.clear();
  for (const NamedRegKey& subkey : opened) {
    names.push_back(subkey.first);
    // A subkey opened by the listing keeps to read-only access like its parent, so the write must
    // be refused.
    EXPECT_FALSE(subkey.second->WriteString("w", "x")) << "opened read-only";
  }
  EXPECT_EQ(sorted(names), sorted(narrowAll(subkeyNames)));

  auto sub = registry.Open(RootKey::CurrentUser, fixture.Path() + "\\Sub1", RegAccess::ReadOnly);
  ASSERT_TRUE(sub);
  // One stale element goes in, so an empty result proves that the call clears its output and still
  // reports success for a key with nothing in it.
  std::vector<NamedRegValue> noValues(1);
  ASSERT_TRUE(sub->Values(noValues));
  EXPECT_TRUE(noValues.empty());
  std::vector<NamedRegKey> noSubkeys(1);
  ASSERT_TRUE(sub->OpenSubkeys(noSubkeys));
  EXPECT_TRUE(noSubkeys.empty());
}

TEST(Win32Registry, OpenModesCreateWriteAndDelete) {
  TestKey fixture;
  Win32Registry registry;
  // Both a and b are missing, so Create has to make the level in between as well.
  const std::string nested = "\\" + fixture.Path() + "\\a\\b";

  EXPECT_EQ(registry.Open(RootKey::CurrentUser, nested, RegAccess::ReadOnly), nullptr);
  EXPECT_EQ(registry.Open(RootKey::CurrentUser, nested, RegAccess::ReadWrite), nullptr);  // does not create
  // Asked again because the read-write attempt before it might have left the key behind.
  EXPECT_EQ(registry.Open(RootKey::CurrentUser, nested, RegAccess::ReadOnly), nullptr);

  auto created = registry.Open(RootKey::CurrentUser, nested, RegAccess::Create);
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->WriteString("cmd", "C:\\prog\\x.exe /s"));
  EXPECT_TRUE(created->WriteString("", "default"));
  // Above 2147483647, so rendering it as a signed number would give -294967296.
  EXPECT_TRUE(created->WriteDword("number", 4000000000u));

  auto readOnly = registry.Open(RootKey::CurrentUser, nested, RegAccess::ReadOnly);
  ASSERT_TRUE(readOnly);
  RegValue value;
  ASSERT_TRUE(readOnly->ReadValue("cmd", value));
  EXPECT_EQ(value.type, RegType::String);
  EXPECT_EQ(value.text, "C:\\prog\\x.exe /s");
  ASSERT_TRUE(readOnly->ReadValue("", value));
  EXPECT_EQ(value.text, "default");
  ASSERT_TRUE(readOnly->ReadValue("number", value));
  EXPECT_EQ(value.type, RegType::DWord);
  EXPECT_EQ(value.text, "4000000000");
  EXPECT_FALSE(readOnly->WriteString("cmd", "changed"));
  EXPECT_FALSE(readOnly->DeleteValue("cmd"));

  auto readWrite = registry.Open(RootKey::CurrentUser, nested, RegAccess::ReadWrite);
  ASSERT_TRUE(readWrite);
  EXPECT_TRUE(readWrite->HasValue("cmd"));
  EXPECT_TRUE(readWrite->DeleteValue("cmd"));
  EXPECT_FALSE(readWrite->HasValue("cmd"));
  // Deleting a value that is already gone reports failure, so a caller can tell the two outcomes
  // apart.
  EXPECT_FALSE(readWrite->DeleteValue("cmd"));
  EXPECT_TRUE(readWrite->DeleteValue(""));
  EXPECT_FALSE(readWrite->HasValue(""));
}

// The root constants are 32-bit values with the top bit set. Windows defines the 64-bit HKEY
// constants as their sign-extended form, 0x80000002 becoming 0xFFFFFFFF80000002, so a RootKey has
// to be widened the same way to match.
TEST(Win32Registry, RootsAreSignExtendedHandleValuesAndOthersPassThrough) {
  Win32Registry registry;
  EXPECT_TRUE(registry.Open(RootKey::ClassesRoot, "\\exefile", RegAccess::ReadOnly));
  EXPECT_TRUE(registry.Open(RootKey::LocalMachine, "Software", RegAccess::ReadOnly));
  // HKEY_USERS is not named by the core but must reach the system unchanged.
  EXPECT_TRUE(registry.Open(static_cast<RootKey>(0x80000003u), ".DEFAULT", RegAccess::ReadOnly));
  // A number that is no open handle must lead to a null key, not to some fallback root.
  EXPECT_FALSE(registry.Open(static_cast<RootKey>(0x12345u), "Software", RegAccess::ReadOnly));
}

TEST(Win32Registry, UsesTheNative64BitViewOfTheMachineKeys) {
  // HKLM\Software is split between the views; a 32-bit program would see the
  // other half without KEY_WOW64_64KEY.
  TestKey native(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
  // Lies in the 32-bit half, so the wrapper, which opens the 64-bit one, must not find its path
  // below.
  TestKey redirected(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
  ASSERT_TRUE(native.Get());
  ASSERT_TRUE(redirected.Get());
  Win32Registry registry;
  EXPECT_TRUE(registry.Open(RootKey::LocalMachine, native.Path(), RegAccess::ReadOnly));
  EXPECT_FALSE(registry.Open(RootKey::LocalMachine, redirected.Path(), RegAccess::ReadOnly));

  auto created = registry.Open(RootKey::LocalMachine, native.Path() + "\\made", RegAccess::Create);
  ASSERT_TRUE(created);
  HKEY seen = nullptr;
  const std::wstring made = native.PathW() + L"\\made";
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, made.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &seen), ERROR_SUCCESS);
  if (seen) RegCloseKey(seen);
}

TEST(RenderRegValue, EmptyDataOfEveryTypeIsEmptyText) {
  // 42 is not one of the system's named types and stands for the unknown ones. REG_DWORD and
  // REG_QWORD are listed because a number without data must give no text rather than 0.
  const DWORD types[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD, 42};
  for (const DWORD type : types) {
    SCOPED_TRACE(type);
    // With size 0 the null pointer must not be read.
    EXPECT_EQ(RenderRegValue(type, nullptr, 0).text, "");
  }
}

TEST(Win32Registry, MoveValueKeepsTypeAndBytesAndRefusesAnExistingName) {
  TestKey fixture;
  const std::wstring expand = L"%SystemRoot%\\a.exe";
  SetRaw(fixture.Get(), L"Old", REG_EXPAND_SZ,
         std::string(reinterpret_cast<const char*>(expand.c_str()), (expand.size() + 1) * sizeof(wchar_t)));
  SetRaw(fixture.Get(), L"Taken", REG_DWORD, std::string("\x07\x00\x00\x00", 4));

  Win32Registry registry;
  auto key = registry.Open(RootKey::CurrentUser, fixture.Path(), RegAccess::ReadWrite);
  ASSERT_TRUE(key);
  // Registry names ignore case, so "taken" is the value Taken, and a move onto it would destroy
  // its data.
  EXPECT_FALSE(key->MoveValue("Old", "taken")) << "another value's name";
  EXPECT_FALSE(key->MoveValue("Missing", "New"));
  EXPECT_TRUE(key->HasValue("Old"));
  EXPECT_FALSE(key->HasValue("New"));

  ASSERT_TRUE(key->MoveValue("Old", "New"));
  EXPECT_FALSE(key->HasValue("Old"));
  DWORD type = 0;
  wchar_t data[64] = {};
  // Counted in bytes: 128 are offered, while the 18 characters and their terminator need 38.
  DWORD size = sizeof(data);
  ASSERT_EQ(RegQueryValueExW(fixture.Get(), L"New", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(std::wstring(data), expand) << "expanded or changed on the way";
  RegValue taken;
  ASSERT_TRUE(key->ReadValue("Taken", taken));
  EXPECT_EQ(taken.text, "7");

  auto readOnly = registry.Open(RootKey::CurrentUser, fixture.Path(), RegAccess::ReadOnly);
  ASSERT_TRUE(readOnly);
  EXPECT_FALSE(readOnly->MoveValue("New", "Other"));
  EXPECT_TRUE(readOnly->HasValue("New"));
}

TEST(Win32Registry, WriteBinaryStoresExactlyTheBytesAndReachesALossyName) {
  TestKey fixture;
  SetRaw(fixture.Get(), L"WasText", REG_SZ, Bytes(std::wstring_view(L"text\0", 5)));
  // The Cyrillic letter has no place in a Western code page and narrows to '?', so the wrapper's
  // callers know this value as Hidden?x.
  SetRaw(fixture.Get(), L"Hidden\u0416x", REG_BINARY, std::string("\x01", 1));
  struct Case {
    const char* name;
    std::string bytes;
    const wchar_t* realName;
    std::string text;
  };
  const Case cases[] = {
      {"Approved", std::string("\x03\x00\x00\x00\xff\x10", 6), L"Approved", "03 00 00 00 ff 10"},
      {"Empty", "", L"Empty", ""},
      {"WasText", std::string("\x02\x00", 2), L"WasText", "02 00"},  // a string value becomes binary
      {"Hidden?x", std::string("\x03", 1), L"Hidden\u0416x", "03"},
  };
  Win32Registry registry;
  auto key = registry.Open(RootKey::CurrentUser, fixture.Path(), RegAccess::ReadWrite);
  ASSERT_TRUE(key);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(key->WriteBinary(c.name, c.bytes));
    RegValue value;
    ASSERT_TRUE(key->ReadValue(c.name, value));
    EXPECT_EQ(value.type, RegType::Binary);
    EXPECT_EQ(value.text, c.text);
    DWORD type = REG_NONE;
    BYTE raw[16] = {};
    // Goes in as the buffer's 16 bytes and comes back as the stored length, so the comparison
    // below also catches an added terminator or padding.
    DWORD size = sizeof raw;
    ASSERT_EQ(RegQueryValueExW(fixture.Get(), c.realName, nullptr, &type, raw, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw), size), c.bytes);
  }
  // With all outputs null the query only asks whether the name exists.
  EXPECT_EQ(RegQueryValueExW(fixture.Get(), L"Hidden?x", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND)
      << "no second value spelled with '?'";
  auto readOnly = registry.Open(RootKey::CurrentUser, fixture.Path(), RegAccess::ReadOnly);
  ASSERT_TRUE(readOnly);
  EXPECT_FALSE(readOnly->WriteBinary("Approved", std::string("\x02", 1)));
}

}  // namespace
}  // namespace kv::win
