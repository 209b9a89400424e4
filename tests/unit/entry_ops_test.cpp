/*
 * Runs the operations on single autostart entries against an in-memory registry, file system and
 * profile store, with prompts that log their texts and give scripted answers. Deleting and
 * restoring are checked for registry values, ini keys and files. Deactivating moves a file to
 * inactive\fileN.bak and adds a line to isf.dat; reactivating finds that line, moves the copy home
 * and drops the line. Many tests therefore compare the whole of isf.dat, since a line and its copy
 * have to appear and vanish together. Failures are forced with locked files and refused writes to
 * see what each operation takes back.
 */
#include "core/entry_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/language.h"
#include "core/scanner.h"
#include "core/text.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/run_key.h"
#include "tests/fakes/scripted_prompts.h"

namespace kv {
namespace {

using fake::ScriptedPrompts;
using Kind = ScriptedPrompts::Kind;

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;
using fake::kRun;
constexpr char kApp[] = "C:\\Program Files\\Kelvane\\";
constexpr char kStartup[] = "C:\\Users\\u\\Start Menu\\Programs\\Startup";
constexpr char kCommonStartup[] = "C:\\ProgramData\\Start Menu\\Programs\\Startup";

// Lines named by their number, with the placeholders the real ones have.
LanguageStrings TestLanguage() {
  std::vector<std::string> lines;
  // Fifty lines give the indexes 0 to 49, so 46 below exists. A text fetched by a wrong number
  // shows up as "lineN" in the failed comparison.
  for (int i = 0; i < 50; ++i) lines.push_back("line" + std::to_string(i));
  lines[11] = "ask reg %s|%s|%s";
  lines[12] = "reg failed %s|%s|%s";
  lines[13] = "ask ini %s|%s|%s|%s";
  lines[14] = "ini still %s|%s|%s|%s";
  lines[15] = "ask file %s";
  lines[16] = "file failed %s";
  lines[17] = "maybe in use";
  lines[46] = "shell warning";
  return LanguageStrings(std::move(lines));
}

// The root is kept as text, made from its 32-bit handle number, so deleting has to turn that text
// back into a handle.
TAutostartEntry RegistryEntry(RootKey root, std::string_view key, std::string_view name, std::string_view value) {
  TAutostartEntry e = ZeroEntry();
  e.Kind = kRegistryValue;
  e.RootOrSection.Assign(RootKeyText(static_cast<uint32_t>(root)));
  e.KeyPath.Assign(key);
  e.ValueName.Assign(name);
  e.Value.Assign(value);
  e.Active = 1;
  return e;
}

// For an ini entry the section sits in RootOrSection and the key in ValueName; KeyPath stays
// empty.
TAutostartEntry IniEntry(std::string_view file, std::string_view section, std::string_view key,
                         std::string_view value) {
  TAutostartEntry e = ZeroEntry();
  e.Kind = kIniValue;
  e.FileName.Assign(file);
  e.RootOrSection.Assign(section);
  e.ValueName.Assign(key);
  e.Value.Assign(value);
  e.Active = 1;
  return e;
}

TAutostartEntry FileEntry(std::string_view path) {
  TAutostartEntry e = ZeroEntry();
  e.Kind = kFile;
  e.FileName.Assign(path);
  e.Active = 1;
  return e;
}

class EntryOpsTest : public ::testing::Test {
 protected:
  // Both startup folders are entered in the registry and also created, because the backup looks
  // them up under Shell Folders and skips one that does not exist.
  EntryOpsTest() {
    paths.AppPath = kApp;
    paths.WindowsDir = "C:\\WINDOWS\\";
    paths.SystemDir = "C:\\WINDOWS\\system32\\";
    fp.files.AddFolder("C:\\Program Files\\Kelvane");
    fp.registry.SetString(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Startup",
                          kStartup);
    fp.registry.SetString(HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          "Common Startup", kCommonStartup);
    fp.files.AddFolder(kStartup);
    fp.files.AddFolder(kCommonStartup);
  }

  // Prompts are logged in the fixture's own member, so they add up over a test. Tests that need a
  // fresh log or a scripted answer build their own context.
  DeleteResult Delete(const TAutostartEntry& e, bool silent) {
    const DeleteContext context{platform, paths, language, prompts};
    return DeleteEntry(context, e, silent);
  }

  // Draws the given numbers in turn, then keeps giving the last.
  MoveInactiveOptions Draws(std::vector<uint32_t> numbers) {
    MoveInactiveOptions options;
    // List and position live on the heap, shared by each copy of the callback: they outlast this
    // function, and a copied options object goes on drawing where the other stopped.
    auto shared = std::make_shared<std::vector<uint32_t>>(std::move(numbers));
    auto at = std::make_shared<size_t>(0);
    options.random = [shared, at]() {
      // The index stops at the last element: Draws({1, 2}) gives 1, 2, 2, 2 and so on. The list
      // needs at least one number.
      const uint32_t n = (*shared)[std::min(*at, shared->size() - 1)];
      ++*at;
      return n;
    };
    return options;
  }

  std::string Isf() {
    const auto* node = fp.files.Find(std::string(kApp) + "isf.dat");
    return node ? node->content : "<none>";
  }

  // Must stay declared before platform, which is built from it; members are initialised in the
  // order they are declared.
  fake::FakePlatform fp;
  Platform platform = fp.platform();
  AutostartPaths paths;
  LanguageStrings language = TestLanguage();
  ScriptedPrompts prompts;
};

// ---- DeleteEntry ----

TEST_F(EntryOpsTest, DeleteRegistryValueAsksFirstAndReportsFailure) {
  struct Case {
    const char* name;
    bool valueThere;
    bool silent;
    bool answer;
    DeleteResult expectResult;
    bool expectGone;
    std::vector<std::string> confirms;
    std::vector<std::string> informs;
  };
  // The silent case scripts the answer "no" and still expects Deleted, which shows that the answer
  // is not consulted. A missing value is reported only when not silent, though the result is
  // Failed both times.
  const Case cases[] = {
      {"cancelled", true, false, false, DeleteResult::Cancelled, false, {"ask reg C:\\x.exe|X|" + std::string(kRun)}, {}},
      {"confirmed", true, false, true, DeleteResult::Deleted, true, {"ask reg C:\\x.exe|X|" + std::string(kRun)}, {}},
      {"missing value", false, false, true, DeleteResult::Failed, false,
       {"ask reg C:\\x.exe|X|" + std::string(kRun)}, {"reg failed C:\\x.exe|X|" + std::string(kRun)}},
      {"silent", true, true, false, DeleteResult::Deleted, true, {}, {}},
      {"silent, missing value", false, true, true, DeleteResult::Failed, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own registry and prompt log, so a value deleted in one case cannot affect
    // the next.
    fake::FakePlatform local;
    Platform p = local.platform();
    ScriptedPrompts asked;
    asked.answers = {c.answer};
    local.registry.AddKey(HKCU, kRun);
    if (c.valueThere) local.registry.SetString(HKCU, kRun, "X", "C:\\x.exe");
    const DeleteContext context{p, paths, language, asked};
    EXPECT_EQ(DeleteEntry(context, RegistryEntry(HKCU, kRun, "X", "C:\\x.exe"), c.silent), c.expectResult);
    // A value that was never there is absent afterwards too, although its case has expectGone
    // false; hence the second half of the condition.
    EXPECT_EQ(local.registry.FindValue(HKCU, kRun, "X") == nullptr, c.expectGone || !c.valueThere);
    EXPECT_EQ(asked.Texts(Kind::Confirm), c.confirms);
    EXPECT_EQ(asked.Texts(Kind::Inform), c.informs);
  }
}

TEST_F(EntryOpsTest, DeleteRegistryValueWithRootThatIsNoHandleFails) {
  // 4294967296 is 2^32, one more than a 32-bit handle can hold; cut to 32 bits it would become 0
  // instead of being refused.
  for (const char* root : {"", "abc", "4294967296", "-1"}) {
    SCOPED_TRACE(root);
    TAutostartEntry e = RegistryEntry(HKCU, kRun, "X", "x");
    e.RootOrSection.Assign(root);
    EXPECT_EQ(Delete(e, true), DeleteResult::Failed);
  }
}

TEST_F(EntryOpsTest, DeleteLoadOfReadOnlyWinIniKeepsItReadOnly) {
  const std::string winIni = "C:\\WINDOWS\\win.ini";
  fp.files.AddFile(winIni, "[windows]\r\nload=C:\\a.exe\r\nrun=\r\n", attr::ReadOnly | attr::Archive);
  // No answer is scripted here, and the result shows that an unscripted question counts as
  // confirmed.
  EXPECT_EQ(Delete(IniEntry(winIni, "windows", "load", "C:\\a.exe"), false), DeleteResult::Deleted);
  EXPECT_FALSE(fp.profiles.KeyExists(winIni, "windows", "load"));
  EXPECT_TRUE(fp.profiles.KeyExists(winIni, "windows", "run"));
  EXPECT_EQ(fp.files.Find(winIni)->attributes, attr::ReadOnly | attr::Archive);
  // The question names key, section, file and value in that order, which is not the order of the
  // record's fields.
  EXPECT_EQ(prompts.Texts(Kind::Confirm), std::vector<std::string>{"ask ini load|windows|" + winIni + "|C:\\a.exe"});
}

TEST_F(EntryOpsTest, IniKeyStillThereIsReported) {
  const std::string winIni = "C:\\WINDOWS\\win.ini";
  fp.files.AddFile(winIni, "[windows]\r\nload=C:\\a.exe\r\n");
  // A write that the system refuses leaves the key in place.
  fp.files.failWrite = [](std::string_view) { return true; };
  // The user agreed, so the failure shows only in the key that is still there; the message repeats
  // the same four texts as the question.
  EXPECT_EQ(Delete(IniEntry(winIni, "windows", "load", "C:\\a.exe"), false), DeleteResult::Failed);
  EXPECT_EQ(prompts.Texts(Kind::Inform),
            std::vector<std::string>{"ini still load|windows|" + winIni + "|C:\\a.exe"});
}

TEST_F(EntryOpsTest, ShellLineOfSystemIniIsWarnedAboutEvenWhenSilent) {
  const std::string systemIni = "C:\\WINDOWS\\system.ini";
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    // Written anew for each round, so both start with the shell line in place.
    fp.files.AddFile(systemIni, "[boot]\r\nshell=Explorer.exe\r\n");
    ScriptedPrompts asked;
    asked.answers = {ok};
    const DeleteContext context{platform, paths, language, asked};
    // Spelled as the scanner may find it: other case than the Windows folder.
    EXPECT_EQ(DeleteEntry(context, IniEntry("c:\\windows\\SYSTEM.INI", "Boot", "Shell", "Explorer.exe"), true),
              ok ? DeleteResult::Deleted : DeleteResult::Cancelled);
    EXPECT_EQ(asked.Texts(Kind::Warn), std::vector<std::string>{"shell warning"});
    EXPECT_EQ(fp.profiles.KeyExists(systemIni, "boot", "shell"), !ok);
  }
  // Another shell program is no reason to warn.
  fp.files.AddFile(systemIni, "[boot]\r\nshell=progman.exe\r\n");
  ScriptedPrompts asked;
  EXPECT_EQ(DeleteEntry(DeleteContext{platform, paths, language, asked},
                        IniEntry(systemIni, "boot", "shell", "progman.exe"), true),
            DeleteResult::Deleted);
  // The whole log is empty, so neither a warning nor a question of another kind was shown.
  EXPECT_TRUE(asked.shown.empty());
}

TEST_F(EntryOpsTest, FileThatCannotBeDeletedIsReportedInTwoLinesAndKeepsItsAttributes) {
  const std::string file = std::string(kStartup) + "\\tool.exe";
  // Read-only as well as locked: an attempt that clears the attributes first has to put them back
  // when the deletion fails.
  fp.files.AddFile(file, "MZ", attr::ReadOnly | attr::Hidden);
  fp.files.SetLocked(file);
  EXPECT_EQ(Delete(FileEntry(file), false), DeleteResult::Failed);
  // The two language lines, 16 and 17, are joined by a single carriage return into one message.
  EXPECT_EQ(prompts.Texts(Kind::Inform), std::vector<std::string>{"file failed " + file + "\rmaybe in use"});
  EXPECT_EQ(fp.files.Find(file)->attributes, attr::ReadOnly | attr::Hidden);

  fp.files.SetLocked(file, false);
  // With the lock gone the same file is deleted although it is still read-only, and without a
  // question.
  EXPECT_EQ(Delete(FileEntry(file), true), DeleteResult::Deleted);
  EXPECT_FALSE(fp.files.FileExists(file));
}

// ---- isf.dat lines ----

TEST(IsfLine, OnlyOurLinesAreActedOn) {
  struct Case {
    std::string line;
    bool ours;
    IsfLine parsed;
  };
  // A stored name is "file" and one to four digits: file0 and file4711 pass, file and file12345 do
  // not. A bar inside the quotes belongs to the path, but a further field after the attributes
  // makes the line foreign. The attributes may be negative but must be a number to the end, so 3x
  // is refused.
  const Case cases[] = {
      {"file4711|\"C:\\a b\\x.lnk\"|32", true, {"file4711", "C:\\a b\\x.lnk", 32}},
      {"file0|\"C:\\x\"|-1", true, {"file0", "C:\\x", -1}},
      {"file12|\"C:\\odd|name.lnk\"|1", true, {"file12", "C:\\odd|name.lnk", 1}},
      {"file12|C:\\unquoted|1", true, {"file12", "C:\\unquoted", 1}},
      {"file12345|\"C:\\x\"|1", false, {}},
      {"file|\"C:\\x\"|1", false, {}},
      {"..\\..\\boot|\"C:\\x\"|1", false, {}},
      {"file1a|\"C:\\x\"|1", false, {}},
      {"file1|\"C:\\x\"", false, {}},
      {"file1|\"C:\\x\"|1|2", false, {}},
      {"file1|\"C:\\x\"|", false, {}},
      {"file1|\"C:\\x\"|3x", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Filled with a marker beforehand, so a refused line can be seen to leave the stored name
    // alone.
    IsfLine parsed{"untouched", "", 7};
    ASSERT_EQ(ParseIsfLine(c.line, parsed), c.ours);
    if (c.ours) {
      EXPECT_EQ(parsed.storedName, c.parsed.storedName);
      EXPECT_EQ(parsed.homePath, c.parsed.homePath);
      EXPECT_EQ(parsed.attributes, c.parsed.attributes);
    } else {
      EXPECT_EQ(parsed.storedName, "untouched");
    }
  }
  // Writing gives back the quoted form the parser reads, including a negative attribute value.
  EXPECT_EQ(FormatIsfLine({"file7", "C:\\a b\\x.lnk", -1}), "file7|\"C:\\a b\\x.lnk\"|-1");
}

// ---- MoveFileToInactive, MoveFileBackFromInactive ----

TEST_F(EntryOpsTest, DeactivateAndReactivateMoveTheFileAndKeepItsAttributes) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  fp.files.AddFile(link, "link", attr::ReadOnly | attr::Archive);
  // The draw of 4711 becomes the stored name file4711, which names both the copy in the inactive
  // folder and the line in isf.dat.
  ASSERT_TRUE(MoveFileToInactive(platform, kApp, link, Draws({4711})));
  EXPECT_FALSE(fp.files.FileExists(link));
  const auto* stored = fp.files.Find(std::string(kApp) + "inactive\\file4711.bak");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->content, "link");
  // 33 is read-only (1) plus archive (32). The line keeps the attributes, and reactivating has to
  // bring them back.
  EXPECT_EQ(Isf(), "file4711|\"" + link + "\"|33\r\n");

  ASSERT_TRUE(MoveFileBackFromInactive(platform, kApp, link));
  ASSERT_TRUE(fp.files.FileExists(link));
  EXPECT_EQ(fp.files.Find(link)->content, "link");
  EXPECT_EQ(fp.files.Find(link)->attributes, attr::ReadOnly | attr::Archive);
  EXPECT_FALSE(fp.files.FileExists(std::string(kApp) + "inactive\\file4711.bak"));
  // Taking out the last line leaves an empty isf.dat; the file itself is not removed.
  EXPECT_EQ(Isf(), "");
}

TEST_F(EntryOpsTest, OtherLinesOfIsfDatStayAsTheyAre) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  // The second line names the same link but has no number as its attributes, so it is not one of
  // ours. It must not be picked for reactivating and has to survive both rewrites byte for byte.
  const std::string foreign = "a line of someone else\r\nfile1|\"" + link + "\"|oops\r\n";
  fp.files.AddFile(std::string(kApp) + "isf.dat", foreign);
  fp.files.AddFile(link, "link");
  ASSERT_TRUE(MoveFileToInactive(platform, kApp, link, Draws({5})));
  EXPECT_EQ(Isf(), foreign + "file5|\"" + link + "\"|32\r\n");
  ASSERT_TRUE(MoveFileBackFromInactive(platform, kApp, link));
  EXPECT_EQ(Isf(), foreign);
}

TEST_F(EntryOpsTest, HomePathMatchesCaseSensitivelyAndTheFirstLineCounts) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  const std::string lower = AsciiLower(link);
  fp.files.AddFile(std::string(kApp) + "inactive\\file1.bak", "first");
  fp.files.AddFile(std::string(kApp) + "inactive\\file2.bak", "second");
  fp.files.AddFile(std::string(kApp) + "inactive\\file3.bak", "other case");
  // The line for file3 comes first but differs in case, so it is passed over. Of the two exact
  // matches, file1 is used and file2 keeps its line.
  fp.files.AddFile(std::string(kApp) + "isf.dat", "file3|\"" + lower + "\"|32\r\nfile1|\"" + link +
                                                        "\"|32\r\nfile2|\"" + link + "\"|32\r\n");
  ASSERT_TRUE(MoveFileBackFromInactive(platform, kApp, link));
  EXPECT_EQ(fp.files.Find(link)->content, "first");
  EXPECT_EQ(Isf(), "file3|\"" + lower + "\"|32\r\nfile2|\"" + link + "\"|32\r\n");
}

TEST_F(EntryOpsTest, ReactivatingReplacesAFilePutAtTheHomePathAgain) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  fp.files.AddFile(link, "old");
  ASSERT_TRUE(MoveFileToInactive(platform, kApp, link, Draws({9})));
  // The newcomer is read-only, so putting the old file back has to overwrite a file that is
  // protected against writing.
  fp.files.AddFile(link, "new one", attr::ReadOnly);
  ASSERT_TRUE(MoveFileBackFromInactive(platform, kApp, link));
  EXPECT_EQ(fp.files.Find(link)->content, "old");
}

TEST_F(EntryOpsTest, ReactivatingWithoutItsLineOrStoredCopyChangesNothing) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  EXPECT_FALSE(MoveFileBackFromInactive(platform, kApp, link));
  // A failed search does not create isf.dat.
  EXPECT_EQ(Isf(), "<none>");

  fp.files.AddFile(link, "x");
  ASSERT_TRUE(MoveFileToInactive(platform, kApp, link, Draws({3})));
  const std::string before = Isf();
  // Now the line is there but its copy is not. The line must stay, and nothing may appear at the
  // home path.
  ASSERT_TRUE(fp.files.Delete(std::string(kApp) + "inactive\\file3.bak"));
  EXPECT_FALSE(MoveFileBackFromInactive(platform, kApp, link));
  EXPECT_EQ(Isf(), before);
  EXPECT_FALSE(fp.files.FileExists(link));
}

// The first copy belongs to a record still listed: it stays, with its line.
TEST_F(EntryOpsTest, DeactivatingAgainKeepsTheOlderCopyAndItsLine) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  fp.files.AddFile(link, "first");
  std::string firstName;
  ASSERT_TRUE(MoveFileToInactive(platform, kApp, link, Draws({1}), &firstName));
  EXPECT_EQ(firstName, "file1");
  fp.files.AddFile(link, "second", attr::Hidden);
  std::string secondName;
  // The first draw, 1, is taken by the older copy, so the second one counts and the name becomes
  // file2.
  ASSERT_TRUE(MoveFileToInactive(platform, kApp, link, Draws({1, 2}), &secondName));
  EXPECT_EQ(secondName, "file2");
  EXPECT_EQ(fp.files.Find(std::string(kApp) + "inactive\\file1.bak")->content, "first");
  // Both lines carry the same home path and differ in stored name and attributes: 32 is archive, 2
  // is hidden.
  EXPECT_EQ(Isf(), "file1|\"" + link + "\"|32\r\nfile2|\"" + link + "\"|2\r\n");

  MoveInactiveOptions second;
  // The stored name selects the line. Without it the first line with this home path would win, and
  // "first" would come back instead.
  second.storedName = "file2";
  ASSERT_TRUE(MoveFileBackFromInactive(platform, kApp, link, second));
  EXPECT_EQ(fp.files.Find(link)->content, "second");
  EXPECT_EQ(fp.files.Find(link)->attributes, attr::Hidden);
  EXPECT_EQ(Isf(), "file1|\"" + link + "\"|32\r\n");
}

// A line whose copy went missing (an antivirus program, a hand) still belongs
// to its record: its name is never drawn for a new copy.
TEST_F(EntryOpsTest, ANameStillInIsfDatIsNotDrawnAgain) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  const std::string other = std::string(kStartup) + "\\Other.lnk";
  fp.files.AddFolder(std::string(kApp) + "inactive");
  fp.files.AddFile(std::string(kApp) + "isf.dat", "file77|\"" + other + "\"|32\r\n");
  fp.files.AddFile(link, "new");
  std::string name;
  // No file77.bak exists, so a check of the folder alone would accept 77; the line in isf.dat is
  // what rules it out.
  ASSERT_TRUE(MoveFileToInactive(platform, kApp, link, Draws({77, 78}), &name));
  EXPECT_EQ(name, "file78");
  EXPECT_FALSE(fp.files.FileExists(std::string(kApp) + "inactive\\file77.bak"));
  EXPECT_EQ(Isf(), "file77|\"" + other + "\"|32\r\nfile78|\"" + link + "\"|32\r\n");
}

// When the rollback cannot take the line back out of isf.dat, the copy it
// names stays with it, so the line never names a missing copy.
TEST_F(EntryOpsTest, ARollbackThatCannotRewriteIsfDatKeepsTheCopyItsLineNames) {
  const std::string program = std::string(kStartup) + "\\running.exe";
  fp.files.AddFile(program, "MZ");
  fp.files.SetLocked(program);
  fp.files.AddFile(std::string(kApp) + "isf.dat", "kept\r\n");
  int isfWrites = 0;
  // The counter moves only for writes to isf.dat, as the path is tested first. Write 1 adds the
  // line and succeeds; write 2, which should remove it after the locked source could not be
  // deleted, is refused.
  fp.files.failWrite = [&](std::string_view path) { return path.ends_with("isf.dat") && ++isfWrites == 2; };
  EXPECT_FALSE(MoveFileToInactive(platform, kApp, program, Draws({8})));
  EXPECT_EQ(isfWrites, 2);
  EXPECT_TRUE(fp.files.FileExists(program));
  EXPECT_EQ(Isf(), "kept\r\nfile8|\"" + program + "\"|32\r\n");
  ASSERT_TRUE(fp.files.FileExists(std::string(kApp) + "inactive\\file8.bak"));
  // ... and the name stays taken.
  fp.files.failWrite = nullptr;
  fp.files.SetLocked(program, false);
  std::string name;
  // The copy and line left behind hold file8, so the draw of 8 is rejected and 9 is taken.
  ASSERT_TRUE(MoveFileToInactive(platform, kApp, program, Draws({8, 9}), &name));
  EXPECT_EQ(name, "file9");
}

TEST_F(EntryOpsTest, DeactivatingFailsWhenEveryStoredNameIsTaken) {
  // file0 to file9999 are all the names that up to four digits allow without leading zeros.
  for (int n = 0; n < 10000; ++n) {
    fp.files.AddFile(std::string(kApp) + "inactive\\file" + std::to_string(n) + ".bak");
  }
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  fp.files.AddFile(link, "x");
  // The draw stays at 42 for good, so the search has to end by itself and not wait for a free
  // number to be drawn.
  EXPECT_FALSE(MoveFileToInactive(platform, kApp, link, Draws({42})));
  EXPECT_TRUE(fp.files.FileExists(link));
  EXPECT_EQ(Isf(), "<none>");

  // One free name is found even when the draws keep hitting taken ones.
  ASSERT_TRUE(fp.files.Delete(std::string(kApp) + "inactive\\file17.bak"));
  // Draws alone would never reach 17, so the free name has to be found by going through the names.
  ASSERT_TRUE(MoveFileToInactive(platform, kApp, link, Draws({42})));
  EXPECT_EQ(fp.files.Find(std::string(kApp) + "inactive\\file17.bak")->content, "x");
}

TEST_F(EntryOpsTest, ASourceThatCannotBeDeletedTakesTheCopyAndTheLineBack) {
  const std::string program = std::string(kStartup) + "\\running.exe";
  fp.files.AddFile(program, "MZ", attr::ReadOnly);
  fp.files.SetLocked(program);
  const std::string foreign = "kept\r\n";
  fp.files.AddFile(std::string(kApp) + "isf.dat", foreign);
  // The locked source fails at the last step, when the copy and its line already exist. Both are
  // taken back, and the read-only attribute is on the source again.
  EXPECT_FALSE(MoveFileToInactive(platform, kApp, program, Draws({8})));
  EXPECT_TRUE(fp.files.FileExists(program));
  EXPECT_EQ(fp.files.Find(program)->attributes, attr::ReadOnly);
  EXPECT_FALSE(fp.files.FileExists(std::string(kApp) + "inactive\\file8.bak"));
  EXPECT_EQ(Isf(), foreign);

  // Without an isf.dat before, an empty one is left: it names no copy.
  ASSERT_TRUE(fp.files.Delete(std::string(kApp) + "isf.dat"));
  EXPECT_FALSE(MoveFileToInactive(platform, kApp, program, Draws({8})));
  EXPECT_EQ(Isf(), "");
}

TEST_F(EntryOpsTest, AFailedSaveOfIsfDatLeavesTheFileWhereItWas) {
  const std::string link = std::string(kStartup) + "\\Tool.lnk";
  fp.files.AddFile(link, "x");
  fp.files.failWrite = [](std::string_view path) { return path.ends_with("isf.dat"); };
  // The source may be deleted only once its line is saved; otherwise nothing would record where
  // the copy belongs. As the save fails, the copy is removed and the source stays.
  EXPECT_FALSE(MoveFileToInactive(platform, kApp, link, Draws({8})));
  EXPECT_TRUE(fp.files.FileExists(link));
  EXPECT_FALSE(fp.files.FileExists(std::string(kApp) + "inactive\\file8.bak"));

  fp.files.failWrite = nullptr;
  ASSERT_TRUE(MoveFileToInactive(platform, kApp, link, Draws({8})));
  fp.files.failWrite = [](std::string_view path) { return path.ends_with("isf.dat"); };
  // The same refusal on the way back: the stored copy must remain and no file may be left at the
  // home path, or the line would no longer match the copy it names.
  EXPECT_FALSE(MoveFileBackFromInactive(platform, kApp, link));
  EXPECT_FALSE(fp.files.FileExists(link));
  EXPECT_TRUE(fp.files.FileExists(std::string(kApp) + "inactive\\file8.bak"));
}

TEST_F(EntryOpsTest, AMissingSourceFailsWithoutALine) {
  // Fails before isf.dat is touched, so the file is not even created.
  EXPECT_FALSE(MoveFileToInactive(platform, kApp, "C:\\nowhere\\x.exe", Draws({1})));
  EXPECT_EQ(Isf(), "<none>");
}

// ---- BackupStartupFiles ----

TEST_F(EntryOpsTest, BackupCopiesEachNameOnceAndKeepsTheFirstCopy) {
  fp.files.AddFile(std::string(kStartup) + "\\a.lnk", "a1");
  fp.files.AddFile(std::string(kStartup) + "\\desktop.ini", "ini", attr::Hidden | attr::System);
  // Only files are copied, so this subfolder must not show up in the backup.
  fp.files.AddFolder(std::string(kStartup) + "\\sub");
  fp.files.AddFile(std::string(kCommonStartup) + "\\b.exe", "b1");
  BackupStartupFiles(platform, kApp);
  const std::string backup = std::string(kApp) + "backup\\";
  EXPECT_EQ(fp.files.Find(backup + "a.lnk")->content, "a1");
  EXPECT_EQ(fp.files.Find(backup + "b.exe")->content, "b1");
  EXPECT_TRUE(fp.files.FileExists(backup + "desktop.ini"));
  EXPECT_EQ(fp.files.Find(backup + "sub"), nullptr);

  // The startup file changes after its first backup. The second run must neither overwrite the
  // copy nor store the new content under another name, so the number of items is compared as well.
  fp.files.AddFile(std::string(kStartup) + "\\a.lnk", "a2");
  std::vector<FolderItem> before;
  ASSERT_TRUE(fp.files.ListFolder(backup, before));
  BackupStartupFiles(platform, kApp);
  std::vector<FolderItem> after;
  ASSERT_TRUE(fp.files.ListFolder(backup, after));
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(fp.files.Find(backup + "a.lnk")->content, "a1");
}

TEST_F(EntryOpsTest, BackupSkipsAMissingFolder) {
  // Only the user's folder is pointed at a missing path; the common one must still be backed up
  // after the first cannot be listed.
  fp.registry.SetString(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Startup",
                        "C:\\gone");
  fp.files.AddFile(std::string(kCommonStartup) + "\\b.exe", "b1");
  BackupStartupFiles(platform, kApp);
  EXPECT_TRUE(fp.files.FileExists(std::string(kApp) + "backup\\b.exe"));
}

// ---- RestoreEntry ----

TEST_F(EntryOpsTest, RestoreWritesBackEachKind) {
  // The key does not exist yet, so restoring has to create it along with the value.
  EXPECT_TRUE(RestoreEntry(platform, kApp, RegistryEntry(HKCU, "Software\\New\\Key", "X", "C:\\x.exe")));
  ASSERT_NE(fp.registry.FindValue(HKCU, "Software\\New\\Key", "X"), nullptr);
  EXPECT_EQ(fp.registry.FindValue(HKCU, "Software\\New\\Key", "X")->text, "C:\\x.exe");

  const std::string winIni = "C:\\WINDOWS\\win.ini";
  fp.files.AddFile(winIni, "[windows]\r\n");
  EXPECT_TRUE(RestoreEntry(platform, kApp, IniEntry(winIni, "windows", "load", "C:\\a.exe")));
  std::string value;
  EXPECT_TRUE(fp.profiles.ReadString(winIni, "windows", "load", value));
  EXPECT_EQ(value, "C:\\a.exe");

  const std::string link = std::string(kStartup) + "\\a.lnk";
  fp.files.AddFile(link, "a1");
  fp.files.AddFile("C:\\a.exe", "program");
  // The shell is told where the backup copy of the link points. The record below names the same
  // target in Detail and carries its CRC-32, so record and backup agree.
  fp.shell.AddLink(std::string(kApp) + "backup\\a.lnk", "C:\\a.exe");
  BackupStartupFiles(platform, kApp);
  // The backup has to run before this deletion, as its copy is then the only source for the
  // restore.
  ASSERT_TRUE(fp.files.Delete(link));
  TAutostartEntry vanished = FileEntry(link);
  vanished.Detail.Assign("C:\\a.exe");
  vanished.Checksum = FileCrc32(fp.files, "C:\\a.exe");
  EXPECT_TRUE(RestoreEntry(platform, kApp, vanished));
  EXPECT_EQ(fp.files.Find(link)->content, "a1");
  // Only names a startup folder held can come back.
  EXPECT_FALSE(RestoreEntry(platform, kApp, FileEntry("C:\\autoexec.bat")));
}

TEST_F(EntryOpsTest, RestoreIntoAReadOnlyIniFileClearsAndPutsBackItsAttribute) {
  const std::string winIni = "C:\\WINDOWS\\win.ini";
  fp.files.AddFile(winIni, "[windows]\r\nrun=C:\\r.exe\r\n", attr::ReadOnly | attr::Archive);
  // Restoring meets the same read-only file as deleting does: the key must be written and both
  // attribute bits must be there afterwards.
  EXPECT_TRUE(RestoreEntry(platform, kApp, IniEntry(winIni, "windows", "load", "C:\\a.exe")));
  std::string value;
  EXPECT_TRUE(fp.profiles.ReadString(winIni, "windows", "load", value));
  EXPECT_EQ(value, "C:\\a.exe");
  EXPECT_EQ(fp.files.Find(winIni)->attributes, attr::ReadOnly | attr::Archive);
  // A file that refuses the write still gets its attribute back, and the result says so.
  fp.files.failWrite = [](std::string_view) { return true; };
  EXPECT_FALSE(RestoreEntry(platform, kApp, IniEntry(winIni, "windows", "run2", "C:\\b.exe")));
  EXPECT_EQ(fp.files.Find(winIni)->attributes, attr::ReadOnly | attr::Archive);
}

}  // namespace
}  // namespace kv
