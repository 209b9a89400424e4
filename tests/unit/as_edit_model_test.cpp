/*
 * Runs the OK step of the entry editor against a fake machine and checks what its registry and ini
 * files hold afterwards. A test seeds the machine, builds the record that the editor was opened
 * on, and passes it to ASEditOk with the name and value typed by the user. The record and the
 * machine are separate: seeding one does not change the other, which lets tests make them
 * disagree. Success is read from done, a refusal from error, and the effect from the machine
 * itself. EditFieldsOf is checked where the content or the locking of the two boxes matters.
 */
#include "core/ui/as_edit_model.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_platform.h"
#include "tests/fakes/run_key.h"
#include "tests/unit/shipped_language.h"

namespace kv::ui {
namespace {

using fake::kRun;

// Builds only the record; a test that needs the value to exist must also write it to the machine's
// registry. The root is kept as decimal text: 2147483649 is 0x80000001, HKEY_CURRENT_USER.
TAutostartEntry RunEntry(std::string_view name, std::string_view value) {
  TAutostartEntry e = ZeroEntry();
  e.Kind = kRegistryValue;
  e.Group = 0;
  e.RootOrSection.Assign("2147483649");
  e.KeyPath.Assign(kRun);
  e.ValueName.Assign(name);
  e.Value.Assign(value);
  return e;
}

// GoogleTest makes a new fixture for each test, so no registry value or file carries over from one
// to the next.
class ASEditTest : public ::testing::Test {
 protected:
  // Must stay declared before platform, which is initialised from it; members are initialised in
  // the order of their declaration.
  fake::FakePlatform machine;
  Platform platform = machine.platform();
  const LanguageStrings english{test::ShippedEnglishKv6()};
  // Looks the value up anew on each call and gives null when it is missing, hence the ASSERT_NE
  // before a result is first used after a write that should create it.
  const RegValue* Value(std::string_view name) { return machine.registry.FindValue(RootKey::CurrentUser, kRun, name); }
};

TEST_F(ASEditTest, ChangingOnlyTheValueWritesItUnderTheSameName) {
  machine.registry.SetString(RootKey::CurrentUser, kRun, "A", "old.exe");
  const ASEditResult result = ASEditOk(platform, english, RunEntry("A", "old.exe"), "A", "new.exe /x");
  EXPECT_TRUE(result.done) << result.error;
  ASSERT_NE(Value("A"), nullptr);
  EXPECT_EQ(Value("A")->text, "new.exe /x");
  EXPECT_EQ(Value("A")->type, RegType::String);
}

TEST_F(ASEditTest, RenameToANewNameMovesTheValue) {
  machine.registry.SetExpandString(RootKey::CurrentUser, kRun, "A", "%windir%\\a.exe");
  machine.registry.SetString(RootKey::CurrentUser, kRun, "Other", "other.exe");
  // The record's value "x" does not match the registry's text, and the rename must still go
  // through: the new text comes from the last argument, not from the record or the old value.
  const ASEditResult result = ASEditOk(platform, english, RunEntry("A", "x"), "B", "b.exe");
  EXPECT_TRUE(result.done) << result.error;
  EXPECT_EQ(Value("A"), nullptr);
  ASSERT_NE(Value("B"), nullptr);
  EXPECT_EQ(Value("B")->text, "b.exe");
  // Written as a plain string whatever the value's type was.
  EXPECT_EQ(Value("B")->type, RegType::String);
  EXPECT_EQ(Value("Other")->text, "other.exe");
}

TEST_F(ASEditTest, RenameOntoAnExistingNameIsRefusedAndWritesNothing) {
  machine.registry.SetString(RootKey::CurrentUser, kRun, "A", "a.exe");
  machine.registry.SetString(RootKey::CurrentUser, kRun, "B", "b.exe");
  // Typed in lower case to show that names collide without regard to case: "b" meets the existing
  // "B". The message quotes the name as typed.
  const ASEditResult result = ASEditOk(platform, english, RunEntry("A", "a.exe"), "b", "changed.exe");
  EXPECT_FALSE(result.done);
  EXPECT_NE(result.error.find("\"b\""), std::string::npos) << result.error;
  EXPECT_EQ(Value("A")->text, "a.exe");
  EXPECT_EQ(Value("B")->text, "b.exe");
}

// "TOOL" finds the entry's own value "Tool", which must not count as a name already taken. The
// count of one shows that no second value appeared beside it.
TEST_F(ASEditTest, ChangingOnlyTheCaseOfTheNameWritesTheSameValue) {
  machine.registry.SetString(RootKey::CurrentUser, kRun, "Tool", "t.exe");
  const ASEditResult result = ASEditOk(platform, english, RunEntry("Tool", "t.exe"), "TOOL", "t2.exe");
  EXPECT_TRUE(result.done) << result.error;
  EXPECT_EQ(Value("tool")->text, "t2.exe");
  EXPECT_EQ(machine.registry.FindKey(RootKey::CurrentUser, kRun)->values.size(), 1u);
}

TEST_F(ASEditTest, RenameOfAVanishedValueWritesTheNewName) {
  // The key has to exist, since a key that does not open is an error; only the old value is
  // missing here, and that does not stop the write.
  machine.registry.AddKey(RootKey::CurrentUser, kRun);
  EXPECT_TRUE(ASEditOk(platform, english, RunEntry("Gone", "g.exe"), "New", "n.exe").done);
  ASSERT_NE(Value("New"), nullptr);
  EXPECT_EQ(Value("New")->text, "n.exe");
}

TEST_F(ASEditTest, AKeyThatDoesNotOpenOrABadRootIsAnErrorAndWritesNothing) {
  ASEditResult result = ASEditOk(platform, english, RunEntry("A", "a.exe"), "A", "b.exe");
  EXPECT_FALSE(result.done);
  EXPECT_FALSE(result.error.empty());
  // The failed edit must open the key without creating it.
  EXPECT_EQ(machine.registry.FindKey(RootKey::CurrentUser, kRun), nullptr) << "the key was created";

  // With the key and value now present, the root text is the only thing left that can cause a
  // refusal.
  machine.registry.SetString(RootKey::CurrentUser, kRun, "A", "a.exe");
  // The whole text must be a decimal number that fits 32 bits: 4294967296 is one past the largest,
  // and the last case fails only by its trailing space.
  for (const char* root : {"", "x2147483649", "4294967296", "-1", "2147483649 "}) {
    SCOPED_TRACE(root);
    TAutostartEntry e = RunEntry("A", "a.exe");
    e.RootOrSection.Assign(root);
    result = ASEditOk(platform, english, e, "A", "b.exe");
    EXPECT_FALSE(result.done);
    EXPECT_FALSE(result.error.empty());
  }
  EXPECT_EQ(Value("A")->text, "a.exe");
}

TEST_F(ASEditTest, GroupOneWritesTheDefaultValueAndItsNameCannotChange) {
  TAutostartEntry e = RunEntry("", "\"%1\" %*");
  e.Group = 1;
  // 2147483648 is 0x80000000, HKEY_CLASSES_ROOT. The empty value name in the record stands for the
  // key's default value.
  e.RootOrSection.Assign("2147483648");
  e.KeyPath.Assign("exefile\\shell\\open\\command");
  machine.registry.SetString(RootKey::ClassesRoot, "exefile\\shell\\open\\command", "", "\"%1\" %*");
  const ASEditFields fields = EditFieldsOf(platform, e);
  EXPECT_FALSE(fields.keyEditEnabled);
  // The locked box's text goes back in as it came out, and the write must still land in the value
  // with the empty name.
  EXPECT_TRUE(ASEditOk(platform, english, e, fields.key, "\"%1\" /safe %*").done);
  EXPECT_EQ(machine.registry.FindValue(RootKey::ClassesRoot, "exefile\\shell\\open\\command", "")->text,
            "\"%1\" /safe %*");
}

TEST_F(ASEditTest, TheValueBoxShowsTheLiveValueNotTheCutRecord) {
  // 12 characters plus 300 make 312, so the record loses the last 57. Filling the box from the
  // record would make a plain OK write the shortened command back.
  const std::string longCommand = "C:\\tool.exe " + std::string(300, 'x');
  machine.registry.SetString(RootKey::CurrentUser, kRun, "Long", longCommand);
  const TAutostartEntry e = RunEntry("Long", longCommand);  // the record keeps 255 characters
  ASSERT_EQ(e.Value.length, 255);
  const ASEditFields fields = EditFieldsOf(platform, e);
  EXPECT_TRUE(fields.keyEditEnabled);
  EXPECT_EQ(fields.key, "Long");
  EXPECT_EQ(fields.value, longCommand);

  // Gone from the registry: the record's text.
  machine.registry.FindKey(RootKey::CurrentUser, kRun)->Erase("Long");
  // With no live value to read, the box falls back to the 255 characters that the record kept.
  EXPECT_EQ(EditFieldsOf(platform, e).value, e.Value.Str());
}

TEST_F(ASEditTest, IniValueIsWrittenInItsSectionAndItsNameCannotChange) {
  machine.files.AddFile("C:\\WINDOWS\\win.ini", "[windows]\r\nload=\r\nrun=old.exe\r\n");
  TAutostartEntry e = ZeroEntry();
  e.Kind = kIniValue;
  e.Group = 6;
  e.FileName.Assign("C:\\WINDOWS\\win.ini");
  e.RootOrSection.Assign("windows");
  e.ValueName.Assign("run");
  e.Value.Assign("old.exe");
  const ASEditFields fields = EditFieldsOf(platform, e);
  EXPECT_FALSE(fields.keyEditEnabled);
  EXPECT_EQ(fields.value, "old.exe");
  // The typed name differs from the record's on purpose: the write must go to "run" and must not
  // create an "ignored" key.
  EXPECT_TRUE(ASEditOk(platform, english, e, "ignored", "new.exe").done);
  std::string value;
  ASSERT_TRUE(machine.profiles.ReadString("C:\\WINDOWS\\win.ini", "windows", "run", value));
  EXPECT_EQ(value, "new.exe");
  EXPECT_FALSE(machine.profiles.KeyExists("C:\\WINDOWS\\win.ini", "windows", "ignored"));

  // A read-only ini file keeps its attributes and refuses the write.
  ASSERT_TRUE(machine.files.SetAttributes("C:\\WINDOWS\\win.ini", attr::ReadOnly));
  const ASEditResult refused = ASEditOk(platform, english, e, "run", "other.exe");
  EXPECT_FALSE(refused.done);
  EXPECT_FALSE(refused.error.empty());
  ASSERT_TRUE(machine.profiles.ReadString("C:\\WINDOWS\\win.ini", "windows", "run", value));
  EXPECT_EQ(value, "new.exe");
}

// The reasons come from kv6.lng: the German file's text in German, the English
// file's in English, each with its names filled in.
TEST_F(ASEditTest, EachRefusalIsTheLanguageFilesText) {
  const LanguageStrings german{test::ShippedLanguageLines("lang/kv6.lng")};
  machine.registry.SetString(RootKey::CurrentUser, kRun, "A", "a.exe");
  machine.registry.SetString(RootKey::CurrentUser, kRun, "B", "b.exe");
  machine.files.AddFile("C:\\WINDOWS\\win.ini", "[windows]\r\nrun=old.exe\r\n");
  ASSERT_TRUE(machine.files.SetAttributes("C:\\WINDOWS\\win.ini", attr::ReadOnly));
  // Each of these records breaks one thing only, so that each case reaches its own refusal.
  TAutostartEntry badRoot = RunEntry("A", "a.exe");
  badRoot.RootOrSection.Assign("x1");
  TAutostartEntry noKey = RunEntry("A", "a.exe");
  noKey.KeyPath.Assign("Software\\Gone");
  TAutostartEntry ini = ZeroEntry();
  ini.Kind = kIniValue;
  ini.Group = 6;
  ini.FileName.Assign("C:\\WINDOWS\\win.ini");
  ini.RootOrSection.Assign("windows");
  ini.ValueName.Assign("run");
  // The German texts are single-byte ANSI, with \xfc for the u umlaut. The literal after \xf6 is
  // split because a hex escape takes in every hex digit that follows, and the f of "ffnet" is one.
  const struct {
    const char* name;
    TAutostartEntry entry;
    const char* key;
    const char* german;
    const char* english;
  } cases[] = {
      {"bad root", badRoot, "A", "Der Hauptschl\xfcssel \"x1\" ist ung\xfcltig.", "The root key \"x1\" is not valid."},
      {"key gone", noKey, "A",
       "Der Registrierungsschl\xfcssel \"Software\\Gone\" kann nicht zum Schreiben ge\xf6""ffnet werden.",
       "The registry key \"Software\\Gone\" cannot be opened for writing."},
      {"name taken", RunEntry("A", "a.exe"), "B",
       "Der Schl\xfcssel enth\xe4lt bereits einen Wert namens \"B\"; er bleibt unver\xe4ndert.",
       "The key already holds a value named \"B\"; it is left as it is."},
      {"ini read-only", ini, "run", "Der Eintrag kann nicht in \"C:\\WINDOWS\\win.ini\" geschrieben werden.",
       "The entry cannot be written to \"C:\\WINDOWS\\win.ini\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both calls run on the same machine. The second meets the same state because a refusal writes
    // nothing.
    EXPECT_EQ(ASEditOk(platform, german, c.entry, c.key, "new.exe").error, c.german);
    EXPECT_EQ(ASEditOk(platform, english, c.entry, c.key, "new.exe").error, c.english);
  }
}

// Every key and value below `key`, as text.
void AppendKeyText(const fake::FakeRegistry::Key& key, const std::string& path, std::string& text) {
  // The type goes in as a number, so a value rewritten with the same text but another type still
  // changes the result.
  for (const auto& [name, value] : key.values) {
    text += path + " [" + name + "] " + std::to_string(static_cast<int>(value.type)) + " " + value.text + "\n";
  }
  // The path is built from the subkey's own name, not from the map's key, so the spelling of the
  // name is part of the text too.
  for (const auto& [lower, sub] : key.subkeys) AppendKeyText(*sub, path + "\\" + sub->name, text);
}

// Flattens three roots into one string, so that comparing two snapshots shows a value added,
// removed or changed under them. A root that is not found is skipped, and a key adds lines only
// through its values.
std::string RegistryText(fake::FakeRegistry& registry) {
  std::string text;
  for (RootKey root : {RootKey::ClassesRoot, RootKey::CurrentUser, RootKey::LocalMachine}) {
    if (const auto* key = registry.FindKey(root, "")) AppendKeyText(*key, std::to_string(static_cast<uint32_t>(root)), text);
  }
  return text;
}

// A file entry is edited in the text editor, not here: OK closes the dialog
// and touches nothing, not even the value or the file its record names.
TEST_F(ASEditTest, FileEntriesWriteNothing) {
  machine.registry.SetString(RootKey::CurrentUser, kRun, "x", "a.exe");
  machine.files.AddFile("C:\\Startup\\tool.lnk", "link");
  machine.files.AddFile("C:\\autoexec.bat", "@echo off\r\n");
  const std::string registryBefore = RegistryText(machine.registry);
  std::vector<std::string> fileChanges;
  // Hooked up after the seeding, so the paths collected come from the edits alone.
  machine.files.beforeChange = [&](std::string_view path) { fileChanges.emplace_back(path); };

  const struct {
    uint8_t group;
    const char* file;
  } cases[] = {{group::StartupFolders, "C:\\Startup\\tool.lnk"}, {group::StartupFiles, "C:\\autoexec.bat"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Named like a Run value as well, so that a write through either path shows.
    TAutostartEntry e = RunEntry("x", "a.exe");
    e.Kind = kFile;
    e.Group = c.group;
    e.FileName.Assign(c.file);
    // The typed value "y" differs from the stored "a.exe", so a write to the Run value would show
    // in the snapshot. The call still reports done, as there is nothing to refuse.
    EXPECT_TRUE(ASEditOk(platform, english, e, "x", "y").done);
  }
  EXPECT_EQ(RegistryText(machine.registry), registryBefore);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(fileChanges.empty()) << fileChanges.front();
  EXPECT_EQ(machine.files.writeWholeCalls, 0u);
  EXPECT_EQ(machine.files.Find("C:\\Startup\\tool.lnk")->content, "link");
  EXPECT_EQ(machine.files.Find("C:\\autoexec.bat")->content, "@echo off\r\n");
}

}  // namespace
}  // namespace kv::ui
