// Groups 19 to 26: what the scan lists of the logon extensions and the
// system's plug-in places, and what ticking, deleting and the guard's Undo do
// with one item of a list value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/entry_ops.h"
#include "core/inactive_list.h"
#include "core/language.h"
#include "core/list_items.h"
#include "core/places/winsock_catalog.h"
#include "core/platform.h"
#include "core/scanner.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"

namespace kv {
namespace {

constexpr RootKey HKLM = RootKey::LocalMachine;
constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr char kLsa[] = "\\System\\CurrentControlSet\\Control\\Lsa";
constexpr char kSession[] = "\\System\\CurrentControlSet\\Control\\Session Manager";
constexpr char kWinlogon[] = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr char kProtocols[] = "\\System\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\"
                              "Catalog_Entries64";
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";

// Builds the packed form of a catalog entry: the path from byte 0 and the protocol's name from
// byte 376 as UTF-16. The zeros it starts with end both texts. Each character of the name gives
// its low byte alone, so this works for plain ASCII names.
std::vector<uint8_t> CatalogBlob(std::string_view path, std::u16string_view protocol, int32_t chain) {
  std::vector<uint8_t> blob(888, 0);
  for (size_t i = 0; i < path.size(); ++i) blob[i] = static_cast<uint8_t>(path[i]);
  for (int b = 0; b < 4; ++b) blob[304 + b] = static_cast<uint8_t>(static_cast<uint32_t>(chain) >> (8 * b));
  for (size_t i = 0; i < protocol.size(); ++i) blob[376 + 2 * i] = static_cast<uint8_t>(protocol[i]);
  return blob;
}

// Windows' own items beside a planted one in each place.
void Plant(fake::FakePlatform& fp) {
  auto& reg = fp.registry;
  reg.SetString(HKLM, "\\Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber", "19045");
  // evilssp stands between Windows' own packages, not at the end, so putting it back has to find
  // the right place and not merely append.
  reg.SetMultiString(HKLM, kLsa, "Security Packages", {"kerberos", "msv1_0", "evilssp", "cloudap"});
  reg.SetMultiString(HKLM, kLsa, "Authentication Packages", {"msv1_0"});
  reg.SetMultiString(HKLM, kSession, "BootExecute", {"autocheck autochk *", "evilboot /now"});
  // One string holds several programs, separated by commas and with a comma at the end. The second
  // program is the planted one.
  reg.SetString(HKLM, kWinlogon, "Userinit", "C:\\WINDOWS\\system32\\userinit.exe,C:\\x\\second.exe,");
  reg.SetString(HKLM, kWinlogon, "VmApplet", "SystemPropertiesPerformance.exe /pagefile");
  fp.files.AddFile("C:\\WINDOWS\\system32\\SystemPropertiesPerformance.exe");
  // The row's value keeps %SystemRoot% as it is stored, while its file name has it expanded.
  reg.SetExpandString(HKLM, std::string(kWinlogon) + "\\Notify\\Evil", "DllName", "%SystemRoot%\\evil.dll");
  reg.SetString(HKCU, "\\Environment", "UserInitMprLogonScript", "\"C:\\s\\logon.cmd\" /q");
  reg.SetString(HKLM, "\\System\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port", "Driver", "localspl.dll");
  reg.SetString(HKLM, "\\System\\CurrentControlSet\\Control\\Print\\Monitors\\Evil Port", "Driver", "evilmon.dll");
  reg.SetString(HKLM, "\\Software\\Microsoft\\NetSh", "nshhttp", "nshhttp.dll");
  reg.SetString(HKLM, "\\Software\\Microsoft\\NetSh", "evilnsh", "C:\\x\\nsh.dll");
  reg.SetExpandString(HKLM, "\\System\\CurrentControlSet\\Services\\W32Time\\TimeProviders\\NtpClient", "DllName",
                      "%SystemRoot%\\system32\\w32time.dll");
  reg.SetString(HKLM, std::string(kSession) + "\\AppCertDlls", "cert", "C:\\x\\cert.dll");
  reg.SetBinary(HKLM, std::string(kProtocols) + "\\000000000001", "PackedCatalogItem",
                CatalogBlob("%SystemRoot%\\system32\\mswsock.dll", u"MSAFD Tcpip [TCP/IP]", 1));
  reg.SetBinary(HKLM, std::string(kProtocols) + "\\000000000002", "PackedCatalogItem",
                CatalogBlob("C:\\x\\lsp.dll", u"Evil LSP", 0));
  // Bad data: a list of another type, a blob cut short before its path ends.
  reg.SetDword(HKLM, kLsa, "Notification Packages", 7);
  reg.SetBinary(HKLM, std::string(kProtocols) + "\\000000000003", "PackedCatalogItem", {});
  const std::string scripts = "C:\\WINDOWS\\system32\\GroupPolicy\\Machine\\Scripts\\";
  fp.files.AddFile(scripts + "scripts.ini");
  // The script's entry goes into the fake for ini files, the file itself into the fake for files
  // above; the scan meets both. The row then names scripts.ini as its file and start.cmd as its
  // value.
  fp.profiles.WriteString(scripts + "scripts.ini", "Startup", "0CmdLine", "start.cmd");
}

// The part of a record that the scan test compares. The kind matters as much as the texts: it
// tells whether an entry is a whole value or one item of a list, and so what a removal takes away.
struct Listed {
  uint8_t group;
  uint8_t kind;
  std::string fileName;
  std::string value;
};

TEST(SystemPlugins, ScanListsWhatDiffersFromACleanInstallation) {
  fake::FakePlatform fp;
  Plant(fp);
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(fp.platform(), paths, table, nullptr);
  std::vector<Listed> listed;
  for (const TAutostartEntry& e : table) {
    // The constants run from the first to the last of these groups, so one range picks them out
    // and drops whatever else the scan found.
    if (e.Group >= group::LogonExtensions && e.Group <= group::WinsockProviders) {
      listed.push_back({e.Group, e.Kind, e.FileName.Str(), e.Value.Str()});
    }
  }
  // The order counts too. Entries of kListItem share their value with others, as evilssp does with
  // kerberos. The file name is worked out from the stored text: evilssp becomes evilssp.dll in
  // system32, and "evilboot /now" becomes evilboot.exe there without its argument. msv1_0,
  // localspl.dll, nshhttp.dll, w32time.dll and mswsock.dll give no row.
  const std::vector<Listed> expected = {
      {group::LogonExtensions, kRegistryValue, "C:\\WINDOWS\\system32\\SystemPropertiesPerformance.exe",
       "SystemPropertiesPerformance.exe /pagefile"},
      {group::LogonExtensions, kListItem, "C:\\x\\second.exe", "C:\\x\\second.exe"},
      {group::LogonExtensions, kRegistryValue, "C:\\WINDOWS\\evil.dll", "%SystemRoot%\\evil.dll"},
      {group::LogonExtensions, kRegistryValue, "C:\\s\\logon.cmd", "\"C:\\s\\logon.cmd\" /q"},
      {group::LogonExtensions, kIniValue, "C:\\WINDOWS\\system32\\GroupPolicy\\Machine\\Scripts\\scripts.ini",
       "start.cmd"},
      {group::LsaPackages, kListItem, "C:\\WINDOWS\\system32\\evilssp.dll", "evilssp"},
      {group::PrintMonitors, kRegistryValue, "C:\\WINDOWS\\system32\\evilmon.dll", "evilmon.dll"},
      {group::NetshHelpers, kRegistryValue, "C:\\x\\nsh.dll", "C:\\x\\nsh.dll"},
      {group::AppCertDlls, kRegistryValue, "C:\\x\\cert.dll", "C:\\x\\cert.dll"},
      {group::BootExecute, kListItem, "C:\\WINDOWS\\system32\\evilboot.exe", "evilboot /now"},
      {group::WinsockProviders, kRegistryValue, "C:\\x\\lsp.dll", "C:\\x\\lsp.dll"},
  };
  // Stops the test when the sizes differ, as the loop below uses one index for both lists.
  ASSERT_EQ(listed.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].value);
    EXPECT_EQ(listed[i].group, expected[i].group);
    EXPECT_EQ(listed[i].kind, expected[i].kind);
    EXPECT_EQ(listed[i].fileName, expected[i].fileName);
    EXPECT_EQ(listed[i].value, expected[i].value);
  }
}

// The file that loads, in the view that loads it: a 32-bit netsh's System32 is
// SysWOW64 after the loader folds the path; a print processor is a name below
// its environment's folder. The filter of Windows' own entries verifies this file.
TEST(SystemPlugins, A32BitHelperAndAPrintProcessorNameTheFileThatLoads) {
  fake::FakePlatform fp;
  fp.registry.SetString(HKLM, "\\Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber", "19045");
  fp.files.AddFolder("C:\\WINDOWS\\SysWOW64");
  const std::string netsh32 = "\\Software\\Wow6432Node\\Microsoft\\NetSh";
  // The same kind of path in the native view: it must stay in system32, although those of the
  // 32-bit view move to SysWOW64.
  fp.registry.SetString(HKLM, "\\Software\\Microsoft\\NetSh", "native", "%SystemRoot%\\system32\\nshw.dll");
  fp.registry.SetString(HKLM, netsh32, "bare", "nshx.dll");
  // The ".." has to be folded before the folder is recognized: system32\\..\\system32 is system32,
  // which then becomes SysWOW64.
  fp.registry.SetString(HKLM, netsh32, "folded", "C:\\WINDOWS\\system32\\..\\system32\\nshy.dll");
  // Forward slashes and other capitals must not hide the system folder either.
  fp.registry.SetString(HKLM, netsh32, "slashes", "C:/WINDOWS/System32/nshz.dll");
  const std::string processors = "\\System\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Print Processors\\";
  fp.registry.SetString(HKLM, processors + "plain", "Driver", "pp.dll");
  // Three steps up from system32\\spool\\prtprocs\\x64 lead to system32, so the file is
  // system32\\pp2.dll and not one below the processors' folder.
  fp.registry.SetString(HKLM, processors + "up", "Driver", "..\\..\\..\\pp2.dll");
  fp.registry.SetString(HKLM, processors + "slash", "Driver", "sub/pp3.dll");
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(fp.platform(), paths, table, nullptr);
  std::vector<std::pair<std::string, std::string>> listed;
  for (const TAutostartEntry& e : table) {
    if (e.Group == group::NetshHelpers || e.Group == group::PrintMonitors) {
      listed.emplace_back(e.Value.Str(), e.FileName.Str());
    }
  }
  std::vector<std::pair<std::string, std::string>> expected = {
      {"pp.dll", "C:\\WINDOWS\\system32\\spool\\prtprocs\\x64\\pp.dll"},
      {"sub/pp3.dll", "C:\\WINDOWS\\system32\\spool\\prtprocs\\x64\\sub\\pp3.dll"},
      {"..\\..\\..\\pp2.dll", "C:\\WINDOWS\\system32\\pp2.dll"},
      {"%SystemRoot%\\system32\\nshw.dll", "C:\\WINDOWS\\system32\\nshw.dll"},
      {"nshx.dll", "C:\\WINDOWS\\SysWOW64\\nshx.dll"},
      {"C:\\WINDOWS\\system32\\..\\system32\\nshy.dll", "C:\\WINDOWS\\SysWOW64\\nshy.dll"},
      {"C:/WINDOWS/System32/nshz.dll", "C:\\WINDOWS\\SysWOW64\\nshz.dll"},
  };
  // Both lists are sorted, so this test leaves the scan's order open and checks just which file
  // belongs to which value.
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

// The bytes as the registry stores them, low byte first. NULs within the text are kept, because
// the view carries its length.
std::string Utf16(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xff));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

TEST(ListItems, TakeOneOutAndPutItBackWhereItStood) {
  struct Case {
    const char* name;
    uint32_t type;
    std::u16string data;
    std::string rendered;
    std::string item;
    std::u16string without;
  };
  // The lengths are given because the texts hold NULs. An item leaves together with its own NUL or
  // comma: the first list has 10 characters and loses the 4 of "b c" and its NUL, which leaves 6.
  // Behind an empty string the rendered text ends at "a", yet x is still found in the data. The
  // unterminated x has no NUL to take along.
  const Case cases[] = {
      {"middle of a list", reg_type::MultiString, std::u16string(u"a\0b c\0d\0\0", 10), "a b c d", "b c",
       std::u16string(u"a\0d\0\0\0", 6)},
      {"behind an empty string", reg_type::MultiString, std::u16string(u"a\0\0x\0\0", 7), "a", "x",
       std::u16string(u"a\0\0\0\0", 5)},
      {"unterminated last", reg_type::MultiString, std::u16string(u"a\0x", 3), "a x", "x",
       std::u16string(u"a\0", 2)},
      {"second program", reg_type::String, std::u16string(u"u.exe,x.exe,\0", 13), "u.exe,x.exe,", "x.exe",
       std::u16string(u"u.exe,\0", 7)},
      {"first program", reg_type::String, std::u16string(u"u.exe,x.exe\0", 12), "u.exe,x.exe", "u.exe",
       std::u16string(u"x.exe\0", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RawRegValue raw{"v", c.type, Utf16(c.data), RegValue{RegType::String, c.rendered}};
    std::string without;
    ASSERT_TRUE(DataWithoutItem(raw, c.item, without));
    EXPECT_EQ(without, Utf16(c.without));
    // Nothing else changed: the value as it was, byte for byte.
    const RawRegValue now{"v", c.type, without, {}};
    std::string back;
    ASSERT_TRUE(DataWithItemBack(now, c.type, raw.bytes, c.item, back));
    EXPECT_EQ(back, raw.bytes);
  }
  // Changed meanwhile: the item goes back at its old place among what is there now.
  const std::string old = Utf16(std::u16string(u"a\0x\0b\0\0", 7));
  // c was added after x had been taken out. x must return between a and b, and c must stay, so
  // writing the old data back would be wrong.
  const RawRegValue now{"v", reg_type::MultiString, Utf16(std::u16string(u"a\0b\0c\0\0", 7)), {}};
  std::string back;
  ASSERT_TRUE(DataWithItemBack(now, reg_type::MultiString, old, "x", back));
  EXPECT_EQ(back, Utf16(std::u16string(u"a\0x\0b\0c\0\0", 9)));
  // The old data does not hold this item, so there is no place to put it back to.
  EXPECT_FALSE(DataWithItemBack(now, reg_type::MultiString, old, "missing", back));
}

// Whether an item is there already: by its exact form when the old value is
// known, so another item that only shares its ANSI form ('?' for a character
// the code page lacks) does not count; else by the ANSI form the record holds.
TEST(ListItems, AnItemIsThereAlreadyByItsExactFormOrItsAnsiForm) {
  // The second item has a character that the ANSI form shows as '?'. U+0429 in the cases below is
  // another character with the same ANSI form, so the exact text alone tells the two apart.
  const std::u16string old(u"a\0p\u0416x\0b\0\0", 9);
  struct Case {
    const char* name;
    std::u16string now;
    std::string rendered;
    std::string item;
    bool withOld;
    bool holds;
  };
  const Case cases[] = {
      {"the same item", std::u16string(u"a\0p\u0416x\0b\0\0", 9), "a p?x b", "p?x", true, true},
      {"another item of the same ANSI form", std::u16string(u"a\0p\u0429x\0b\0\0", 9), "a p?x b", "p?x", true, false},
      {"not there", std::u16string(u"a\0b\0\0", 5), "a b", "p?x", true, false},
      {"without the old value, its ANSI form", std::u16string(u"a\0p\u0429x\0\0", 7), "a p?x", "p?x", false, true},
      {"without the old value, not there", std::u16string(u"a\0b\0\0", 5), "a b", "x", false, false},
      {"one program of a comma list", std::u16string(u"u.exe,x.exe,\0", 13), "u.exe,x.exe,", "x.exe", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The kind of list follows from the data: a comma stands for one string of programs, anything
    // else for a list of strings.
    const uint32_t type = c.now.find(u',') != std::u16string::npos ? reg_type::String : reg_type::MultiString;
    const RawRegValue now{"v", type, Utf16(c.now), RegValue{RegType::String, c.rendered}};
    // With the old value, "p?x" is first looked up there to learn its exact characters, and these
    // are then sought in the present data. Without it, the ANSI form has to do.
    EXPECT_EQ(c.withOld ? ListHoldsItem(now, c.item, reg_type::MultiString, Utf16(old)) : ListHoldsItem(now, c.item),
              c.holds);
  }
}

TEST(WinsockCatalog, PathProtocolAndChainOfABlobAndWhatACutBlobStillGives) {
  const std::vector<uint8_t> blob = CatalogBlob("C:\\x\\lsp.dll", u"Evil LSP", 0);
  places::CatalogItem item;
  ASSERT_TRUE(places::ParsePackedCatalogItem(std::string(blob.begin(), blob.end()), item));
  EXPECT_EQ(item.libraryPath, "C:\\x\\lsp.dll");
  EXPECT_EQ(item.protocol, "Evil LSP");
  EXPECT_EQ(item.chainLength, 0);
  // The path has 12 characters and ends within the first 20 bytes, so it is still read; the
  // protocol and the chain lie behind the cut.
  ASSERT_TRUE(places::ParsePackedCatalogItem(std::string(blob.begin(), blob.begin() + 20), item));
  EXPECT_EQ(item.libraryPath, "C:\\x\\lsp.dll");
  EXPECT_FALSE(item.chainLength);
  // Ten zero bytes give an empty path, and without a path there is no entry.
  EXPECT_FALSE(places::ParsePackedCatalogItem(std::string(10, '\0'), item));
  std::string bytes;
  // Takes pairs of hex digits with one blank between them, the way binary data is rendered. The
  // second blank in the case below makes it fail. The zero byte at the end must survive, hence the
  // given length of 3.
  EXPECT_TRUE(places::RenderedBinaryBytes("0a ff 00", bytes));
  EXPECT_EQ(bytes, std::string("\x0a\xff\x00", 3));
  EXPECT_FALSE(places::RenderedBinaryBytes("0a  ff", bytes));
}

// Scans the planted registry once and loads the inactive list, so that each test can switch,
// delete and restore entries through the real operations. Changes go to the fakes behind fp, and
// the tests read them back from there.
class SystemPluginOps : public ::testing::Test {
 protected:
  SystemPluginOps() {
    // Has to come before the scan below, which fills the table from what the fakes hold at that
    // moment.
    Plant(fp);
    fp.files.AddFolder("C:\\Program Files\\Kelvane");
    paths.AppPath = kApp;
    std::vector<std::string> lines(240, "x");
    lines[226] = "winsock refused";
    lines[227] = "remove %s from %s in %s?";
    lines[228] = "%s stays in %s in %s";
    lines[229] = "needed to start";
    language = LanguageStrings(std::move(lines));
    ScanAutostart(platform, paths, table, nullptr);
    paths.AppPath = kApp;
    EXPECT_TRUE(inactive.Load(fp.files, kApp, table));
  }

  // Gives the first entry of the group. If there is none the test is marked as failed but goes on
  // with index 0, so later messages may speak of an unrelated entry.
  size_t IndexOf(uint8_t group) const {
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i].Group == group) return i;
    }
    ADD_FAILURE() << "no entry of group " << int(group);
    return 0;
  }
  // Works on the fixture's own table and inactive list, so what one call changes is there for the
  // next. A test that scans again has to refill both, or the index and the records no longer fit
  // together.
  SetActiveResult Set(size_t index, bool active) {
    const EntryStateContext context{platform, paths, language, prompts, [] { return 5u; }};
    return SetEntryActive(context, table, inactive, index, active);
  }
  std::string Stored(std::string_view path, std::string_view name) {
    RawRegValue raw;
    auto key = fp.exact.OpenKey(HKLM, path, RegAccess::ReadOnly);
    return key && key->ReadRaw(name, raw) ? raw.bytes : "<none>";
  }

  fake::FakePlatform fp;
  // Must stay behind fp: members are set up in the order they are declared, and this one is made
  // from fp.
  Platform platform = fp.platform();
  AutostartPaths paths;
  LanguageStrings language;
  fake::ScriptedPrompts prompts;
  AutostartTable table;
  InactiveList inactive;
};

TEST_F(SystemPluginOps, AnLsaPackageWarnsThenLeavesItsListAndComesBackByteForByte) {
  const std::string before = Stored(kLsa, "Security Packages");
  const size_t lsa = IndexOf(group::LsaPackages);
  // One answer for the warning. A no leaves the list as it was, byte for byte.
  prompts.answers = {false};
  EXPECT_EQ(Set(lsa, false), SetActiveResult::Cancelled);
  EXPECT_EQ(Stored(kLsa, "Security Packages"), before);
  EXPECT_EQ(Set(lsa, false), SetActiveResult::Done);
  // The rendered text joins the items with blanks; the others keep their order around the gap.
  EXPECT_EQ(fp.registry.FindValue(HKLM, kLsa, "Security Packages")->text, "kerberos msv1_0 cloudap");
  // A restart in between: the list and its details are read again.
  AutostartTable rescanned;
  ScanAutostart(platform, paths, rescanned, nullptr);
  table = rescanned;
  // An empty list that is then loaded from the files: what is needed to bring the item back must
  // have been written there and not just kept in memory.
  inactive = InactiveList();
  ASSERT_TRUE(inactive.Load(fp.files, kApp, table));
  // The scan no longer finds evilssp, and Load puts the inactive entries behind those of the scan,
  // so it is the last one.
  EXPECT_EQ(Set(table.size() - 1, true), SetActiveResult::Done);
  // The whole value matches, so evilssp is third again, between msv1_0 and cloudap.
  EXPECT_EQ(Stored(kLsa, "Security Packages"), before);
}

// An item written back meanwhile (by the program that put it there, or by
// hand) is left as it is when kv6 reactivates it or the guard undoes its
// removal: a second copy would have the system load it twice.
TEST_F(SystemPluginOps, AnItemThatIsBackAlreadyIsLeftAsItIs) {
  // The three ways an item returns: through SetEntryActive, or through RestoreEntry with or
  // without the exact old value. Each has to notice by itself that the item is there already.
  enum class Who { CheckMark, UndoWithTheOldValue, UndoWithoutIt };
  struct Case {
    const char* name;
    Who who;
    std::vector<std::string> meanwhile;  // the list as written back before the item's return
  };
  const std::vector<std::string> asBefore = {"kerberos", "msv1_0", "evilssp", "cloudap"};
  const std::vector<std::string> atTheEnd = {"kerberos", "msv1_0", "cloudap", "evilssp"};
  // Each way is tried with the item at its old place and at the end, so a check that looks just at
  // the old position would fail.
  const Case cases[] = {
      {"kv6's check mark, at its old place", Who::CheckMark, asBefore},
      {"kv6's check mark, at the end", Who::CheckMark, atTheEnd},
      {"the guard's Undo with the old value, at its old place", Who::UndoWithTheOldValue, asBefore},
      {"the guard's Undo with the old value, at the end", Who::UndoWithTheOldValue, atTheEnd},
      {"the guard's Undo without it, at its old place", Who::UndoWithoutIt, asBefore},
      {"the guard's Undo without it, at the end", Who::UndoWithoutIt, atTheEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so each starts again from the same list, a new scan and a newly
    // loaded inactive list.
    fp.registry.SetMultiString(HKLM, kLsa, "Security Packages", asBefore);
    table.clear();
    ScanAutostart(platform, paths, table, nullptr);
    inactive = InactiveList();
    ASSERT_TRUE(inactive.Load(fp.files, kApp, table));
    const size_t lsa = IndexOf(group::LsaPackages);
    // A copy of the active entry, taken before the removal; RestoreEntry below gets it as the
    // guard would have kept it.
    const TAutostartEntry item = table[lsa];
    ASSERT_EQ(item.Value.Str(), "evilssp");
    RawRegValue raw;
    ASSERT_TRUE(fp.exact.OpenKey(HKLM, kLsa, RegAccess::ReadOnly)->ReadRaw("Security Packages", raw));
    // Has to be read while evilssp is still in the list, because its exact form and its place are
    // looked up in this value.
    const ExactValue old{raw.nameUtf8, raw.type, raw.bytes};
    if (c.who == Who::CheckMark) {
      prompts.answers = {true};
      ASSERT_EQ(Set(lsa, false), SetActiveResult::Done);
    } else {
      // The item vanishes without the check mark, as when another program takes it out; no prompts
      // are passed, so nothing can be asked.
      ASSERT_TRUE(RemoveListItem(platform, item));
    }
    fp.registry.SetMultiString(HKLM, kLsa, "Security Packages", c.meanwhile);
    // Taken after the list was written back: these bytes must still be there at the end, whichever
    // way the item returns.
    const std::string written = Stored(kLsa, "Security Packages");
    switch (c.who) {
      case Who::CheckMark:
        EXPECT_EQ(Set(lsa, true), SetActiveResult::Done);
        // The entry counts as active again although its value was not touched.
        EXPECT_EQ(table[lsa].Active, 1);
        break;
      case Who::UndoWithTheOldValue:
        EXPECT_TRUE(RestoreEntry(platform, kApp, item, &old));
        break;
      case Who::UndoWithoutIt:
        EXPECT_TRUE(RestoreEntry(platform, kApp, item));
        break;
    }
    EXPECT_EQ(Stored(kLsa, "Security Packages"), written) << fp.registry.FindValue(HKLM, kLsa, "Security Packages")->text;
  }
}

TEST_F(SystemPluginOps, WinsockEntriesAreNeverChangedAndAListItemIsDeletedAlone) {
  const size_t winsock = IndexOf(group::WinsockProviders);
  EXPECT_EQ(Set(winsock, false), SetActiveResult::Refused);
  const DeleteContext context{platform, paths, language, prompts};
  EXPECT_EQ(DeleteEntry(context, table[winsock], false), DeleteResult::Refused);
  // SetEntryActive and DeleteEntry have both refused by now, but just one text was shown for the
  // two.
  EXPECT_EQ(prompts.Texts(fake::ScriptedPrompts::Kind::Inform), std::vector<std::string>{"winsock refused"});
  // The silent way, which the guard's Undo takes, is refused as well.
  EXPECT_EQ(DeleteEntry(context, table[winsock], true), DeleteResult::Refused);
  EXPECT_FALSE(CanRestoreEntry(platform, kApp, table[winsock]));

  const TAutostartEntry boot = table[IndexOf(group::BootExecute)];
  EXPECT_EQ(DeleteEntry(context, boot, false), DeleteResult::Deleted);
  // "autocheck autochk *" is one item that holds blanks itself and must stay whole; the deletion
  // goes by items, not by the words of the rendered text.
  EXPECT_EQ(fp.registry.FindValue(HKLM, kSession, "BootExecute")->text, "autocheck autochk *");
  // The guard's Undo of a vanished item without the old value: appended again.
  ASSERT_TRUE(CanRestoreEntry(platform, kApp, boot));
  // No old value is passed, so the item's former place is unknown and the end of the list is used.
  // Here it was last before as well, so the list reads as it did at first.
  EXPECT_TRUE(RestoreEntry(platform, kApp, boot));
  EXPECT_EQ(fp.registry.FindValue(HKLM, kSession, "BootExecute")->text, "autocheck autochk * evilboot /now");
}

}  // namespace
}  // namespace kv
