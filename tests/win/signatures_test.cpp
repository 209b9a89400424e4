// The system's verifier on programs signed for this run (tests/win/with-signed-files).
#include "win32/signatures.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/paths.h"
#include "core/signature_cache.h"
#include "core/signatures.h"
#include "core/text.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/shell.h"
#include "win32/strconv.h"
#include "win32/system.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::TempFolder;

// The folder of signed programs, as a Windows path.
std::string SignedFiles() {
  // An unset or an empty variable both give an empty path, which SetUp turns into a skip rather
  // than a failure.
  const char* unixPath = std::getenv("KV_SIGNED_FILES");
  if (!unixPath || !*unixPath) return {};
  // Wine's drive Z: stands by default for the Unix root, so the prefix and the turned slashes make
  // /tmp/signed into Z:\tmp\signed.
  std::string path = std::string("Z:") + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The test's own authority, trusted as a root of this machine.
bool TrustRoot(const std::string& cerPath) {
  const std::string der = wintest::ReadBytes(cerPath);
  // ReadBytes answers with this marker text instead of an error, so it has to be sorted out here
  // before the bytes are handed on as a certificate.
  if (der == "<missing>") return false;
  // The machine's Root store is what makes the chain of valid.exe end in a trusted root. Writing
  // there needs the matching rights; without them the result is false and SetUp fails each test.
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) return false;
  // Replacing an existing copy lets a second run on the same machine succeed with the certificate
  // already in the store.
  const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                      reinterpret_cast<const BYTE*>(der.data()),
                                                      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                      nullptr);
  CertCloseStore(store, 0);
  return added != FALSE;
}

// The folder and the trust are settled once for the suite and kept in static members, while the
// verifier and the file system are made anew for each test. Verify and File are short forms that
// join the two.
class SignaturesTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the suite's first test. A failure is only remembered in
  // trusted_, and SetUp reports it.
  static void SetUpTestSuite() {
    folder_ = SignedFiles();
    if (!folder_.empty()) trusted_ = TrustRoot(folder_ + "\\root.cer");
  }
  void SetUp() override {
    // The skip comes before the trust check: with no folder TrustRoot was never called, and
    // trusted_ would still be false. Either outcome keeps the test body from running.
    if (folder_.empty()) GTEST_SKIP() << "run through tests/win/with-signed-files";
    ASSERT_TRUE(trusted_) << "the test authority could not be trusted";
  }
  SignatureInfo Verify(const std::string& path) { return VerifyFile(signatures, files, path); }
  std::string File(const char* name) const { return folder_ + "\\" + name; }

  Win32Signatures signatures;
  Win32FileSystem files;
  // These are static because SetUpTestSuite has no object to write to, and because GoogleTest
  // builds a new fixture object for each test.
  static inline std::string folder_;
  static inline bool trusted_ = false;
};

// One program per verdict, so that no two causes are mixed up: a good signature, changed content,
// no signature, a root this machine does not know, and no file.
TEST_F(SignaturesTest, ValidChangedUnsignedAndUntrusted) {
  const SignatureInfo valid = Verify(File("valid.exe"));
  EXPECT_EQ(valid.state, SignatureState::Valid);
  EXPECT_EQ(valid.Signer(), "Kelvane Test Maker");
  // This must stop the test when it fails, since the next line reads the second element. The chain
  // runs from the signer at 0 to the root at 1.
  ASSERT_EQ(valid.chain.size(), 2u);
  // A search backwards from position 0 can match nowhere but at the start, so a result of 0 means
  // "begins with".
  EXPECT_EQ(valid.chain[1].subject.rfind("Kelvane Test Root", 0), 0u);
  EXPECT_EQ(valid.RootThumbprint().size(), 40u);
  EXPECT_FALSE(valid.byCatalog);

  EXPECT_EQ(Verify(File("changed.exe")).state, SignatureState::Invalid);
  EXPECT_EQ(Verify(File("unsigned.exe")).state, SignatureState::Unsigned);
  // The signer is still filled in when the root is not trusted: the verdict and the name are
  // separate answers, and the name alone proves nothing.
  const SignatureInfo untrusted = Verify(File("untrusted.exe"));
  EXPECT_EQ(untrusted.state, SignatureState::UntrustedRoot) << "the chain's own status counts";
  EXPECT_EQ(untrusted.Signer(), "Kelvane Other Maker");
  EXPECT_EQ(Verify(File("gone.exe")).state, SignatureState::Missing);
}

TEST_F(SignaturesTest, WindowsOwnOnlyWithItsRootInTheTable) {
  const SignatureInfo info = Verify(File("windows.exe"));
  ASSERT_EQ(info.state, SignatureState::Valid);
  // A valid signature is not enough to count as Windows' own. The root's thumbprint must be in the
  // table as well, and the root of this run's windows.exe is not in the shipped one.
  EXPECT_FALSE(IsWindowsOwn(info, ShippedWindowsSigners()));
  // The thumbprint goes into a local copy, so the shipped table stays as it is for the other
  // tests.
  WindowsSigners table = ShippedWindowsSigners();
  table.rootThumbprints.push_back(info.RootThumbprint());
  EXPECT_TRUE(IsWindowsOwn(info, table));
}

TEST_F(SignaturesTest, LinkIsJudgedByItsSignedTarget) {
  // Declared before the COM pointers and so destroyed after them: they must be released while COM
  // is still initialised.
  ComScope com;
  TempFolder temp;
  const std::string linkPath = temp / "Tool.lnk";
  ComPtr<IShellLinkW> link;
  ASSERT_TRUE(SUCCEEDED(
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())));
  ComPtr<IPersistFile> persist;
  // The target has to be set before the save, as the link file is written from the object's state
  // at that moment.
  ASSERT_TRUE(SUCCEEDED(link->SetPath(Widen(File("valid.exe")).c_str())) && SUCCEEDED(link.As(persist)) &&
              SUCCEEDED(persist->Save(Widen(linkPath).c_str(), TRUE)));
  Win32Shell shell;
  Win32System system;
  // The entry is built by hand as one for a link: FileName is the link itself and Detail its
  // resolved target. ProgramOfEntry has to choose the target, since the .lnk file carries no
  // signature and could not come out as Valid.
  TAutostartEntry entry = ZeroEntry();
  entry.Kind = kFile;
  entry.FileName.Assign(linkPath);
  entry.Detail.Assign(shell.ResolveShortcut(linkPath));
  const EntryProgram program = ProgramOfEntry(entry, files, system);
  const SignatureInfo info = Verify(program.file);
  EXPECT_EQ(info.state, SignatureState::Valid) << program.file;
  EXPECT_EQ(info.Signer(), "Kelvane Test Maker");
}

TEST_F(SignaturesTest, LockedFileAnswersAtOnce) {
  TempFolder temp;
  const std::string path = temp / "locked.exe";
  ASSERT_TRUE(CopyFileW(Widen(File("valid.exe")).c_str(), Widen(path).c_str(), FALSE));
  // Share mode 0 refuses other opens for as long as this handle lives. It is declared after the
  // temporary folder, so it closes before the folder goes away.
  UniqueHandle<FileHandleTraits> holder(
      CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());
  const auto start = std::chrono::steady_clock::now();
  // A file that is there but cannot be opened must be told apart from a missing one and from an
  // unsigned one.
  EXPECT_EQ(Verify(path).state, SignatureState::Unreadable);
  // The bound catches a verifier that waits or keeps trying on a locked file. The steady clock is
  // not moved by a change of the system time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(SignaturesTest, CacheAnswersFromTheFileContent) {
  SignatureCache cache;
  const auto cold = cache.Check(signatures, files, File("valid.exe"));
  EXPECT_EQ(cold.state, SignatureState::Valid);
  EXPECT_EQ(cache.Size(), 1u);
  // The whole result is compared, not just its state, so the signer and the chain must also come
  // back the same.
  EXPECT_EQ(cache.Check(signatures, files, File("valid.exe")), cold);
}

// A Windows-signed program overwritten in place (the same file, the same size)
// with its time set back keeps its identity; the cache must not answer the
// old verdict for the new bytes.
TEST_F(SignaturesTest, CacheVerifiesAgainAProgramRewrittenInPlaceWithItsTimeSetBack) {
  TempFolder temp;
  const std::string path = temp / "svc.exe";
  ASSERT_TRUE(CopyFileW(Widen(File("windows.exe")).c_str(), Widen(path).c_str(), FALSE));
  SignatureCache cache;
  // This first check puts the genuine verdict into the cache. Without it the last check would have
  // no old answer to give by mistake.
  const SignatureInfo genuine = cache.Check(signatures, files, path);
  ASSERT_EQ(genuine.state, SignatureState::Valid);
  ASSERT_EQ(genuine.Signer(), "Microsoft Windows");
  FileIdentity before;
  ASSERT_TRUE(files.Identity(path, before));
  {
    // The braces around this handle matter: it shares nothing, so it must be closed before the
    // identity is read and the file is checked again.
    UniqueHandle<FileHandleTraits> file(CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.Valid());
    FILETIME created{}, accessed{}, written{};
    // The times have to be read before the write, which would move the last write time.
    ASSERT_TRUE(GetFileTime(file.Get(), &created, &accessed, &written));
    // The four bytes land at offsets 1100 to 1103, inside the file, so its size stays the same.
    ASSERT_NE(SetFilePointer(file.Get(), 1100, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    const char payload[] = "\xCC\xCC\xCC\xCC";
    DWORD done = 0;
    // The array holds five bytes with its closing zero, so the length is given as 4 instead of
    // being taken from sizeof.
    ASSERT_TRUE(WriteFile(file.Get(), payload, 4, &done, nullptr) && done == 4);
    // Set back after the write and through the same handle; the other way round, the write would
    // change the time again.
    ASSERT_TRUE(SetFileTime(file.Get(), &created, &accessed, &written));
  }
  FileIdentity after;
  ASSERT_TRUE(files.Identity(path, after));
  // This is the premise of the test. If the identity had changed, the cache could verify again for
  // that reason alone, and the last check would say nothing about content.
  ASSERT_EQ(after, before) << "the same file, size and time: only the content tells";
  EXPECT_EQ(cache.Check(signatures, files, path).state, SignatureState::Invalid);
}

// The real file system, with one folder taken as the administrators' alone:
// under Wine every folder is the user's, so a cache file is never kept there.
class TrustedFolderFiles final : public IFileSystem {
 public:
  // The inner file system is held by reference and must outlive this object; the folder's name is
  // kept as its own copy.
  TrustedFolderFiles(IFileSystem& inner, std::string folder) : inner_(inner), folder_(std::move(folder)) {}
  bool FileExists(std::string_view path) override { return inner_.FileExists(path); }
  bool FolderExists(std::string_view path) override { return inner_.FolderExists(path); }
  bool ListFolder(std::string_view folder, std::vector<FolderItem>& items) override {
    return inner_.ListFolder(folder, items);
  }
  bool GetAttributes(std::string_view path, uint32_t& attributes) override {
    return inner_.GetAttributes(path, attributes);
  }
  bool SetAttributes(std::string_view path, uint32_t attributes) override {
    return inner_.SetAttributes(path, attributes);
  }
  bool CopyNew(std::string_view from, std::string_view to) override { return inner_.CopyNew(from, to); }
  bool Delete(std::string_view path) override { return inner_.Delete(path); }
  bool CreateFolders(std::string_view path) override { return inner_.CreateFolders(path); }
  bool ReadWhole(std::string_view path, std::string& data) override { return inner_.ReadWhole(path, data); }
  bool WriteWhole(std::string_view path, std::string_view data) override { return inner_.WriteWhole(path, data); }
  std::unique_ptr<IReadStream> OpenRead(std::string_view path) override { return inner_.OpenRead(path); }
  bool Identity(std::string_view path, FileIdentity& identity) override { return inner_.Identity(path, identity); }
  std::unique_ptr<IReadStream> OpenReadHeld(std::string_view path) override { return inner_.OpenReadHeld(path); }
  bool AccessList(std::string_view path, FileAccessList& list) override {
    // The comparison is by exact characters, so a path spelled in another case than folder_ gets
    // the real access list.
    if (!path.starts_with(folder_)) return inner_.AccessList(path, list);
    // S-1-5-32-544 is the Administrators group and S-1-5-18 the Local System account, each given
    // FILE_ALL_ACCESS. No ordinary user appears in the list.
    list = FileAccessList{"S-1-5-32-544", false, {{"S-1-5-18", 0x001F01FF}, {"S-1-5-32-544", 0x001F01FF}}};
    return true;
  }

 private:
  IFileSystem& inner_;
  std::string folder_;
};

// The figures of docs/performance.md: 300 signed programs verified cold, then
// again from the cache in memory, then by a new process from the cache file.
TEST_F(SignaturesTest, ThreeHundredFilesColdAndWarm) {
  TempFolder temp;
  std::vector<std::string> paths;
  for (int i = 0; i < 300; ++i) {
    paths.push_back(temp / ("p" + std::to_string(i) + ".exe"));
    ASSERT_TRUE(CopyFileW(Widen(File("valid.exe")).c_str(), Widen(paths.back()).c_str(), FALSE));
  }
  using Clock = std::chrono::steady_clock;
  // The cast cuts off fractions, so 1.9 ms prints as 1. The comparison at the end uses the uncut
  // durations.
  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  SignatureCache cache;
  auto start = Clock::now();
  // A wrong verdict ends the test here, so the figures are never those of failed verifications.
  for (const std::string& p : paths) ASSERT_EQ(cache.Check(signatures, files, p).state, SignatureState::Valid);
  const auto cold = Clock::now() - start;
  start = Clock::now();
  for (const std::string& p : paths) cache.Check(signatures, files, p);
  const auto warm = Clock::now() - start;
  const std::string cacheFile = temp / "sigcache.dat";
  // The wrapper is used for saving and loading the cache file, while the programs themselves are
  // checked through the real file system.
  TrustedFolderFiles trusted(files, temp.Path());
  ASSERT_TRUE(cache.Save(trusted, cacheFile));
  // The clock starts before the load, so the figure includes reading the cache file, as it would
  // for a new process.
  start = Clock::now();
  SignatureCache next;
  ASSERT_TRUE(next.Load(trusted, cacheFile));
  for (const std::string& p : paths) next.Check(signatures, files, p);
  const auto fromFile = Clock::now() - start;
  std::printf("300 signed files: cold %lld ms, warm %lld ms, from the cache file %lld ms\n",
              static_cast<long long>(ms(cold)), static_cast<long long>(ms(warm)), static_cast<long long>(ms(fromFile)));
  // Just this order is required. The time from the cache file is printed but not judged, as it
  // depends on the machine.
  EXPECT_LT(warm, cold);
}

// The names a version resource signs: what a renamed copy still carries.
TEST(SignatureVersionNamesTest, OriginalAndInternalNamesSurviveARename) {
  Win32Signatures signatures;
  Win32System system;
  const std::string windows = WithTrailingBackslash(system.WindowsFolder());
  // The list is taken by value, so the names as read stay unchanged for the exact comparison with
  // the renamed copy.
  const auto lower = [](std::vector<std::string> names) {
    for (std::string& name : names) name = AsciiLower(name);
    return names;
  };
  std::vector<std::string> explorer;
  ASSERT_TRUE(signatures.VersionNames(windows + "explorer.exe", explorer));
  const std::vector<std::string> explorerNames = lower(explorer);
  EXPECT_NE(std::find(explorerNames.begin(), explorerNames.end(), "explorer.exe"), explorerNames.end())
      << explorer.size();
  std::vector<std::string> winver;
  ASSERT_TRUE(signatures.VersionNames(WithTrailingBackslash(system.SystemFolder()) + "winver.exe", winver));
  EXPECT_FALSE(winver.empty());

  TempFolder temp;
  const std::string renamed = temp / "notahost.exe";
  ASSERT_TRUE(CopyFileW(Widen(windows + "explorer.exe").c_str(), Widen(renamed).c_str(), FALSE));
  std::vector<std::string> copy;
  ASSERT_TRUE(signatures.VersionNames(renamed, copy));
  EXPECT_EQ(copy, explorer) << "the names come from the file's bytes, not its name";
  EXPECT_TRUE(std::any_of(copy.begin(), copy.end(), IsHostName)) << "explorer runs what it is given";
  // The new file name alone does not mark a host; the names inside the file do. Both checks
  // together show why the version names are needed.
  EXPECT_FALSE(IsHostName(FileNameOf(renamed)));

  // No version block (Wine's notepad has none), and no file: false, names untouched.
  std::vector<std::string> untouched{"x"};
  EXPECT_FALSE(signatures.VersionNames(windows + "notepad.exe", untouched));
  // Both failing calls get the same list, so the one comparison after them covers both.
  EXPECT_FALSE(signatures.VersionNames(temp / "gone.exe", untouched));
  EXPECT_EQ(untouched, std::vector<std::string>{"x"});
}

TEST(SignatureCatalogsTest, SystemFileIsVerifiedThroughItsCatalog) {
  if (!CatalogLookupWorks()) GTEST_SKIP() << "the system's catalogs cannot be searched here (Wine implements none)";
  Win32Signatures signatures;
  Win32FileSystem files;
  Win32System system;
  const SignatureInfo info = VerifyFile(signatures, files, system.SystemFolder() + "\\notepad.exe");
  EXPECT_EQ(info.state, SignatureState::Valid);
  // Here the shipped table is used without additions, so the root of the system's own signature
  // must already be in it.
  EXPECT_TRUE(IsWindowsOwn(info, ShippedWindowsSigners())) << info.Signer();
}

}  // namespace
}  // namespace kv::win
