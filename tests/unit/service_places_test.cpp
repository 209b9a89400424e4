// Groups 14 to 17: service DLLs, drivers, failure commands and hidden tasks;
// the readers of the task cache's Actions value and of task files; what the
// check mark and Delete do with these entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entry_ops.h"
#include "core/inactive_list.h"
#include "core/language.h"
#include "core/places/task_cache.h"
#include "core/scanner.h"
#include "core/surveillance.h"
#include "core/ui/autostart_page_model.h"
#include "tests/fakes/autostart_page.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/entry_rows.h"

namespace kv {
namespace {

using fake::ScriptedPrompts;
using places::TaskAction;
using testing_rows::Crc;
using testing_rows::Row;
using testing_rows::ToRow;

constexpr RootKey HKLM = RootKey::LocalMachine;
// The decimal text of HKEY_LOCAL_MACHINE's handle value, 0x80000002, as the entries store the root
// key.
constexpr char kLM[] = "2147483650";
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
// Ends with a backslash, so a service's name can follow at once. The two task paths below do not,
// because what follows them brings its own, as in kTree + "\\NoSd".
const std::string kServices = "SYSTEM\\CurrentControlSet\\Services\\";
const std::string kTree = std::string(places::kTaskCacheKey) + "\\Tree";
const std::string kTasks = std::string(places::kTaskCacheKey) + "\\Tasks";

// ---- building the cache's Actions value ----

std::string Utf16(std::string_view ascii) {
  // Puts a zero byte after each character, which is little-endian UTF-16 for ASCII text only: "-x"
  // becomes 2D 00 78 00.
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}
// Low byte first: 0x1234 gives 34 12. The braces make a string of exactly two characters, so
// Word(0) is two zero bytes and not an empty string.
std::string Word(uint16_t w) { return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }
std::string Dword(uint32_t d) { return Word(static_cast<uint16_t>(d & 0xFFFF)) + Word(static_cast<uint16_t>(d >> 16)); }
// The length in front counts bytes, not characters, and no zero ends the text: "-x" is 04 00 00 00
// and then four bytes. An empty text is just four zero bytes.
std::string Str(std::string_view ascii) { return Dword(static_cast<uint32_t>(ascii.size() * 2)) + Utf16(ascii); }
// One program action: the marker word, an empty text, the command, the arguments and the folder
// C:\work. The reader does not report the folder, but it must step over it to reach the next
// action.
std::string Exec(std::string_view command, std::string_view arguments, bool flags) {
  return Word(0x6666) + Str("") + Str(command) + Str(arguments) + Str("C:\\work") + (flags ? Word(0) : "");
}
// The newer form: a principal before the actions, flags after each.
std::string ActionsV3(const std::vector<std::pair<std::string, std::string>>& programs) {
  std::string blob = Word(3) + Str("Author");
  for (const auto& [command, arguments] : programs) blob += Exec(command, arguments, true);
  return blob;
}
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The texts go in unescaped, so a caller has to write entities for special characters itself. The
// header claims UTF-16 whatever bytes the result is stored in, so a reader that believed it would
// fail on the UTF-8 case.
std::string TaskXml(std::string_view command, std::string_view arguments) {
  return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
         "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
         "<Settings><Hidden>true</Hidden></Settings><Actions Context=\"Author\"><Exec><Command>" +
         std::string(command) + "</Command><Arguments>" + std::string(arguments) +
         "</Arguments></Exec></Actions></Task>";
}
std::string Utf16File(std::string_view ascii) { return "\xFF\xFE" + Utf16(ascii); }

// ---- the readers ----

TEST(TaskActions, ReadsEachFormAndKeepsWhatCameBeforeDamage) {
  // The first form has no principal after the version and no flags word after an action, so the
  // reader must choose its steps by the version.
  const std::string v1 = Word(1) + Exec("C:\\a.exe", "-x", false) + Exec("b.exe", "", false);
  const std::string v3 = ActionsV3({{"%windir%\\c.exe", "/q"}, {"d.exe", "1 2"}});
  // The 16 bytes are a class id: the first three fields are stored low byte first, 78 56 34 12
  // giving 12345678, and the last eight bytes are read in order.
  std::string com = Word(3) + Str("LocalSystem") + Word(0x7777) + Str("") +
                    std::string("\x78\x56\x34\x12\x34\x12\x78\x56\x01\x02\x03\x04\x05\x06\x07\x08", 16) + Str("data");
  // The message's three texts have to be stepped over to find the program behind it; the message
  // itself is reported with empty texts.
  const std::string mixed = Word(3) + Str("Author") + Word(0x9999) + Str("") + Str("caption") + Str("text") +
                            Exec("e.exe", "", true);
  // An action counts once its command is whole. Cutting 23 bytes off v3 takes the last flags word
  // (2), the folder (4 + 14) and 3 of the 6 bytes of "1 2", so d.exe stays with empty arguments.
  // The first 30 bytes end after one character of the first command: version 2, principal 16,
  // marker 2, empty text 4, length 4 and 2 bytes of text; nothing is reported. A length larger
  // than the bytes that follow, or an unknown marker, gives no action either.
  const struct {
    const char* name;
    std::string blob;
    std::vector<TaskAction> actions;
  } cases[] = {
      {"version 1", v1, {{TaskAction::Type::Exec, "C:\\a.exe", "-x"}, {TaskAction::Type::Exec, "b.exe", ""}}},
      {"version 3", v3, {{TaskAction::Type::Exec, "%windir%\\c.exe", "/q"}, {TaskAction::Type::Exec, "d.exe", "1 2"}}},
      {"COM handler", com,
       {{TaskAction::Type::ComHandler, "{12345678-1234-5678-0102-030405060708}", "data"}}},
      {"message, then a program", mixed,
       {{TaskAction::Type::Message, "", ""}, {TaskAction::Type::Exec, "e.exe", ""}}},
      {"cut inside the second action's arguments", v3.substr(0, v3.size() - 23),
       {{TaskAction::Type::Exec, "%windir%\\c.exe", "/q"}, {TaskAction::Type::Exec, "d.exe", ""}}},
      {"cut inside the first command", v3.substr(0, 30), {}},
      {"a string longer than the value", Word(1) + Word(0x6666) + Dword(0xFFFFFFF0u), {}},
      {"unknown action", Word(1) + Word(0x1234) + Str("x"), {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(places::ParseTaskActions(c.blob), c.actions);
  }
}

TEST(TaskXml, ReadsProgramActionsInAnyEncodingAndWhatADamagedFileHolds) {
  const std::string xml = TaskXml("&quot;C:\\Program Files\\V\\v.exe&quot;", "-a &amp; -b &#x44;");
  // The entities are resolved, hex 44 being the letter D. The three encodings of the same text
  // must all give this one result.
  const std::vector<TaskAction> program = {{TaskAction::Type::Exec, "\"C:\\Program Files\\V\\v.exe\"", "-a & -b D"}};
  // The reader takes what it can. Text cut off in the middle counts as far as it goes, less the
  // blank at its end: "-a & " gives "-a &". A closing tag of another name still ends the command,
  // so y.exe is found. An empty Exec is an action with empty texts, whereas an Exec outside
  // Actions is none.
  const struct {
    const char* name;
    std::string file;
    std::vector<TaskAction> actions;
  } cases[] = {
      {"UTF-16 with its mark", Utf16File(xml), program},
      {"UTF-16 without a mark", Utf16(xml), program},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + xml, program},
      {"cut short inside the arguments", xml.substr(0, xml.find("-b")), {{TaskAction::Type::Exec, "\"C:\\Program Files\\V\\v.exe\"", "-a &"}}},
      {"an empty Exec, as Wine stores it", "<Task><Actions><Exec/></Actions></Task>", {{TaskAction::Type::Exec, "", ""}}},
      {"prefixed names, CDATA and a comment",
       "<t:Task><t:Actions><!-- <Exec><Command>no</Command></Exec> --><t:Exec><t:Command><![CDATA[a<b.exe]]>"
       "</t:Command></t:Exec></t:Actions></t:Task>",
       {{TaskAction::Type::Exec, "a<b.exe", ""}}},
      {"a COM handler", "<Task><Actions><ComHandler><ClassId>{X}</ClassId><Data>d</Data></ComHandler></Actions></Task>",
       {{TaskAction::Type::ComHandler, "{X}", "d"}}},
      {"an Exec outside Actions is no action", "<Task><Exec><Command>x.exe</Command></Exec></Task>", {}},
      {"unclosed tags and stray closings", "</Actions><Task><Actions><Exec><Command>y.exe</Foo></Command>", {{TaskAction::Type::Exec, "y.exe", ""}}},
      {"not XML", "\x01\x02<<<>>>&#xFFFFFFFFF;", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(places::ParseTaskXml(c.file), c.actions);
  }
}

TEST(TaskFileOf, NeverLeadsOutOfTheTasksFolder) {
  EXPECT_EQ(places::TaskFileOf("C:\\WINDOWS\\system32\\", "\\A\\B"), "C:\\WINDOWS\\system32\\Tasks\\A\\B");
  EXPECT_EQ(places::TaskFileOf("C:\\WINDOWS\\system32", "\\A"), "C:\\WINDOWS\\system32\\Tasks\\A");
  // An empty result means that there is no file for this path. The path has to begin with a
  // backslash, and each part after one has to be a plain name: not empty, not made of dots,
  // without a colon or slash, and with no dot or blank at its end.
  for (const char* bad : {"", "\\", "A", "\\..\\x", "\\A\\..\\..\\x", "\\A\\", "\\A\\\\B", "\\C:x", "\\a/../b", "\\.",
                          // read without the trailing dots and spaces, as another task's file
                          "\\A.", "\\A ", "\\A.\\B", "\\A \\B", "\\A\\B. .", "\\..."}) {
    EXPECT_EQ(places::TaskFileOf("C:\\WINDOWS\\system32\\", bad), "") << bad;
  }
}

// ---- the scan ----

std::vector<uint8_t> FailureActions(std::vector<uint32_t> types) {
  // Builds a service's FailureActions value: a header of five 32-bit numbers, the fourth holding
  // the number of actions, then a type and a delay in milliseconds for each. Two actions give 20 +
  // 16 = 36 bytes.
  std::string bytes = Dword(86400) + Dword(0) + Dword(0) + Dword(static_cast<uint32_t>(types.size())) + Dword(0);
  for (uint32_t type : types) bytes += Dword(type) + Dword(60000);
  return Bytes(bytes);
}

// The machine behind most of the tests that follow. They look up entries by the names and captions
// given here, and one test compares the rows of groups 14 and up in full, so a new service or task
// can change its expected rows.
void FillServicePlaces(fake::FakePlatform& pc) {
  auto& reg = pc.registry;
  auto& services = pc.services;
  // Lets %ProgramData% be expanded; without it the file of the Hosted service could not be found.
  pc.system.environment["programdata"] = "C:\\ProgramData";
  pc.files.AddFile("C:\\ProgramData\\x\\hosted.dll", "hosted dll");
  pc.files.AddFile("C:\\WINDOWS\\system32\\cmd.exe", "cmd program");
  pc.files.AddFile("C:\\Temp\\rk.sys", "rootkit driver");
  pc.files.AddFile("C:\\x\\h.exe", "hidden program");
  const std::string svchost = "%SystemRoot%\\system32\\svchost.exe -k netsvcs";

  // Service DLLs: Parameters first, else the service key's own; svchost services of any start type, wherever the DLL lies.
  services.Add("Hosted", "Hosted Service", svchost, service_start::Automatic);
  reg.SetExpandString(HKLM, kServices + "Hosted\\Parameters", "ServiceDll", "%ProgramData%\\x\\hosted.dll");
  // Passed over as long as Parameters names a DLL. Once that value is switched off, this one is
  // used and listed.
  reg.SetString(HKLM, kServices + "Hosted", "ServiceDll", "C:\\unused.dll");
  // With no display name, the service's own name, OwnKey, serves as the caption.
  services.Add("OwnKey", "", svchost, service_start::Automatic);
  reg.SetString(HKLM, kServices + "OwnKey", "ServiceDll", "D:\\own.dll");
  services.Add("Builtin", "Builtin", svchost, service_start::Automatic);
  reg.SetExpandString(HKLM, kServices + "Builtin\\Parameters", "ServiceDll", "%SystemRoot%\\system32\\b.dll");
  services.Add("ManualHosted", "Manual", svchost, service_start::Manual);
  reg.SetString(HKLM, kServices + "ManualHosted\\Parameters", "ServiceDll", "D:\\manual.dll");
  services.Add("OwnProcess", "Own", "C:\\Tools\\own.exe", service_start::Manual);
  // Not listed: the service runs own.exe and not svchost, so this value is not taken for a service
  // DLL.
  reg.SetString(HKLM, kServices + "OwnProcess\\Parameters", "ServiceDll", "D:\\notsvchost.dll");
  services.Add("OddType", "Odd", svchost, service_start::Automatic);
  reg.SetDword(HKLM, kServices + "OddType\\Parameters", "ServiceDll", 7);

  // Drivers: boot, system or automatic, wherever the file lies.
  services.Add("rootkit", "rootkit", "\\??\\C:\\Temp\\rk.sys", service_start::Automatic, true);
  services.Add("bootdrv", "", "\\??\\D:\\boot.sys", service_start::Boot, true);
  services.Add("ndis", "NDIS", "System32\\drivers\\ndis.sys", service_start::Boot, true);
  services.Add("manualdrv", "Manual driver", "D:\\m.sys", service_start::Manual, true);

  // Failure commands: whenever a run action may use them.
  reg.SetString(HKLM, kServices + "OwnProcess", "FailureCommand", "cmd.exe /c C:\\x\\fix.bat");
  // Type 3 runs the command, type 1 restarts the service. One 3 among the actions is enough for
  // the command to be listed.
  reg.SetBinary(HKLM, kServices + "OwnProcess", "FailureActions", FailureActions({1, 3}));
  reg.SetString(HKLM, kServices + "Hosted", "FailureCommand", "\"C:\\Tools\\restart.exe\" -r");
  reg.SetBinary(HKLM, kServices + "Hosted", "FailureActions", {1, 2, 3});  // cut short: shown
  reg.SetString(HKLM, kServices + "OwnKey", "FailureCommand", "D:\\never.exe");
  reg.SetBinary(HKLM, kServices + "OwnKey", "FailureActions", FailureActions({1, 1}));

  // Hidden tasks: a Tree entry without SD; one the scheduler does not list;
  // one the cache's Tasks alone knows; one the scheduler lists.
  reg.SetString(HKLM, kTree + "\\NoSd", "Id", "{A}");
  // Two programs in one task give two rows, told apart by the action number 1 or 2 in the value
  // name.
  reg.SetBinary(HKLM, kTasks + "\\{A}", "Actions", Bytes(ActionsV3({{"C:\\x\\h.exe", "-q"}, {"rundll32.exe", "x"}})));
  reg.SetString(HKLM, kTasks + "\\{A}", "Path", "\\NoSd");
  reg.SetString(HKLM, kTree + "\\Vendor\\Visible", "Id", "{B}");
  reg.SetBinary(HKLM, kTree + "\\Vendor\\Visible", "SD", {1, 0});
  reg.SetBinary(HKLM, kTasks + "\\{B}", "Actions", Bytes(ActionsV3({{"C:\\v.exe", ""}})));
  pc.tasks.Add("\\Vendor\\Visible", true, {{"C:\\v.exe", ""}});
  reg.SetString(HKLM, kTree + "\\Unlisted", "Id", "{C}");
  reg.SetBinary(HKLM, kTree + "\\Unlisted", "SD", {1, 0});
  reg.SetBinary(HKLM, kTasks + "\\{C}", "Actions", {0x03, 0x00, 0xff});  // damaged: listed without a command
  // Only a Path under Tasks, with no Tree entry and no Actions: the row has an empty command and
  // no action number.
  reg.SetString(HKLM, kTasks + "\\{D}", "Path", "\\Orphan");
  // Task files: one the cache lacks, one it knows, one the scheduler lists.
  pc.files.AddFile("C:\\WINDOWS\\system32\\Tasks\\Drop\\Dropped", Utf16File(TaskXml("C:\\x\\h.exe", "")));
  // The cache has this task already, so its file must not give a second set of rows.
  pc.files.AddFile("C:\\WINDOWS\\system32\\Tasks\\NoSd", Utf16File(TaskXml("C:\\x\\h.exe", "-q")));
  pc.files.AddFile("C:\\WINDOWS\\system32\\Tasks\\Listed", Utf16File(TaskXml("C:\\l.exe", "")));
  // The cache does not know this task, but the scheduler lists it, which is enough to leave it
  // out.
  pc.tasks.Add("\\Listed", true, {{"C:\\l.exe", ""}});
}

TEST(ServicePlaces, EachPlaceIsListedWithItsFileAndChecksum) {
  fake::FakePlatform pc;
  FillServicePlaces(pc);
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  std::vector<Row> rows;
  for (const TAutostartEntry& e : table) {
    if (e.Group >= group::ServiceDlls) rows.push_back(ToRow(e));
  }
  // Expected for a named file that is not there. An entry without a command names no file and has
  // checksum 0.
  const uint32_t missing = 0xFFFFFFFFu;
  // The kinds share the fields but fill them differently. A driver (4) has its start type in the
  // root field and the service's name as value name. A hidden task (5) has its id in the root
  // field, its path as key path and the action's number as value name. A task file (6) is filled
  // like a hidden task but has no id.
  const std::vector<Row> expected = {
      {0, "C:\\ProgramData\\x\\hosted.dll", kLM, kServices + "Hosted\\Parameters", "ServiceDll",
       "%ProgramData%\\x\\hosted.dll", 0, "Hosted Service", "%ProgramData%\\x\\hosted.dll", 14, Crc("hosted dll")},
      {0, "D:\\own.dll", kLM, kServices + "OwnKey", "ServiceDll", "D:\\own.dll", 0, "OwnKey", "D:\\own.dll", 14,
       missing},
      {0, "C:\\WINDOWS\\system32\\b.dll", kLM, kServices + "Builtin\\Parameters", "ServiceDll",
       "%SystemRoot%\\system32\\b.dll", 0, "Builtin", "%SystemRoot%\\system32\\b.dll", 14, missing},
      {0, "D:\\manual.dll", kLM, kServices + "ManualHosted\\Parameters", "ServiceDll", "D:\\manual.dll", 0, "Manual",
       "D:\\manual.dll", 14, missing},

      {4, "C:\\Temp\\rk.sys", "2", "", "rootkit", "\\??\\C:\\Temp\\rk.sys", 1, "rootkit", "\\??\\C:\\Temp\\rk.sys",
       15, Crc("rootkit driver")},
      {4, "D:\\boot.sys", "0", "", "bootdrv", "\\??\\D:\\boot.sys", 1, "bootdrv", "\\??\\D:\\boot.sys", 15, missing},
      {4, "C:\\WINDOWS\\System32\\drivers\\ndis.sys", "0", "", "ndis", "System32\\drivers\\ndis.sys", 1, "NDIS",
       "System32\\drivers\\ndis.sys", 15, missing},

      {0, "C:\\Tools\\restart.exe", kLM, kServices + "Hosted", "FailureCommand", "\"C:\\Tools\\restart.exe\" -r", 0,
       "Hosted Service", "\"C:\\Tools\\restart.exe\" -r", 16, missing},
      {0, "C:\\WINDOWS\\system32\\cmd.exe", kLM, kServices + "OwnProcess", "FailureCommand",
       "cmd.exe /c C:\\x\\fix.bat", 0, "Own", "cmd.exe /c C:\\x\\fix.bat", 16, Crc("cmd program")},

      {5, "C:\\x\\h.exe", "{A}", "\\NoSd", "1", "C:\\x\\h.exe -q", 0, "\\NoSd", "C:\\x\\h.exe -q", 17,
       Crc("hidden program")},
      {5, "rundll32.exe", "{A}", "\\NoSd", "2", "rundll32.exe x", 0, "\\NoSd", "rundll32.exe x", 17, missing},
      {5, "", "{C}", "\\Unlisted", "", "", 0, "\\Unlisted", "", 17, 0},
      {5, "", "{D}", "\\Orphan", "", "", 0, "\\Orphan", "", 17, 0},
      {6, "C:\\x\\h.exe", "", "\\Drop\\Dropped", "1", "C:\\x\\h.exe", 0, "\\Drop\\Dropped", "C:\\x\\h.exe", 17,
       Crc("hidden program")},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "entry " << i;
  for (const TAutostartEntry& e : table) {
    EXPECT_FALSE(e.Group == group::Services && e.ValueName.View() == "rootkit") << "drivers are group 15 only";
  }
}

TEST(ServicePlaces, WithoutTheSchedulersListingOnlyTasksWithoutSecurityAreHidden) {
  fake::FakePlatform pc;
  FillServicePlaces(pc);
  // With no list to compare with, a task's absence from it proves nothing, so for cached tasks
  // only a lacking SD still counts. With no services, groups 14 to 16 stay empty.
  pc.tasks.unreachable = true;
  pc.services.unreachable = true;
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  std::vector<std::string> hidden;
  for (const TAutostartEntry& e : table) {
    EXPECT_TRUE(e.Group < group::ServiceDlls || e.Group > group::ServiceFailureCommands) << "no service list";
    if (e.Group == group::HiddenTasks) hidden.push_back(e.KeyPath.Str() + "#" + e.ValueName.Str());
  }
  // Not \Vendor\Visible or \Unlisted (both with SD); the file of \Listed is then unknown too.
  EXPECT_EQ(hidden, (std::vector<std::string>{"\\NoSd#1", "\\NoSd#2", "\\Orphan#", "\\Drop\\Dropped#1", "\\Listed#1"}));
}

// The Windows folder hides nothing: each file is resolved as Windows loads it
// and listed with its checksum wherever it lies; setting Windows' own aside is
// the signature filter's job alone.
TEST(ServicePlaces, FilesInTheWindowsFolderAreListedAsWindowsLoadsThem) {
  enum class Place { Dll, Driver, Service };
  using namespace service_start;
  // Each case gives the path as stored and the file it must lead to. For
  // \SystemRoot\System32\drivers\..\..\..\ProgramData\y.sys the root becomes C:\WINDOWS and the
  // three steps up take off drivers, System32 and WINDOWS, leaving C:\ProgramData\y.sys. An empty
  // driver path falls back to the service's name, Planted, with .sys in the drivers folder.
  const struct {
    const char* name;
    Place place;
    uint32_t startType;
    const char* stored;  // the ServiceDll, else the image path
    uint8_t group;
    const char* file;
  } cases[] = {
      {"a new service's DLL in System32", Place::Dll, Automatic, "%SystemRoot%\\system32\\evil.dll", 14,
       "C:\\WINDOWS\\system32\\evil.dll"},
      {"a manual service's DLL, started on demand", Place::Dll, Manual, "%SystemRoot%\\System32\\termsrv.dll", 14,
       "C:\\WINDOWS\\System32\\termsrv.dll"},
      {"a disabled service's DLL", Place::Dll, Disabled, "C:\\WINDOWS\\system32\\off.dll", 14,
       "C:\\WINDOWS\\system32\\off.dll"},
      {"a DLL path that leaves the Windows folder again", Place::Dll, Automatic,
       "%SystemRoot%\\..\\ProgramData\\x.dll", 14, "C:\\ProgramData\\x.dll"},
      {"a DLL by its bare name, from svchost's folder", Place::Dll, Automatic, "bare.dll", 14,
       "C:\\WINDOWS\\system32\\bare.dll"},
      {"a DLL rooted on the Windows folder's drive", Place::Dll, Automatic, "\\ProgramData\\r.dll", 14,
       "C:\\ProgramData\\r.dll"},
      {"a quoted DLL with an NT prefix", Place::Dll, Automatic, "\"\\??\\C:\\WINDOWS\\system32\\nt.dll\"", 14,
       "C:\\WINDOWS\\system32\\nt.dll"},
      {"a driver relative to the Windows folder", Place::Driver, Automatic, "System32\\drivers\\rk.sys", 15,
       "C:\\WINDOWS\\System32\\drivers\\rk.sys"},
      {"a boot driver below \\SystemRoot", Place::Driver, Boot, "\\SystemRoot\\System32\\drivers\\x.sys", 15,
       "C:\\WINDOWS\\System32\\drivers\\x.sys"},
      {"a system driver by an NT path", Place::Driver, System, "\\??\\C:\\WINDOWS\\System32\\drivers\\nt.sys", 15,
       "C:\\WINDOWS\\System32\\drivers\\nt.sys"},
      {"a driver path that leaves the folder again", Place::Driver, System,
       "\\SystemRoot\\System32\\drivers\\..\\..\\..\\ProgramData\\y.sys", 15, "C:\\ProgramData\\y.sys"},
      {"a driver without an image path, loaded by its name", Place::Driver, Boot, "", 15,
       "C:\\WINDOWS\\System32\\drivers\\Planted.sys"},
      {"an automatic service in System32", Place::Service, Automatic, "%SystemRoot%\\system32\\evilsvc.exe -run", 13,
       "C:\\WINDOWS\\system32\\evilsvc.exe"},
      {"an automatic service by an NT path with dots", Place::Service, Automatic,
       "\\??\\C:\\WINDOWS\\System32\\.\\..\\s.exe", 13, "C:\\WINDOWS\\s.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform pc;
    // The file is placed where the path should lead, so the checksum matches only when the path
    // was resolved correctly.
    pc.files.AddFile(c.file, "planted");
    // A DLL needs a svchost service to carry it, and its path goes under Parameters; for the
    // others the stored text is the image path itself.
    if (c.place == Place::Dll) {
      pc.services.Add("Planted", "Planted", "%SystemRoot%\\system32\\svchost.exe -k netsvcs", c.startType);
      pc.registry.SetExpandString(HKLM, kServices + "Planted\\Parameters", "ServiceDll", c.stored);
    } else {
      pc.services.Add("Planted", "Planted", c.stored, c.startType, c.place == Place::Driver);
    }
    AutostartPaths paths;
    AutostartTable table;
    ScanAutostart(pc.platform(), paths, table, nullptr);
    std::vector<const TAutostartEntry*> listed;
    for (const TAutostartEntry& e : table) {
      if (e.Group == c.group) listed.push_back(&e);
    }
    // EXPECT and continue, so one failing case does not keep the rest from running, and listed[0]
    // is read only when it exists.
    EXPECT_EQ(listed.size(), 1u);
    if (listed.size() != 1) continue;
    EXPECT_EQ(listed[0]->FileName.Str(), c.file);
    EXPECT_EQ(listed[0]->Value.Str(), c.stored) << "shown as stored";
    // Group 13 takes no checksum; the DLLs and drivers do, so a rewritten file is seen.
    if (c.group != group::Services) {
      EXPECT_EQ(listed[0]->Checksum, Crc("planted"));
    }
  }
}

// A Windows service's DLL exchanged for another in System32, and a Windows
// driver rewritten in place: both reach the guard's alert.
TEST(ServicePlaces, TheGuardReportsAHijackedServiceDllAndARewrittenDriver) {
  fake::FakePlatform pc;
  pc.services.Add("Netman", "Network Connections", "%SystemRoot%\\system32\\svchost.exe -k LocalSystemNetworkRestricted",
                  service_start::Manual);
  const std::string parameters = kServices + "Netman\\Parameters";
  pc.registry.SetExpandString(HKLM, parameters, "ServiceDll", "%SystemRoot%\\System32\\netman.dll");
  pc.services.Add("ndis", "NDIS", "system32\\drivers\\ndis.sys", service_start::Boot, true);
  pc.files.AddFile("C:\\WINDOWS\\System32\\netman.dll", "windows dll");
  pc.files.AddFile("C:\\WINDOWS\\system32\\drivers\\ndis.sys", "windows driver");
  AutostartPaths paths;
  AutostartTable before;
  ScanAutostart(pc.platform(), paths, before, nullptr);

  pc.files.AddFile("C:\\WINDOWS\\System32\\evil.dll", "payload");
  pc.registry.SetExpandString(HKLM, parameters, "ServiceDll", "%SystemRoot%\\System32\\evil.dll");
  // Same path, other content: for this driver only the checksum tells the two scans apart.
  pc.files.AddFile("C:\\WINDOWS\\system32\\drivers\\ndis.sys", "rootkit");
  AutostartTable after;
  ScanAutostart(pc.platform(), paths, after, nullptr);
  // The new table goes first and the old one second. A changed entry appears twice, its new state
  // under added and its old one under vanished, which is why ndis.sys is expected in both lists.
  const AlertEntries alert = CompareWithSnapshot(after, before);
  std::vector<std::string> added, vanished;
  for (const TAutostartEntry& e : alert.added) added.push_back(e.FileName.Str());
  for (const TAutostartEntry& e : alert.vanished) vanished.push_back(e.FileName.Str());
  EXPECT_EQ(added, (std::vector<std::string>{"C:\\WINDOWS\\System32\\evil.dll", "C:\\WINDOWS\\system32\\drivers\\ndis.sys"}));
  EXPECT_EQ(vanished,
            (std::vector<std::string>{"C:\\WINDOWS\\System32\\netman.dll", "C:\\WINDOWS\\system32\\drivers\\ndis.sys"}));
}

// ---- what the page does with them ----

LanguageStrings Language() {
  std::vector<std::string> lines;
  for (int i = 0; i < 240; ++i) lines.push_back("line" + std::to_string(i));
  lines[211] = "delete hidden %s running %s?";
  lines[212] = "hidden %s stays";
  return LanguageStrings(std::move(lines));
}

class ServicePlacesPage : public fake::AutostartPageTest {
 protected:
  // The machine has to be filled before Open, so that the page starts with these entries; what a
  // test adds later needs a Rescan.
  ServicePlacesPage() : AutostartPageTest(Language()) {
    FillServicePlaces(fp);
    Open();
  }
};

TEST_F(ServicePlacesPage, AServiceDllGoesIntoTheInactiveListAndComesBackWithItsType) {
  const std::string key = kServices + "Hosted\\Parameters";
  ASSERT_EQ(model.CheckChanged(RowOf(group::ServiceDlls, "Hosted Service"), false), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.registry.FindValue(HKLM, key, "ServiceDll"), nullptr);
  // A fresh start reads the list and its details from the files.
  ui::AutostartPageModel again{platform, language, prompts, guard};
  again.SetAppPath(kApp);
  again.ScanAutostart();
  std::string error;
  ASSERT_TRUE(again.LoadDatabase(error) && again.LoadInactiveList(error)) << error;
  const ui::EntryListFill& fill = again.Fill(group::ServiceDlls);
  // The size marks "not found" until the loop meets the DLL. The caption would not do for the
  // search, as both DLLs belong to the Hosted service.
  size_t row = fill.rows.size();
  for (size_t i = 0; i < fill.rows.size(); ++i) {
    // Without Parameters\ServiceDll, svchost takes the key's own: listed now too.
    if (fill.rows[i].detail == "%ProgramData%\\x\\hosted.dll") row = i;
  }
  ASSERT_LT(row, fill.rows.size());
  EXPECT_FALSE(fill.rows[row].checked);
  ASSERT_EQ(again.CheckChanged(row, true), ui::CheckOutcome::Keep);
  const RegValue* back = fp.registry.FindValue(HKLM, key, "ServiceDll");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, RegType::ExpandString) << "an expandable string stays one";
  EXPECT_EQ(back->text, "%ProgramData%\\x\\hosted.dll");
}

TEST_F(ServicePlacesPage, AFailureCommandIsSwitchedOffAndOnAsAValue) {
  const std::string key = kServices + "OwnProcess";
  const size_t row = RowOf(group::ServiceFailureCommands, "Own");
  ASSERT_EQ(model.CheckChanged(row, false), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.registry.FindValue(HKLM, key, "FailureCommand"), nullptr);
  EXPECT_NE(fp.registry.FindValue(HKLM, key, "FailureActions"), nullptr) << "only the command moves";
  ASSERT_EQ(model.CheckChanged(row, true), ui::CheckOutcome::Keep);
  const RegValue* back = fp.registry.FindValue(HKLM, key, "FailureCommand");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, RegType::String);
  EXPECT_EQ(back->text, "cmd.exe /c C:\\x\\fix.bat");
}

TEST_F(ServicePlacesPage, ADriverGoesManualAndGetsItsBootStartBack) {
  const size_t row = RowOf(group::Drivers, "bootdrv");
  ASSERT_EQ(model.CheckChanged(row, false), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.services.Find("bootdrv")->startType, service_start::Manual);
  ASSERT_EQ(model.CheckChanged(row, true), ui::CheckOutcome::Keep);
  // Boot and not automatic: switching off must keep the former start type to be able to give it
  // back.
  EXPECT_EQ(fp.services.Find("bootdrv")->startType, service_start::Boot);
}

// Windows' own boot and system drivers are listed now: switching one off may
// leave Windows unable to start, so it asks first (as for an LSA package).
TEST_F(ServicePlacesPage, ABootOrSystemDriverIsSwitchedOffOnlyAfterAWarning) {
  fp.services.Add("disk", "Disk Driver", "System32\\drivers\\disk.sys", service_start::System, true);
  Rescan();
  prompts.answers = {false};
  EXPECT_EQ(model.CheckChanged(RowOf(group::Drivers, "Disk Driver"), false), ui::CheckOutcome::Revert);
  EXPECT_EQ(fp.services.Find("disk")->startType, service_start::System) << "no: nothing changes";
  EXPECT_EQ(prompts.Texts(ScriptedPrompts::Kind::Warn), std::vector<std::string>{"line229"});
  prompts.answers = {true};
  EXPECT_EQ(model.CheckChanged(RowOf(group::Drivers, "bootdrv"), false), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.services.Find("bootdrv")->startType, service_start::Manual);
  EXPECT_EQ(prompts.Texts(ScriptedPrompts::Kind::Warn).size(), 2u);
  // An automatic driver is loaded once Windows runs: no warning.
  EXPECT_EQ(model.CheckChanged(RowOf(group::Drivers, "rootkit"), false), ui::CheckOutcome::Keep);
  EXPECT_EQ(fp.services.Find("rootkit")->startType, service_start::Manual);
  EXPECT_EQ(prompts.Texts(ScriptedPrompts::Kind::Warn).size(), 2u);
}

TEST_F(ServicePlacesPage, AHiddenTaskRefusesTheCheckMarkAndIsDeletedWhole) {
  // The detail is given too, as \NoSd has two rows, one for each program.
  size_t row = RowOf(group::HiddenTasks, "\\NoSd", "C:\\x\\h.exe -q");
  EXPECT_EQ(model.CheckChanged(row, false), ui::CheckOutcome::Revert);
  EXPECT_EQ(prompts.Texts(ScriptedPrompts::Kind::Inform), std::vector<std::string>{"line210"});
  EXPECT_NE(fp.registry.FindKey(HKLM, kTasks + "\\{A}"), nullptr);

  prompts.answers = {false};
  // True here although the answer was no, so the result alone does not tell that something was
  // deleted.
  EXPECT_TRUE(model.DeleteRow(row));
  EXPECT_NE(fp.registry.FindKey(HKLM, kTree + "\\NoSd"), nullptr) << "no: nothing changes";
  prompts.answers = {true};
  EXPECT_TRUE(model.DeleteRow(row));
  EXPECT_EQ(prompts.Texts(ScriptedPrompts::Kind::Confirm).back(), "delete hidden \\NoSd running C:\\x\\h.exe -q?");
  // Deleting one row takes the whole task: both cache keys and the task file, and with them the
  // second program.
  EXPECT_EQ(fp.registry.FindKey(HKLM, kTree + "\\NoSd"), nullptr);
  EXPECT_EQ(fp.registry.FindKey(HKLM, kTasks + "\\{A}"), nullptr);
  EXPECT_FALSE(fp.files.FileExists("C:\\WINDOWS\\system32\\Tasks\\NoSd"));
  EXPECT_NE(fp.registry.FindKey(HKLM, kTree + "\\Unlisted"), nullptr) << "other tasks stay";

  // Row numbers may have moved with the deletion, so the next task is looked up again after a new
  // scan.
  Rescan();
  row = RowOf(group::HiddenTasks, "\\Drop\\Dropped");
  prompts.answers = {true};
  EXPECT_TRUE(model.DeleteRow(row));
  EXPECT_FALSE(fp.files.FileExists("C:\\WINDOWS\\system32\\Tasks\\Drop\\Dropped"));
}

TEST(HiddenTaskRemoval, LeavesWhatBelongsToAnotherTask) {
  fake::FakePlatform pc;
  FillServicePlaces(pc);
  TAutostartEntry e = ZeroEntry();
  e.Kind = kHiddenTask;
  e.KeyPath.Assign("\\Vendor\\Visible");  // Tree there names {B}
  // Path and id do not belong together here. Both must name the same task, so neither
  // \Vendor\Visible nor {D} may be removed.
  e.RootOrSection.Assign("{D}");
  EXPECT_FALSE(places::RemoveHiddenTask(pc.platform(), e));
  EXPECT_NE(pc.registry.FindKey(HKLM, kTree + "\\Vendor\\Visible"), nullptr);
  EXPECT_NE(pc.registry.FindKey(HKLM, kTasks + "\\{D}"), nullptr);

  e.KeyPath.Assign("\\..\\..\\win.ini");
  EXPECT_FALSE(places::RemoveHiddenTask(pc.platform(), e));
  e.KeyPath.Assign("\\Orphan");
  // The id becomes part of a key path as well, so one that steps out of its key is refused, even
  // though \Orphan is a task of this machine.
  e.RootOrSection.Assign("..\\{B}");
  EXPECT_FALSE(places::RemoveHiddenTask(pc.platform(), e));
  EXPECT_NE(pc.registry.FindKey(HKLM, kTasks + "\\{B}"), nullptr);

  // A task file the cache came to know belongs to that task.
  e.Kind = kTaskFile;
  // The cache's Tree has an entry for this path, so the file may not be taken away on its own.
  e.KeyPath.Assign("\\NoSd");
  EXPECT_FALSE(places::RemoveHiddenTask(pc.platform(), e));
  EXPECT_TRUE(pc.files.FileExists("C:\\WINDOWS\\system32\\Tasks\\NoSd"));
}

TEST(HiddenTaskRemoval, TheGuardSeesAChangedCommandAsOneChangedTask) {
  TAutostartEntry a = ZeroEntry();
  a.Kind = kHiddenTask;
  a.KeyPath.Assign("\\NoSd");
  a.ValueName.Assign("1");
  a.Value.Assign("C:\\x\\h.exe");
  // Only the command differs, so both entries describe the same place: task \NoSd, action 1.
  TAutostartEntry b = a;
  b.Value.Assign("C:\\x\\other.exe");
  EXPECT_TRUE(SameLocation(a, b));
  // Another action number is another place, though the task is the same.
  b.ValueName.Assign("2");
  EXPECT_FALSE(SameLocation(a, b));
}

}  // namespace
}  // namespace kv
