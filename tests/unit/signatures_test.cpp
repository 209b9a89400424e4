/*
 * Takes signature handling from the verifier's raw answer up to the words a user reads, against a
 * fake platform whose files and verifier answers the tests set by hand. The later tests follow one
 * entry's path: its program is found, the file is verified directly or through a cache, its signed
 * names are read, and the verdict is shown, saved or used to hide the entry. The fake's answers
 * are looked up by lower-cased path and set apart from the file's bytes, so a test that changes a
 * file also sets the answer it wants. The fake's call counters tell a fresh verification from a
 * remembered one.
 */
#include "core/signature_cache.h"
#include "core/signatures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/file_hash.h"
#include "core/language.h"
#include "core/paths.h"
#include "core/ui/guard_model.h"
#include "core/ui/publisher_column.h"
#include "core/ui/report_model.h"
#include "core/ui/signature_view.h"

#include "tests/fakes/fake_platform.h"

namespace kv {
namespace {

using ui::PublisherColumn;
using ui::VerifyEntries;

// The three texts are subject, issuer and thumbprint. Chains in these tests run from the signer's
// own certificate to the root, and Signer() is expected to give the subject of the first one.
const SignerCertificate kLeaf{"Example Maker", "Example CA", "1111111111111111111111111111111111111111"};
const SignerCertificate kRoot{"Example CA", "Example CA", "2222222222222222222222222222222222222222"};
// The subject is one the shipped table accepts as Windows' own. It counts only together with a
// root from that table, so the tests pair it with different roots to change the outcome.
const SignerCertificate kWindowsLeaf{"Microsoft Windows", "Microsoft Windows Production PCA 2011",
                                     "3333333333333333333333333333333333333333"};
// This root is not in the shipped table, so a chain ending here is refused until a test adds the
// thumbprint to its own copy of the table.
const SignerCertificate kTestRoot{"Kelvane Test Root", "Kelvane Test Root", "abcdefabcdefabcdefabcdefabcdefabcdefabcd"};

// The defaults describe an ordinary two-certificate chain without errors or time stamp. The chain
// is filled in even for results such as NoSignature, which lets a test prove that the
// classification leaves a signer out although one was handed in. Pass {} as the chain for the case
// without a signer.
SignatureFacts Facts(TrustResult result, uint32_t chainErrors = 0, bool stamped = false,
                     std::vector<SignerCertificate> chain = {kLeaf, kRoot}) {
  SignatureFacts f;
  f.result = result;
  f.chainErrors = chainErrors;
  f.timeStamped = stamped;
  f.chain = std::move(chain);
  return f;
}

// A Good result alone does not decide the state: the chain's error bits can still lower it.
// NotTimeValid, for example, turns Good into Expired, but the same bit with a time stamp stays
// Valid, because the signature was made while the certificate was in force.
TEST(SignaturesTest, ClassifiesTheVerifierAnswerTogetherWithTheChain) {
  struct Row {
    const char* name;
    SignatureFacts facts;
    SignatureState state;
  };
  // The first seven rows are all Good and differ only in chain errors, time stamp and chain. The
  // other rows change the result itself and leave the chain free of errors, so each group tests
  // one input at a time.
  const Row rows[] = {
      {"good", Facts(TrustResult::Good), SignatureState::Valid},
      {"good but the chain's root is untrusted", Facts(TrustResult::Good, chain_error::UntrustedRoot),
       SignatureState::UntrustedRoot},
      {"good but the chain is partial", Facts(TrustResult::Good, chain_error::PartialChain),
       SignatureState::UntrustedRoot},
      {"good but a signature in the chain is bad", Facts(TrustResult::Good, chain_error::NotSignatureValid),
       SignatureState::Invalid},
      {"expired, no time stamp", Facts(TrustResult::Good, chain_error::NotTimeValid), SignatureState::Expired},
      {"expired, time stamped", Facts(TrustResult::Good, chain_error::NotTimeValid, true), SignatureState::Valid},
      {"good without any signer", Facts(TrustResult::Good, 0, false, {}), SignatureState::Invalid},
      {"changed after signing", Facts(TrustResult::BadDigest), SignatureState::Invalid},
      {"other failure", Facts(TrustResult::OtherError), SignatureState::Invalid},
      {"untrusted root", Facts(TrustResult::UntrustedRoot), SignatureState::UntrustedRoot},
      {"expired", Facts(TrustResult::Expired), SignatureState::Expired},
      {"unsigned", Facts(TrustResult::NoSignature), SignatureState::Unsigned},
      {"gone", Facts(TrustResult::NotFound), SignatureState::Missing},
      {"locked", Facts(TrustResult::CannotOpen), SignatureState::Unreadable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SignatureInfo info = ClassifySignature(row.facts);
    EXPECT_EQ(info.state, row.state);
    // A name is expected for each state that comes from a signature that was read, even a bad or
    // expired one. The unsigned, missing and unreadable rows carry the default chain too, so an
    // empty name there shows that the state decides and not an empty list.
    const bool hasSigner = row.state != SignatureState::Unsigned && row.state != SignatureState::Missing &&
                           row.state != SignatureState::Unreadable && !row.facts.chain.empty();
    EXPECT_EQ(info.Signer(), hasSigner ? "Example Maker" : "");
  }
}

// The file exists but has neither an embedded signature nor a catalog, so it verifies as Unsigned
// until a test adds an answer for it.
struct SignatureVerifyTest : ::testing::Test {
  fake::FakePlatform pc;
  const std::string file = "C:\\Tools\\tool.exe";
  void SetUp() override { pc.files.AddFile(file, "MZ program"); }
};

// The empty call list is the real check. A catalog lookup would not change the state here, so the
// state alone could not show that the lookup was left out.
TEST_F(SignatureVerifyTest, EmbeddedSignatureWinsAndCatalogsAreNotAsked) {
  pc.signatures.embedded[fake::Lower(file)] = Facts(TrustResult::Good);
  const SignatureInfo info = VerifyFile(pc.signatures, pc.files, file);
  EXPECT_EQ(info.state, SignatureState::Valid);
  EXPECT_FALSE(info.byCatalog);
  EXPECT_TRUE(pc.signatures.catalogCalls.empty());
}

// Three lookups of the same file: with no catalog, with one under SHA-1 only, and with one under
// each hash. The recorded calls show the order and where the search stops.
TEST_F(SignatureVerifyTest, UnsignedFileIsLookedUpInCatalogsBySha256ThenSha1) {
  EXPECT_EQ(VerifyFile(pc.signatures, pc.files, file).state, SignatureState::Unsigned);
  EXPECT_EQ(pc.signatures.catalogCalls, (std::vector<CatalogHash>{CatalogHash::Sha256, CatalogHash::Sha1}));

  // The fake adds each call to this list, so it is emptied before a step that looks at the calls
  // of that step alone.
  pc.signatures.catalogCalls.clear();
  pc.signatures.catalogs[{fake::Lower(file), CatalogHash::Sha1}] = Facts(TrustResult::Good, 0, false, {kWindowsLeaf, kRoot});
  const SignatureInfo info = VerifyFile(pc.signatures, pc.files, file);
  EXPECT_EQ(info.state, SignatureState::Valid);
  EXPECT_TRUE(info.byCatalog);
  EXPECT_EQ(info.Signer(), "Microsoft Windows");

  pc.signatures.catalogCalls.clear();
  // The good SHA-1 catalog of the step before is still in place. Invalid therefore proves that the
  // bad SHA-256 answer ended the search instead of falling through to the good one.
  pc.signatures.catalogs[{fake::Lower(file), CatalogHash::Sha256}] = Facts(TrustResult::BadDigest);
  EXPECT_EQ(VerifyFile(pc.signatures, pc.files, file).state, SignatureState::Invalid);
  EXPECT_EQ(pc.signatures.catalogCalls, std::vector<CatalogHash>{CatalogHash::Sha256}) << "the first catalog found counts";
}

TEST_F(SignatureVerifyTest, MissingAndUnreadableFiles) {
  EXPECT_EQ(VerifyFile(pc.signatures, pc.files, "C:\\Tools\\gone.exe").state, SignatureState::Missing);
  EXPECT_EQ(VerifyFile(pc.signatures, pc.files, "").state, SignatureState::Missing);
  // Both an absent file and an empty path are settled without asking the verifier. This has to be
  // checked before the next step, which is about a file that does exist.
  EXPECT_EQ(pc.signatures.embeddedCalls, 0);
  // The file is still there, but the fake verifier cannot run on it. That must read as Unreadable,
  // since neither Missing nor Unsigned would be true of it.
  pc.signatures.cannotRun.insert(fake::Lower(file));
  EXPECT_EQ(VerifyFile(pc.signatures, pc.files, file).state, SignatureState::Unreadable);
}

// Builds a finished verdict directly, without a file or ClassifySignature, for tests of the code
// that only reads verdicts. Tests that need another state change it afterwards on their own copy.
SignatureInfo Valid(std::vector<SignerCertificate> chain) {
  SignatureInfo info;
  info.state = SignatureState::Valid;
  info.chain = std::move(chain);
  return info;
}

// Three conditions must hold together: a Valid state, a root listed in the table and a subject
// that counts as Windows. Each refusal below breaks one of them and keeps the other two.
TEST(SignaturesTest, WindowsOwnNeedsAWindowsRootAndAWindowsSubject) {
  const WindowsSigners& shipped = ShippedWindowsSigners();
  // The root is known by its thumbprint. The issuer text is a mere "x", and the chain is accepted
  // all the same.
  const SignerCertificate msRoot{"Microsoft Root Certificate Authority 2011", "x",
                                 "8F43288AD272F3103B6FB1428485EA3014C0BCFE"};
  EXPECT_TRUE(IsWindowsOwn(Valid({kWindowsLeaf, msRoot}), shipped)) << "thumbprints compare without case";
  EXPECT_FALSE(IsWindowsOwn(Valid({kWindowsLeaf, kTestRoot}), shipped)) << "a look-alike name on another root";
  EXPECT_FALSE(IsWindowsOwn(Valid({{"Microsoft Windows Hardware Compatibility Publisher", "x", "4"}, msRoot}), shipped))
      << "signs other makers' drivers";
  // Same names and same root as the accepted chain, only the state differs: a changed file keeps
  // its signer's name but loses the standing that goes with it.
  SignatureInfo changed = Valid({kWindowsLeaf, msRoot});
  changed.state = SignatureState::Invalid;
  EXPECT_FALSE(IsWindowsOwn(changed, shipped));

  // ShippedWindowsSigners() gives a reference that the other tests use too, so the root goes into
  // a copy. The size check at the end, still 4, would catch a change that reached the shared
  // table.
  WindowsSigners withTestRoot = shipped;
  withTestRoot.rootThumbprints.push_back(kTestRoot.thumbprint);
  EXPECT_TRUE(IsWindowsOwn(Valid({kWindowsLeaf, kTestRoot}), withTestRoot));
  EXPECT_EQ(shipped.rootThumbprints.size(), 4u) << "the shipped table stays as shipped";
}

// The question is whether a command runs just the one program, with nothing in it that makes that
// program load or interpret something else. Both the command and the resolved file are judged, and
// either can turn the answer to false: a plain ctfmon.exe command fails when the file is a short
// name, and a short name in the command fails when the file is ctfmon.exe.
TEST(SignaturesTest, RunsProgramAlone) {
  struct Row {
    const char* command;
    const char* file;
    bool alone;
  };
  // Hosts fail whatever their arguments are. For other programs the arguments decide: "svchost.exe
  // -k netsvcs -p" passes, while "svc.exe /plugin x.dll", "svc.exe x,Run" and "svc.exe @args" fail
  // because they may bring in another file. An unquoted path that holds a blank, as in C:\Program
  // Files\X\x.exe /s, must still pass. A new switch or host belongs here with a row for each
  // outcome it can have.
  const Row rows[] = {
      {"C:\\WINDOWS\\system32\\ctfmon.exe", "C:\\WINDOWS\\system32\\ctfmon.exe", true},
      {"\"C:\\Program Files\\X\\x.exe\" /background", "C:\\Program Files\\X\\x.exe", true},
      {"rundll32.exe evil.dll,Run", "C:\\WINDOWS\\system32\\rundll32.exe", false},
      {"rundll32.exe evil.dll,Run", "C:\\Users\\a\\evil.dll", false},
      {"C:\\WINDOWS\\System32\\RUNDLL32.EXE shell32.dll,X", "C:\\WINDOWS\\System32\\RUNDLL32.EXE", false},
      {"regsvr32 /s /i:http://x scrobj.dll", "C:\\WINDOWS\\system32\\regsvr32.exe", false},
      {"mshta vbscript:Close(Execute(\"x\"))", "C:\\WINDOWS\\system32\\mshta.exe", false},
      {"\"C:\\WINDOWS\\System32\\WindowsPowerShell\\v1.0\\powershell.exe\" -enc AAAA",
       "C:\\WINDOWS\\System32\\WindowsPowerShell\\v1.0\\powershell.exe", false},
      {"pwsh -c x", "C:\\Program Files\\PowerShell\\7\\pwsh.exe", false},
      {"cmd /c start x", "C:\\WINDOWS\\system32\\cmd.exe", false},
      {"msiexec /i x.msi", "C:\\WINDOWS\\system32\\msiexec.exe", false},
      {"wscript x.vbs", "C:\\WINDOWS\\system32\\wscript.exe", false},
      {"cscript x.js", "C:\\WINDOWS\\system32\\cscript.exe", false},
      {"C:\\Users\\a\\start.bat", "C:\\Users\\a\\start.bat", false},
      {"C:\\Users\\a\\x.vbs", "C:\\Users\\a\\x.vbs", false},
      {"", "", false},
      // Harmless switches and words.
      {"C:\\WINDOWS\\system32\\svchost.exe -k netsvcs -p", "C:\\WINDOWS\\system32\\svchost.exe", true},
      {"%windir%\\system32\\defrag.exe -c -h -o -$", "C:\\WINDOWS\\system32\\defrag.exe", true},
      {"sc.exe start w32time task_started", "C:\\WINDOWS\\system32\\sc.exe", true},
      {"C:\\Program Files\\X\\x.exe /s", "C:\\Program Files\\X\\x.exe", true},
      {"msv1_0", "C:\\WINDOWS\\system32\\msv1_0.dll", true},
      // A name as the file functions read it, and short names.
      {"C:\\WINDOWS\\system32\\cmd.exe.", "C:\\WINDOWS\\system32\\cmd.exe.", false},
      {"\"C:\\WINDOWS\\system32\\mshta.exe .\" x", "C:\\WINDOWS\\system32\\mshta.exe .", false},
      {"C:\\WINDOWS\\system32\\ctfmon.exe", "C:\\WINDOWS\\system32\\WINDOW~1\\v1.0\\POWERS~1.EXE", false},
      {"POWERS~1.EXE -nop", "C:\\WINDOWS\\system32\\ctfmon.exe", false},
      {"C:\\WINDOWS\\system32\\x.exe:evil.exe", "C:\\WINDOWS\\system32\\x.exe:evil.exe", false},
      // Arguments that name another file.
      {"wuauclt.exe /UpdateDeploymentProvider C:\\Users\\a\\x.dll /RunHandlerComServer",
       "C:\\WINDOWS\\system32\\wuauclt.exe", false},
      {"mavinject.exe 1234 /INJECTRUNNING x", "C:\\WINDOWS\\system32\\mavinject.exe", false},
      {"C:\\WINDOWS\\system32\\svc.exe /plugin x.dll", "C:\\WINDOWS\\system32\\svc.exe", false},
      {"C:\\WINDOWS\\system32\\svc.exe x,Run", "C:\\WINDOWS\\system32\\svc.exe", false},
      {"C:\\WINDOWS\\system32\\svc.exe /load:evil", "C:\\WINDOWS\\system32\\svc.exe", false},
      {"C:\\WINDOWS\\system32\\svc.exe -f %TEMP%\\x", "C:\\WINDOWS\\system32\\svc.exe", false},
      {"C:\\WINDOWS\\system32\\svc.exe \"C:\\Users\\a b\\x\"", "C:\\WINDOWS\\system32\\svc.exe", false},
      {"C:\\WINDOWS\\system32\\svc.exe @args", "C:\\WINDOWS\\system32\\svc.exe", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    EXPECT_EQ(RunsProgramAlone(row.command, row.file), row.alone);
  }
}

// Different kinds of entry keep their program in different fields. The test fixes which field
// counts for a registry value, a link, a plain file and a service, and how a bare name becomes a
// full path.
TEST(SignaturesTest, ProgramOfEntryFindsTheFileAnEntryStarts) {
  fake::FakePlatform pc;
  // The two files lie in different folders, so a bare name has to be searched for: rundll32.exe is
  // found in system32, notepad.exe only in the Windows folder itself.
  pc.files.AddFile("C:\\WINDOWS\\system32\\rundll32.exe");
  pc.files.AddFile("C:\\WINDOWS\\notepad.exe");
  TAutostartEntry run = ZeroEntry();
  run.Kind = kRegistryValue;
  run.Value.Assign("rundll32.exe evil.dll,Run");
  EXPECT_EQ(ProgramOfEntry(run, pc.files, pc.system).file, "C:\\WINDOWS\\system32\\rundll32.exe");
  run.Value.Assign("notepad.exe");
  EXPECT_EQ(ProgramOfEntry(run, pc.files, pc.system).file, "C:\\WINDOWS\\notepad.exe");
  // This program was not added to the fake, nor was the next one. A command with a full path gives
  // that path without the file having to exist; whether it does is left to VerifyFile, which
  // answers Missing.
  run.Value.Assign("\"C:\\Program Files\\X\\x.exe\" -s");
  EXPECT_EQ(ProgramOfEntry(run, pc.files, pc.system).file, "C:\\Program Files\\X\\x.exe");
  // The variable is replaced before the path is returned. Otherwise the later checks for the
  // Windows folder and the file itself would be given the literal text %windir%.
  run.Value.Assign("%windir%\\x.exe /y");
  EXPECT_EQ(ProgramOfEntry(run, pc.files, pc.system).file, "C:\\WINDOWS\\x.exe");

  TAutostartEntry link = ZeroEntry();
  link.Kind = kFile;
  link.FileName.Assign("C:\\Start\\Tool.lnk");
  link.Detail.Assign("C:\\Tools\\tool.exe");
  EXPECT_EQ(ProgramOfEntry(link, pc.files, pc.system).file, "C:\\Tools\\tool.exe") << "a link by its target";
  // A copy of the link entry with only the file name changed. Detail still names
  // C:\Tools\tool.exe, so the expected result shows that Detail is followed for a .lnk and not for
  // a program lying in the folder itself.
  TAutostartEntry file = link;
  file.FileName.Assign("C:\\Start\\tool.exe");
  EXPECT_EQ(ProgramOfEntry(file, pc.files, pc.system).file, "C:\\Start\\tool.exe");

  TAutostartEntry service = ZeroEntry();
  service.Kind = kService;
  service.FileName.Assign("C:\\WINDOWS\\system32\\svc.exe");
  service.Value.Assign("C:\\WINDOWS\\system32\\svc.exe -k x");
  // A service gives both parts: the file from FileName and the whole command, with its arguments,
  // from Value. The arguments must survive, because RunsProgramAlone judges them later.
  const EntryProgram program = ProgramOfEntry(service, pc.files, pc.system);
  EXPECT_EQ(program.file, "C:\\WINDOWS\\system32\\svc.exe");
  EXPECT_EQ(program.command, "C:\\WINDOWS\\system32\\svc.exe -k x");
}

// Tests the decision alone, with program and verdict made by hand. From one case that is hidden,
// each expectation changes the group, the scope, the program, the signer or the table, so a
// failure points to one condition.
TEST(SignaturesTest, HidesWindowsOwnProgramsRunAloneWithinTheScope) {
  WindowsSigners table = ShippedWindowsSigners();
  // The hand-made Windows verdict ends at the test root, so the local table must list it. The last
  // expectation passes the shipped table instead, and the same entry is then shown.
  table.rootThumbprints.push_back(kTestRoot.thumbprint);
  const SignatureInfo windows = Valid({kWindowsLeaf, kTestRoot});
  const SignatureInfo maker = Valid({kLeaf, kRoot});
  TAutostartEntry later = ZeroEntry();
  later.Group = group::ServiceDlls;
  TAutostartEntry classic = ZeroEntry();
  classic.Group = group::RunKeys;
  TAutostartEntry services = ZeroEntry();
  services.Group = group::Services;
  TAutostartEntry tasks = ZeroEntry();
  tasks.Group = group::Tasks;
  // All that hiding asks of a program is met here: it lies in the Windows folder, its arguments
  // are harmless and its signed name matches the file name.
  const EntryProgram alone{.file = "C:\\WINDOWS\\system32\\svc.exe",
                           .command = "C:\\WINDOWS\\system32\\svc.exe",
                           .inWindowsFolder = true,
                           .signedNames = std::vector<std::string>{"svc.exe"}};
  // Only file and command are changed. The verdict and the Windows folder flag stay good, so what
  // keeps this entry visible is the program it runs.
  EntryProgram host = alone;
  host.file = "C:\\WINDOWS\\system32\\rundll32.exe";
  host.command = "rundll32.exe evil.dll,Run";

  // The default scope goes by group number, with 13 as the first group it hides. Services is on
  // the hiding side of that line, Tasks and RunKeys are below it and need AllGroups.
  EXPECT_TRUE(HiddenAsWindowsOwn(later, alone, windows, HideWindowsOwn::DefaultScope, table));
  EXPECT_TRUE(HiddenAsWindowsOwn(services, alone, windows, HideWindowsOwn::DefaultScope, table))
      << "the default scope starts at group 13";
  EXPECT_FALSE(HiddenAsWindowsOwn(tasks, alone, windows, HideWindowsOwn::DefaultScope, table)) << "groups 0 to 12 show all";
  EXPECT_FALSE(HiddenAsWindowsOwn(classic, alone, windows, HideWindowsOwn::DefaultScope, table));
  EXPECT_TRUE(HiddenAsWindowsOwn(classic, alone, windows, HideWindowsOwn::AllGroups, table));
  EXPECT_FALSE(HiddenAsWindowsOwn(later, alone, windows, HideWindowsOwn::Off, table));
  EXPECT_FALSE(HiddenAsWindowsOwn(later, host, windows, HideWindowsOwn::AllGroups, table)) << "never a host";
  EXPECT_FALSE(HiddenAsWindowsOwn(later, alone, maker, HideWindowsOwn::AllGroups, table));
  EXPECT_FALSE(HiddenAsWindowsOwn(later, alone, windows, HideWindowsOwn::AllGroups, ShippedWindowsSigners()));
}

// The filter as kvscan and kv6's worker run it: the entry's program, its
// verification, its signed names, the verdict. Only what runs Windows' own code
// alone, from the Windows folder, is set aside.
TEST(SignaturesTest, WindowsOwnFilterHidesOnlyWhatRunsWindowsOwnCodeAlone) {
  fake::FakePlatform pc;
  WindowsSigners table = ShippedWindowsSigners();
  table.rootThumbprints.push_back(kTestRoot.thumbprint);
  // Gives a file all that a real Windows program has: contents, a good signature by the Windows
  // signer and signed names. Each refused row that uses such a file must therefore fail for some
  // other reason. With hasVersion false the fake gets no names at all, which stands for names that
  // cannot be read and differs from an empty list.
  const auto windowsFile = [&](const std::string& path, std::vector<std::string> names, bool hasVersion = true) {
    pc.files.AddFile(path, "MZ " + path);
    pc.signatures.embedded[fake::Lower(path)] = Facts(TrustResult::Good, 0, false, {kWindowsLeaf, kTestRoot});
    if (hasVersion) pc.signatures.versionNames[fake::Lower(path)] = std::move(names);
  };
  const std::string sys = "C:\\WINDOWS\\system32\\";
  windowsFile(sys + "svc.exe", {"svc.exe", "svc"});
  windowsFile(sys + "svchost.exe", {"svchost.exe"});
  windowsFile(sys + "ctfmon.exe", {"CTFMON.EXE", "CTFMON"});
  // nshelper.dll is signed here, while its SysWOW64 namesake is planted further down; nshelp32.dll
  // is signed in both folders. Together they show that an entry is judged by the copy its FileName
  // gives, not by whichever copy a search for the bare name finds first.
  windowsFile(sys + "nshelper.dll", {"nshelper.dll"});
  windowsFile("C:\\WINDOWS\\SysWOW64\\nshelp32.dll", {"nshelp32.dll"});
  windowsFile(sys + "nshelp32.dll", {"nshelp32.dll"});
  windowsFile(sys + "winprint.dll", {"winprint.dll"});
  windowsFile(sys + "wuauclt.exe", {"wuauclt.exe"});
  windowsFile(sys + "mavinject.exe", {"mavinject.exe"});
  windowsFile(sys + "svcmon.exe", {"PowerShell.EXE", "POWERSHELL"});   // a renamed copy of PowerShell
  windowsFile(sys + "helper.exe", {"RUNDLL32.EXE", "rundll"});          // a renamed copy of rundll32
  windowsFile(sys + "noversion.exe", {}, false);
  windowsFile(sys + "POWERS~1.EXE", {});
  windowsFile(sys + "cmd.exe.", {});
  windowsFile("C:\\Users\\a\\AppData\\Local\\Temp\\svc.exe", {"svc.exe"});  // copied out, beside a planted DLL
  windowsFile("C:\\WINDOWS\\..\\ProgramData\\svc.exe", {"svc.exe"});  // the fake does not fold "..", as Windows does
  windowsFile("C:\\WINDOWS2\\svc.exe", {"svc.exe"});
  windowsFile("C:\\WINDOWS\\Tasks\\svc.exe", {"svc.exe"});  // a folder of Windows that every user may write to
  // Planted beside the Windows files they are named like.
  pc.files.AddFile("C:\\WINDOWS\\SysWOW64\\nshelper.dll", "MZ planted");
  // This file has no signature, while a signed winprint.dll lies in system32. If the program were
  // looked up by the bare name in the entry's value, the signed file would answer for this one.
  pc.files.AddFile(sys + "spool\\prtprocs\\x64\\winprint.dll", "MZ planted");
  // Here the planted path stands in the entry's Detail, while its value is just "svc.exe", the
  // name of a signed program in system32. The row passes only if Detail decides.
  pc.files.AddFile(sys + "GroupPolicy\\Machine\\Scripts\\Startup\\svc.exe", "MZ planted");

  struct Row {
    const char* name;
    uint8_t kind;
    uint8_t group;
    std::string fileName;
    std::string value;
    std::string detail;
    HideWindowsOwn scope;
    bool hidden;
  };
  constexpr auto All = HideWindowsOwn::AllGroups;
  constexpr auto Later = HideWindowsOwn::DefaultScope;
  // The columns are name, kind, group, FileName, Value, Detail, scope and the expected result.
  // Refused rows mostly use AllGroups, so that the scope cannot be what keeps them visible. The
  // row for a task below group 13 is the opposite case: the same program is hidden under
  // AllGroups, and the scope alone makes the difference.
  const Row rows[] = {
      // Still set aside.
      {"a service of Windows from group 13 on", kService, group::Services, sys + "svchost.exe",
       sys + "svchost.exe -k netsvcs -p", "", Later, true},
      {"a task of Windows with harmless switches", kTask, group::Tasks, sys + "svc.exe", sys + "svc.exe -k x -p", "",
       All, true},
      {"a task below group 13 in the default scope", kTask, group::Tasks, sys + "svc.exe", sys + "svc.exe", "", Later,
       false},
      {"a Run value of a Windows program", kRegistryValue, group::RunKeys, "", "ctfmon.exe /n", "", All, true},
      {"a netsh helper of Windows", kRegistryValue, group::NetshHelpers, sys + "nshelper.dll", "nshelper.dll", "",
       Later, true},
      {"a 32-bit netsh helper of Windows", kRegistryValue, group::NetshHelpers, "C:\\WINDOWS\\SysWOW64\\nshelp32.dll",
       "nshelp32.dll", "", Later, true},
      // Never set aside.
      {"a renamed copy of PowerShell", kTask, group::Tasks, sys + "svcmon.exe", sys + "svcmon.exe -nop -w hidden -e AA",
       "", All, false},
      {"a renamed copy of rundll32", kService, group::Services, sys + "helper.exe", sys + "helper.exe", "", All, false},
      {"a Windows program whose signed names cannot be read", kTask, group::Tasks, sys + "noversion.exe",
       sys + "noversion.exe", "", All, false},
      {"an 8.3 name", kTask, group::Tasks, sys + "POWERS~1.EXE", sys + "POWERS~1.EXE -nop", "", All, false},
      {"a trailing dot", kTask, group::Tasks, sys + "cmd.exe.", sys + "cmd.exe. /k", "", All, false},
      {"wuauclt naming a DLL", kTask, group::Tasks, sys + "wuauclt.exe",
       sys + "wuauclt.exe /UpdateDeploymentProvider C:\\Users\\a\\x.dll /RunHandlerComServer", "", All, false},
      {"mavinject naming a DLL", kTask, group::Tasks, sys + "mavinject.exe",
       sys + "mavinject.exe 1234 /INJECTRUNNING C:\\Users\\a\\x.dll", "", All, false},
      {"a Windows program whose arguments name a DLL", kService, group::Services, sys + "svc.exe",
       sys + "svc.exe /plugin x.dll", "", All, false},
      {"a group-33 link whose arguments name an outside file", kFile, group::Shortcuts, "C:\\Users\\a\\Desktop\\Tool.lnk",
       "/plugin C:\\Users\\a\\x.dll", sys + "svc.exe", All, false},
      {"a startup folder's link, whose arguments the record lacks", kFile, group::StartupFolders,
       "C:\\Users\\a\\Start Menu\\Programs\\Startup\\Svc.lnk", "", sys + "svc.exe", All, false},
      {"a Windows program copied out of the Windows folder", kTask, group::Tasks,
       "C:\\Users\\a\\AppData\\Local\\Temp\\svc.exe", "C:\\Users\\a\\AppData\\Local\\Temp\\svc.exe", "", All, false},
      {"a path that leaves the Windows folder", kService, group::Services, "C:\\WINDOWS\\..\\ProgramData\\svc.exe",
       "C:\\WINDOWS\\..\\ProgramData\\svc.exe", "", All, false},
      {"a folder that only begins like the Windows folder", kService, group::Services, "C:\\WINDOWS2\\svc.exe",
       "C:\\WINDOWS2\\svc.exe", "", All, false},
      {"a Windows program copied into a folder every user may write to", kBitsJob, group::BitsJobs,
       "C:\\WINDOWS\\Tasks\\svc.exe", "C:\\WINDOWS\\Tasks\\svc.exe", "", Later, false},
      {"a 32-bit netsh helper named like a System32 file", kRegistryValue, group::NetshHelpers,
       "C:\\WINDOWS\\SysWOW64\\nshelper.dll", "nshelper.dll", "", All, false},
      {"a print processor named like a System32 file", kRegistryValue, group::PrintMonitors,
       sys + "spool\\prtprocs\\x64\\winprint.dll", "winprint.dll", "", All, false},
      {"a policy script named like a System32 program", kIniValue, group::LogonExtensions,
       sys + "GroupPolicy\\Machine\\Scripts\\scripts.ini", "svc.exe",
       sys + "GroupPolicy\\Machine\\Scripts\\Startup\\svc.exe", All, false},
      {"a WMI binding's inline script", kWmiBinding, group::WmiSubscriptions, "", "svc.exe", "", All, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts from a zeroed record, so a field a row leaves empty really is empty and nothing
    // carries over from the row before.
    TAutostartEntry entry = ZeroEntry();
    entry.Kind = row.kind;
    entry.Group = row.group;
    entry.FileName.Assign(row.fileName);
    entry.Value.Assign(row.value);
    entry.Detail.Assign(row.detail);
    // The order of the four calls matters. The program must be known before it can be verified,
    // ReadSignedNames looks at the verdict to see whether reading is worthwhile, and
    // HiddenAsWindowsOwn needs the names. Without names an entry stays visible, as the
    // noversion.exe row shows, so leaving out the third call would hide nothing.
    EntryProgram program = ProgramOfEntry(entry, pc.files, pc.system);
    const SignatureInfo info = VerifyFile(pc.signatures, pc.files, program.file);
    ReadSignedNames(program, info, pc.signatures);
    EXPECT_EQ(HiddenAsWindowsOwn(entry, program, info, row.scope, table), row.hidden) << program.file;
  }
}

// Three programs differ in signature and folder. Names are read for the one that is signed by
// Windows and lies in the Windows folder, and for neither of the others.
TEST(SignaturesTest, SignedNamesAreReadOnlyWhereTheFilterCouldHide) {
  fake::FakePlatform pc;
  const std::string inside = "C:\\WINDOWS\\system32\\svc.exe";
  const std::string outside = "C:\\Tools\\svc.exe";
  for (const std::string& path : {inside, outside}) {
    pc.files.AddFile(path, "MZ");
    // Both files have names to offer. An empty result below therefore means that they were not
    // read, not that there were none.
    pc.signatures.versionNames[fake::Lower(path)] = {"svc.exe"};
  }
  // The optional tells "not read" from "read". nullopt is the state before ReadSignedNames, and it
  // has to stay that way where the filter could not hide the entry anyway.
  const EntryProgram fresh{.file = inside, .command = inside, .inWindowsFolder = true, .signedNames = std::nullopt};
  EntryProgram program = fresh;
  ReadSignedNames(program, Valid({kWindowsLeaf, kTestRoot}), pc.signatures);
  EXPECT_EQ(program.signedNames, std::optional(std::vector<std::string>{"svc.exe"}));
  EntryProgram unsigned_ = fresh;
  ReadSignedNames(unsigned_, ClassifySignature(Facts(TrustResult::NoSignature)), pc.signatures);
  EXPECT_FALSE(unsigned_.signedNames) << "no signature, nothing to hide";
  // The verdict is as good as in the first case; only the folder differs. The folder flag is set
  // by hand here, as ProgramOfEntry is not part of this test.
  EntryProgram elsewhere{.file = outside, .command = outside, .inWindowsFolder = false, .signedNames = std::nullopt};
  ReadSignedNames(elsewhere, Valid({kWindowsLeaf, kTestRoot}), pc.signatures);
  EXPECT_FALSE(elsewhere.signedNames);
}

// Adds an empty cache and a good embedded signature to the base fixture. Each test gets a new
// fixture object from GoogleTest, so no verdict is carried from one test to another.
struct SignatureCacheTest : SignatureVerifyTest {
  SignatureCache cache;
  const std::string cacheFile = "C:\\Program Files\\Kelvane\\sigcache.dat";
  void SetUp() override {
    // The base sets up the program file itself, and hiding its SetUp does not run it. Without this
    // call the file would not exist and the checks would answer Missing.
    SignatureVerifyTest::SetUp();
    pc.files.AddFolder("C:\\Program Files\\Kelvane");
    pc.signatures.embedded[fake::Lower(file)] = Facts(TrustResult::Good);
  }
};

// The verifier's call count is what is tested, as a repeated verification would give the same
// state. It goes from 1 to 2 when the file changes and then to 4.
TEST_F(SignatureCacheTest, VerifiesEachFileStateOnce) {
  EXPECT_EQ(cache.Check(pc.signatures, pc.files, file).state, SignatureState::Valid);
  EXPECT_EQ(cache.Check(pc.signatures, pc.files, file).state, SignatureState::Valid);
  EXPECT_EQ(pc.signatures.embeddedCalls, 1);

  // A changed file has another identity: verified again.
  pc.signatures.embedded[fake::Lower(file)] = Facts(TrustResult::BadDigest);
  pc.files.AddFile(file, "MZ program, patched");
  EXPECT_EQ(cache.Check(pc.signatures, pc.files, file).state, SignatureState::Invalid);
  EXPECT_EQ(pc.signatures.embeddedCalls, 2);

  // Unreadable and missing files are asked each time: they may come back.
  pc.signatures.cannotRun.insert(fake::Lower(file));
  pc.files.AddFile(file, "MZ third");
  cache.Check(pc.signatures, pc.files, file);
  cache.Check(pc.signatures, pc.files, file);
  // Two calls so far plus one for each of the two checks just made. An Unreadable verdict that was
  // kept would have left the count at 3.
  EXPECT_EQ(pc.signatures.embeddedCalls, 4);
  EXPECT_EQ(cache.Check(pc.signatures, pc.files, "C:\\gone.exe").state, SignatureState::Missing);
}

// Save and Load stand for the end of one run and the start of the next. The second half checks
// that Save adds to what the file holds instead of replacing it.
TEST_F(SignatureCacheTest, CacheFileCarriesResultsToTheNextRunAndMergesWithOthers) {
  const SignatureInfo first = cache.Check(pc.signatures, pc.files, file);
  ASSERT_TRUE(cache.Save(pc.files, cacheFile));

  SignatureCache next;
  ASSERT_TRUE(next.Load(pc.files, cacheFile));
  // The whole verdict is compared, chain included, so a field that is lost on the way through the
  // file shows up here even when the state is right.
  EXPECT_EQ(next.Check(pc.signatures, pc.files, file), first);
  EXPECT_EQ(pc.signatures.embeddedCalls, 1) << "answered from the file";

  // Another program's cache written meanwhile keeps its results.
  const std::string other = "C:\\Tools\\other.exe";
  pc.files.AddFile(other, "MZ other");
  // This cache did not load the file and knows only its own program. Its Save must bring in the
  // verdict already there: one from the file and one of its own make the 2 expected below.
  SignatureCache guard;
  guard.Check(pc.signatures, pc.files, other);
  ASSERT_TRUE(guard.Save(pc.files, cacheFile));
  SignatureCache merged;
  ASSERT_TRUE(merged.Load(pc.files, cacheFile));
  EXPECT_EQ(merged.Size(), 2u);
}

// An attacker overwrites a Windows program in place with a payload of the
// same size and sets its time back: the file's identity answers as before, but
// the verdict belonged to other bytes.
TEST_F(SignatureCacheTest, FileRewrittenInPlaceWithItsSizeAndTimeIsVerifiedAgain) {
  const std::string windowsFile = "C:\\WINDOWS\\system32\\svc.exe";
  const std::string genuine = "MZ Windows' own program";
  const std::string payload = "MZ payload, same length";
  // Both texts are 23 bytes long. The check guards later edits of the texts: with different sizes
  // the identity would differ too, and the test would pass without testing the hash.
  ASSERT_EQ(genuine.size(), payload.size());
  // The same steps run once within one cache object and once through the saved file, since each
  // way could bring back the old verdict. A new machine per pass starts the call count at 0 and
  // restores the genuine file.
  for (const bool nextRun : {false, true}) {
    SCOPED_TRACE(nextRun ? "a new process, through the cache file" : "the same process");
    fake::FakePlatform machine;
    machine.files.AddFolder("C:\\Program Files\\Kelvane");
    machine.files.AddFile(windowsFile, genuine);
    machine.signatures.embedded[fake::Lower(windowsFile)] =
        Facts(TrustResult::Good, 0, false, {kWindowsLeaf, kTestRoot});
    SignatureCache first;
    ASSERT_EQ(first.Check(machine.signatures, machine.files, windowsFile).Signer(), "Microsoft Windows");
    ASSERT_TRUE(first.Save(machine.files, cacheFile));

    // The identity has to be taken before the write, because its lastWrite is the time set back
    // afterwards. Only then can both identities be equal, which leaves the contents as the sole
    // difference.
    FileIdentity before;
    ASSERT_TRUE(machine.files.Identity(windowsFile, before));
    ASSERT_TRUE(machine.files.WriteWhole(windowsFile, payload));
    machine.files.SetLastWrite(windowsFile, before.lastWrite);
    FileIdentity after;
    ASSERT_TRUE(machine.files.Identity(windowsFile, after));
    ASSERT_EQ(after, before) << "the fake must answer the same identity, as the real system does here";
    // The verifier now answers differently for the same path. If the check still names Microsoft
    // Windows, the answer came from the cache.
    machine.signatures.embedded[fake::Lower(windowsFile)] = Facts(TrustResult::NoSignature);

    SignatureCache next;
    SignatureCache& asked = nextRun ? next : first;
    if (nextRun) {
      ASSERT_TRUE(next.Load(machine.files, cacheFile));
    }
    const SignatureInfo info = asked.Check(machine.signatures, machine.files, windowsFile);
    EXPECT_EQ(info.state, SignatureState::Unsigned) << "the old verdict answered for the payload";
    // One call for the genuine file and one for the payload. Loading the cache file adds none.
    EXPECT_EQ(machine.signatures.embeddedCalls, 2);
  }
}

// The verdict kept must be that of the bytes hashed: nobody may write the file
// from the hash to the end of the verification.
TEST_F(SignatureCacheTest, FileIsHeldAgainstWritersWhileItIsVerified) {
  bool writeRefused = false;
  // The fake runs this in the middle of the verification. The flag becomes true only if both the
  // write and the deletion are refused, and it also stays false if the callback does not run at
  // all, so the expectation below cannot pass by accident.
  pc.signatures.whileVerifying = [&](std::string_view path) {
    writeRefused = !pc.files.WriteWhole(path, "MZ program") && !pc.files.Delete(path);
  };
  EXPECT_EQ(cache.Check(pc.signatures, pc.files, file).state, SignatureState::Valid);
  EXPECT_TRUE(writeRefused) << "the file could be rewritten between its hash and its verification";
  EXPECT_FALSE(pc.files.Held(file)) << "let go after the check";
  // Taken out before the next part, where the file is not held and the callback could rewrite it.
  pc.signatures.whileVerifying = nullptr;

  // A file another program holds open for writing cannot be held: verified, not kept.
  SignatureCache other;
  pc.files.holdFails.insert(fake::Lower(file));
  EXPECT_EQ(other.Check(pc.signatures, pc.files, file).state, SignatureState::Valid);
  EXPECT_EQ(other.Check(pc.signatures, pc.files, file).state, SignatureState::Valid);
  // One verification from the first part and two from this one. The verdict is still given each
  // time, but without the hold nothing ties it to the hashed bytes, so it is not kept and the size
  // stays 0.
  EXPECT_EQ(pc.signatures.embeddedCalls, 3);
  EXPECT_EQ(other.Size(), 0u);
}

// A verdict file that a user without administrator rights could have written
// is neither read nor written: the cache stays in memory.
TEST_F(SignatureCacheTest, CacheFileThatUsersMayChangeIsNeitherReadNorWritten) {
  // kModify is kFull without 0x000C0040, that is without changing the access list, taking
  // ownership and deleting what a folder holds. These three rights have rows of their own below,
  // as each is enough for the cache file to be refused.
  constexpr uint32_t kFull = 0x001F01FF, kModify = 0x001301BF, kReadExecute = 0x001200A9;
  constexpr uint32_t kAttributesOnly = 0x00000110;  // extended attributes and attributes
  // These are well-known Windows identifiers, except the last, which stands for an ordinary
  // account. SYSTEM, the administrators and TrustedInstaller may hold full rights in the rows
  // below; the others may not hold a right that changes the file or its folder.
  const std::string users = "S-1-5-32-545", authenticated = "S-1-5-11", someone = "S-1-5-21-1-2-3-1001";
  const std::string system = "S-1-5-18", admins = "S-1-5-32-544";
  const std::string trustedInstaller = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  const std::string folder = "C:\\Program Files\\Kelvane";
  struct Row {
    const char* name;
    bool onFile;  // the list is the cache file's own, else its folder's
    FileAccessList list;
    bool trusted;
  };
  // Each list gives the owner, whether there is no access list at all, and the entries. The second
  // field matters because Windows treats the two empty cases as opposites: an empty list grants
  // nobody access, an absent one grants it to everyone. Ownership counts by itself, since an owner
  // can rewrite the list: "a user owns it" is refused although only the administrators are granted
  // rights. An owner or trustee without a name is refused as well.
  const Row rows[] = {
      {"administrators, SYSTEM, users read", false, fake::FakeFileSystem::AdministratorsOnly(), true},
      {"TrustedInstaller owns it", false, {trustedInstaller, false, {{trustedInstaller, kFull}, {users, kReadExecute}}},
       true},
      {"users may change attributes only", false, {admins, false, {{admins, kFull}, {users, kAttributesOnly}}}, true},
      {"an empty list: only the owner", false, {system, false, {}}, true},
      {"authenticated users may modify (a folder outside Program Files)", false,
       {admins, false, {{admins, kFull}, {system, kFull}, {authenticated, kModify}}}, false},
      {"users may add a file", false, {admins, false, {{admins, kFull}, {users, file_right::WriteData}}}, false},
      {"users may delete what it holds", false, {admins, false, {{admins, kFull}, {users, file_right::DeleteChild}}},
       false},
      {"a user may change the list", false, {admins, false, {{admins, kFull}, {someone, file_right::WriteDac}}},
       false},
      {"a user may take ownership", false, {admins, false, {{admins, kFull}, {someone, file_right::WriteOwner}}},
       false},
      {"a user owns it", false, {someone, false, {{admins, kFull}}}, false},
      {"no owner named", false, {"", false, {{admins, kFull}}}, false},
      {"no access list: everyone may", false, {admins, true, {}}, false},
      {"a trustee that cannot be read", false, {admins, false, {{admins, kFull}, {"", kFull}}}, false},
      {"the file: everyone may write it", true, {admins, false, {{admins, kFull}, {"S-1-1-0", kModify}}}, false},
      {"the file: a user owns it", true, {someone, false, {{admins, kFull}}}, false},
      {"the file: administrators only", true, fake::FakeFileSystem::AdministratorsOnly(), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake::FakePlatform machine;
    machine.files.AddFolder(folder);
    machine.files.AddFile(file, "MZ program");
    machine.signatures.embedded[fake::Lower(file)] = Facts(TrustResult::NoSignature);
    // Someone wrote a verdict "Microsoft Windows" for this very content.
    CachedVerdict planted{{}, {}, Valid({kWindowsLeaf, kTestRoot})};
    ASSERT_TRUE(machine.files.Identity(file, planted.id));
    ASSERT_TRUE(FileSha256(machine.files, file, planted.sha256));
    const std::string plantedText = std::string(kSignatureCacheHeader) + "\r\n" + SignatureCacheLine(planted) + "\r\n";
    machine.files.AddFile(cacheFile, plantedText);
    // A row sets one list, that of the file or that of its folder; the other keeps the fake's
    // default. That default must be an accepted one, or the last row could not expect true.
    machine.files.SetAccessList(row.onFile ? cacheFile : folder, row.list);
    EXPECT_EQ(CacheFileTrusted(machine.files, cacheFile), row.trusted);

    SignatureCache loaded;
    // Load, Check and Save must agree with CacheFileTrusted. In an accepted row the planted
    // verdict is indeed used and reads Valid, which proves that the Unsigned in the refused rows
    // comes from not loading the file.
    EXPECT_EQ(loaded.Load(machine.files, cacheFile), row.trusted);
    const SignatureInfo info = loaded.Check(machine.signatures, machine.files, file);
    EXPECT_EQ(info.state, row.trusted ? SignatureState::Valid : SignatureState::Unsigned);
    EXPECT_EQ(loaded.Save(machine.files, cacheFile), row.trusted);
    std::string now;
    ASSERT_TRUE(machine.files.ReadWhole(cacheFile, now));
    // A refused file must be left byte for byte as it was. The second check is answered from
    // memory, so the count stays at 1 although nothing could be saved.
    if (!row.trusted) {
      EXPECT_EQ(now, plantedText) << "written";
      EXPECT_EQ(loaded.Check(machine.signatures, machine.files, file).state, SignatureState::Unsigned)
          << "kept in memory";
      EXPECT_EQ(machine.signatures.embeddedCalls, 1);
    }
    // With the file gone, Save would have to create it, and must refuse that too. This is limited
    // to folder rows, because there the list that causes the refusal does not belong to the
    // deleted file.
    if (!row.onFile && !row.trusted) {
      ASSERT_TRUE(machine.files.Delete(cacheFile));
      EXPECT_FALSE(loaded.Save(machine.files, cacheFile));
      EXPECT_FALSE(machine.files.FileExists(cacheFile)) << "created";
    }
  }
}

TEST(SignaturesTest, CacheFileLinesThatDoNotParseAreSkipped) {
  const std::string sha(64, 'a');
  // The subject holds a tab, the character that separates the fields of a line. Written as it is,
  // it would shift the fields after it.
  const CachedVerdict verdict{FileIdentity{1, 2, 3, 4}, sha, Valid({{"A\tB", "C", "d"}, kRoot})};
  const std::string good = SignatureCacheLine(verdict);
  // Seven bad lines stand between two copies of a good one. They have too few fields, a number
  // that is no number, the state values 99 and 6, a certificate with one text instead of three, a
  // hash in capitals and a hash of 63 digits. Finding 2 verdicts shows that a bad line neither
  // ends the reading nor yields a verdict. It also shows that equal lines are not merged at this
  // stage.
  const std::string text = "KV6SIG 2\r\n" + good + "\r\n" + "1\t2\t3\r\n" + "x\t2\t3\t4\t" + sha + "\t1\t0\r\n" +
                           "1\t2\t3\t4\t" + sha + "\t99\t0\r\n" + "1\t2\t3\t4\t" + sha + "\t6\t0\r\n" +
                           "1\t2\t3\t4\t" + sha + "\t1\t0\tonly\r\n" + "1\t2\t3\t4\t" + std::string(64, 'A') +
                           "\t1\t0\r\n" + "1\t2\t3\t4\t" + std::string(63, 'a') + "\t1\t0\r\n" + good;
  std::vector<CachedVerdict> read;
  ParseSignatureCache(text, read);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].id, verdict.id);
  EXPECT_EQ(read[0].sha256, sha);
  EXPECT_EQ(read[0].info.Signer(), "A B") << "a tab in a name cannot split the line";
  EXPECT_EQ(read[0].info.chain.size(), 2u);

  // Emptied first, so that anything found afterwards can only come from the second call.
  read.clear();
  ParseSignatureCache("something else\r\n" + good, read);
  EXPECT_TRUE(read.empty()) << "another format is not used";
}

// A file of the first format holds no SHA-256: its verdicts cannot be tied to
// content, so none is used (a speed loss for one run, as the file is then
// written anew).
TEST_F(SignatureCacheTest, CacheFileOfTheFirstFormatIsNotUsedAndWrittenAnew) {
  FileIdentity id;
  ASSERT_TRUE(pc.files.Identity(file, id));
  // The line carries the file's real identity and names another signer than the verifier does. If
  // it were matched by identity alone, "Microsoft Windows" would be the answer further down
  // instead of "Example Maker".
  const std::string old = "KV6SIG 1\r\n" + std::to_string(id.volume) + "\t" + std::to_string(id.fileId) + "\t" +
                          std::to_string(id.size) + "\t" + std::to_string(id.lastWrite) +
                          "\t1\t0\tMicrosoft Windows\tCA\t1111\tCA\tCA\t2222\r\n";
  std::vector<CachedVerdict> read;
  ParseSignatureCache(old, read);
  EXPECT_TRUE(read.empty());

  pc.files.AddFile(cacheFile, old);
  // Load succeeds although it takes nothing over: an older format counts as an empty cache, not as
  // a failure. The size of 0 is what shows that the verdict was dropped.
  EXPECT_TRUE(cache.Load(pc.files, cacheFile));
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_EQ(cache.Check(pc.signatures, pc.files, file).Signer(), "Example Maker") << "verified, not taken from the file";
  ASSERT_TRUE(cache.Save(pc.files, cacheFile));
  std::string now;
  ASSERT_TRUE(pc.files.ReadWhole(cacheFile, now));
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // text begins with the current header.
  EXPECT_EQ(now.rfind(std::string(kSignatureCacheHeader) + "\r\n", 0), 0u) << now;
  SignatureCache next;
  ASSERT_TRUE(next.Load(pc.files, cacheFile));
  // Just the new verdict. The old line was not carried along when the file was written anew.
  EXPECT_EQ(next.Size(), 1u);
}

// The whole text is compared for a valid and an unsigned file, which also fixes the order of the
// keys. Unsigned gives empty texts and false values instead of leaving keys out.
TEST(SignaturesTest, FieldsForEachKindOfState) {
  // Hands the signer's name through unchanged, so that the escaping seen in the result comes from
  // FieldsToJson alone.
  const auto same = [](std::string_view text) { return std::string(text); };
  // Each verdict goes through here, so the number of fields is compared with the number of names
  // for all of them, and a key left out for one state fails at once.
  const auto json = [&](const SignatureInfo& info) {
    EntryFields row;
    AddSignatureFields(row, info, same);
    EXPECT_EQ(row.size(), SignatureFieldNames().size()) << "every key on every line";
    return FieldsToJson(row);
  };
  SignatureInfo info = Valid({{"Maker \"Q\"", "CA", "1"}, kRoot});
  EXPECT_EQ(json(info),
            "{\"signature\":\"valid\",\"signer\":\"Maker \\\"Q\\\"\",\"file.code_signature.exists\":true,"
            "\"file.code_signature.valid\":true,\"file.code_signature.trusted\":true,"
            "\"file.code_signature.subject_name\":\"Maker \\\"Q\\\"\",\"file.code_signature.status\":\"trusted\"}");
  info.state = SignatureState::UntrustedRoot;
  // An untrusted root is the case where the two values part: the signature still matches the file,
  // so valid stays true, while trusted becomes false.
  EXPECT_NE(json(info).find("code_signature.valid\":true,\"file.code_signature.trusted\":false"), std::string::npos);
  EXPECT_EQ(json(ClassifySignature(Facts(TrustResult::NoSignature))),
            "{\"signature\":\"unsigned\",\"signer\":\"\",\"file.code_signature.exists\":false,"
            "\"file.code_signature.valid\":false,\"file.code_signature.trusted\":false,"
            "\"file.code_signature.subject_name\":\"\",\"file.code_signature.status\":\"\"}");
  EXPECT_NE(json(ClassifySignature(Facts(TrustResult::CannotOpen))).find("{\"signature\":\"unreadable\""),
            std::string::npos);
}

// Reads the language file as raw bytes and leaves the decoding to FromText. The tests compare with
// the English lines themselves, so a changed wording in that file has to be followed here.
LanguageStrings ShippedEnglish() {
  std::ifstream file(std::string(KV_SOURCE_DIR) + "/lang/en/kv6.lng", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return LanguageStrings::FromText(bytes.str());
}

// The entry carries only a quoted command with a switch, so the report has to find the program in
// it before it can verify and hash the file. The signer is named even though the signature is bad.
TEST_F(SignatureVerifyTest, ReportNamesEachProgramsSignatureAndSha256) {
  pc.signatures.embedded[fake::Lower(file)] = Facts(TrustResult::BadDigest);
  pc.files.AddFolder("C:\\Program Files\\Kelvane");
  TAutostartEntry entry = ZeroEntry();
  entry.Kind = kRegistryValue;
  entry.Group = group::RunKeys;
  entry.Value.Assign("\"" + file + "\" /quiet");
  ui::ReportModel model(pc.files, "C:\\Program Files\\Kelvane\\");
  // The verifier is handed over before Write, which then puts the signature and the hash into the
  // report.
  model.VerifyWith(pc.signatures, pc.system);
  std::string error;
  ASSERT_TRUE(model.Write({entry}, ShippedEnglish(), "now", error)) << error;
  std::string report;
  ASSERT_TRUE(pc.files.ReadWhole(model.ReportPath(), report));
  // The expected hash is computed from the fake's file, so the test needs no fixed value that
  // would have to follow a change of its contents.
  std::string sha;
  ASSERT_TRUE(FileSha256(pc.files, file, sha));
  EXPECT_NE(report.find("Signature: !! INVALID !! Example Maker<br>SHA-256: " + sha), std::string::npos) << report;
}

TEST(SignaturesTest, PublisherTextAndLookUpAddressWithTheShippedEnglishLines) {
  const LanguageStrings language = ShippedEnglish();
  EXPECT_EQ(ui::PublisherText(language, Valid({kLeaf, kRoot})), "Example Maker");
  SignatureInfo changed = Valid({kLeaf, kRoot});
  changed.state = SignatureState::Invalid;
  EXPECT_EQ(ui::PublisherText(language, changed), "!! INVALID !! Example Maker");
  EXPECT_TRUE(ui::StandsOut(changed));
  // A default SignatureInfo stands for a file not verified yet, so rows have a text to show before
  // a verdict arrives.
  EXPECT_EQ(ui::PublisherText(language, SignatureInfo{}), "checking ...");
  EXPECT_EQ(ui::SignatureLine(language, ClassifySignature(Facts(TrustResult::NoSignature))), "Signature: unsigned");
  EXPECT_EQ(ui::HiddenCountText(language, 0), "");
  EXPECT_EQ(ui::HiddenCountText(language, 12), "12 of Windows' own entries hidden");

  // 64 capitals must come out as 64 small letters. The refused texts are one digit short and then
  // again 64 characters long but ending in "/", so both the length and each character have to be
  // checked.
  const std::string hash(64, 'A');
  EXPECT_EQ(ui::LookUpAddress(hash), "https://www.virustotal.com/gui/file/" + std::string(64, 'a'));
  EXPECT_EQ(ui::LookUpAddress(hash.substr(1)), "");
  EXPECT_EQ(ui::LookUpAddress(hash.substr(1) + "/"), "") << "only a hash may leave";
}

// Follows a table through the column: no verdicts at first, then late ones for an older table,
// then the right ones. Reset must come before Accept, as it gives the number by which results are
// matched to their table.
TEST_F(SignatureVerifyTest, PublisherColumnFillsFromTheWorkerAndHidesWindowsOwnRunAlone) {
  const std::string svc = "C:\\WINDOWS\\system32\\svc.exe";
  const std::string rundll = "C:\\WINDOWS\\system32\\rundll32.exe";
  for (const std::string& path : {svc, rundll}) {
    pc.files.AddFile(path, "MZ " + path);
    pc.signatures.embedded[fake::Lower(path)] = Facts(TrustResult::Good, 0, false, {kWindowsLeaf, kTestRoot});
    // rundll32.exe gets a matching signed name and the Windows signature just like svc.exe. What
    // keeps its entry visible below is that it runs another file.
    pc.signatures.versionNames[fake::Lower(path)] = {std::string(FileNameOf(path))};
  }
  pc.signatures.embedded[fake::Lower(file)] = Facts(TrustResult::BadDigest);
  AutostartTable table;
  // Fills in only kind, group and command, so the program of each row has to be worked out from
  // its command.
  const auto add = [&](uint8_t group, std::string_view command) {
    TAutostartEntry e = ZeroEntry();
    e.Kind = kRegistryValue;
    e.Group = group;
    e.Value.Assign(command);
    table.push_back(e);
  };
  // Row 0 can be hidden, row 1 runs a host, row 2 is a changed file, and row 3 repeats the program
  // of row 0 in a group below 13. The checks below use these positions, so new rows belong at the
  // end.
  add(group::ServiceDlls, svc);
  add(group::ServiceDlls, "rundll32.exe evil.dll,Run");
  add(group::ServiceDlls, file);
  add(group::RunKeys, svc);

  PublisherColumn column;
  const uint64_t first = column.Reset(table.size());
  const LanguageStrings language = ShippedEnglish();
  EXPECT_EQ(column.Text(language, 0), "checking ...");
  WindowsSigners signers = ShippedWindowsSigners();
  signers.rootThumbprints.push_back(kTestRoot.thumbprint);
  // A group of -1 counts the whole table. Without verdicts the count must be 0, or entries would
  // vanish before anything is known about them.
  EXPECT_EQ(column.HiddenCount(table, -1, HideWindowsOwn::DefaultScope, signers), 0u) << "nothing hidden unverified";

  SignatureCache cache;
  std::atomic<bool> stop{false};
  // Works on the table alone and returns the verdicts. The column changes only when Accept takes
  // them, which leaves room for the table to be replaced in between.
  auto verdicts = VerifyEntries(table, pc.signatures, pc.files, pc.system, cache, stop);
  // A second Reset makes the first number out of date, as when the list is read again while the
  // worker is still busy.
  const uint64_t second = column.Reset(table.size());
  EXPECT_FALSE(column.Accept(first, verdicts)) << "results of an older table are dropped";
  // The same list is offered again after the refusal, so a refused Accept must leave it untouched.
  EXPECT_TRUE(column.Accept(second, verdicts));
  EXPECT_EQ(column.Text(language, 0), "Microsoft Windows");
  EXPECT_EQ(column.Text(language, 2), "!! INVALID !! Example Maker");
  EXPECT_TRUE(column.StandsOut(2));
  EXPECT_TRUE(column.Hidden(table[0], 0, HideWindowsOwn::DefaultScope, signers));
  EXPECT_FALSE(column.Hidden(table[1], 1, HideWindowsOwn::AllGroups, signers)) << "rundll32 is never hidden";
  EXPECT_FALSE(column.Hidden(table[3], 3, HideWindowsOwn::DefaultScope, signers));
  // In ServiceDlls only row 0 is hidden. Over all groups with AllGroups row 3 joins it, which
  // makes 2; the host and the changed file stay visible both times.
  EXPECT_EQ(column.HiddenCount(table, group::ServiceDlls, HideWindowsOwn::DefaultScope, signers), 1u);
  EXPECT_EQ(column.HiddenCount(table, -1, HideWindowsOwn::AllGroups, signers), 2u);

  // With the flag set beforehand the result is empty although the table has four rows and the
  // cache already knows their files. A stopped run gives no partial results here.
  stop = true;
  EXPECT_TRUE(VerifyEntries(table, pc.signatures, pc.files, pc.system, cache, stop).empty());
}

TEST_F(SignatureVerifyTest, GuardAlertNamesTheSignatureOfEachNewEntry) {
  pc.signatures.embedded[fake::Lower(file)] = Facts(TrustResult::Good);
  pc.files.AddFolder("C:\\Program Files\\Kelvane");
  TAutostartEntry added = ZeroEntry();
  added.Kind = kRegistryValue;
  added.Caption.Assign("Tool");
  added.Detail.Assign(file);
  added.Value.Assign(file);
  // The same entry stands on both sides of the alert, so the verifier would have the same to say
  // about both. Only the added side may show the signature.
  TAutostartEntry vanished = added;
  ui::AseAlertModel alert(AlertEntries{{added}, {vanished}}, {}, {});
  const std::string cachePath = "C:\\Program Files\\Kelvane\\sigcache.dat";
  // Verifies the new entries and adds the result to their row text. It also writes the cache file,
  // which the last check looks for and the next alert can start from.
  alert.VerifyAdded(pc.platform(), ShippedEnglish(), cachePath);
  EXPECT_EQ(alert.Rows(0).at(0).detail, file + "  [Signature: Example Maker]");
  EXPECT_EQ(alert.Rows(1).at(0).detail, file) << "only new or changed entries are verified";
  EXPECT_TRUE(pc.files.FileExists(cachePath));
}

// The same rewrite in place as in the cache test, seen from the alert: the second model has only
// the saved file to go by, and what counts is the text shown to the user.
TEST_F(SignatureVerifyTest, GuardAlertDoesNotNameWindowsForAPayloadWrittenInPlace) {
  const std::string windowsFile = "C:\\WINDOWS\\system32\\svc.exe";
  const std::string cachePath = "C:\\Program Files\\Kelvane\\sigcache.dat";
  pc.files.AddFolder("C:\\Program Files\\Kelvane");
  pc.files.AddFile(windowsFile, "MZ Windows' own program");
  pc.signatures.embedded[fake::Lower(windowsFile)] = Facts(TrustResult::Good, 0, false, {kWindowsLeaf, kTestRoot});
  TAutostartEntry added = ZeroEntry();
  added.Kind = kRegistryValue;
  added.Caption.Assign("Svc");
  added.Detail.Assign(windowsFile);
  added.Value.Assign(windowsFile);
  // A first alert on the genuine file puts the Windows verdict into the cache file. The assertion
  // after it makes sure there is an old verdict that could wrongly come back.
  ui::AseAlertModel first(AlertEntries{{added}, {}}, {}, {});
  first.VerifyAdded(pc.platform(), ShippedEnglish(), cachePath);
  ASSERT_EQ(first.Rows(0).at(0).detail, windowsFile + "  [Signature: Microsoft Windows]");

  FileIdentity before;
  ASSERT_TRUE(pc.files.Identity(windowsFile, before));
  ASSERT_TRUE(pc.files.WriteWhole(windowsFile, "MZ payload, same length"));
  // Both contents are 23 bytes long, and with the time set back the file's identity is the same as
  // before. Only its hash can now show the change.
  pc.files.SetLastWrite(windowsFile, before.lastWrite);
  pc.signatures.embedded[fake::Lower(windowsFile)] = Facts(TrustResult::NoSignature);
  ui::AseAlertModel next(AlertEntries{{added}, {}}, {}, {});
  next.VerifyAdded(pc.platform(), ShippedEnglish(), cachePath);
  // Looks only for the absence of the old signer, so the test does not depend on how the alert
  // words an unsigned file.
  EXPECT_EQ(next.Rows(0).at(0).detail.find("Microsoft Windows"), std::string::npos) << next.Rows(0).at(0).detail;
}

}  // namespace
}  // namespace kv
