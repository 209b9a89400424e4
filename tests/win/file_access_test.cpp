// Who may change a folder or file (IFileSystem::AccessList), files held
// against writers (OpenReadHeld), and where the signature cache file is kept.
#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/signature_cache.h"
#include "win32/file_access.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/strconv.h"
#include "win32/system.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::TempFolder;

std::string Describe(const FileAccessList& list) {
  std::string text = "owner " + list.ownerSid + (list.noList ? ", no access list" : "");
  for (const AccessGrant& g : list.grants) {
    char rights[16];
    std::snprintf(rights, sizeof rights, "%08lx", static_cast<unsigned long>(g.rights));
    text += "; " + g.sid + " " + rights;
  }
  return text;
}

bool HasChangeRight(const FileAccessList& list, const std::string& sid) {
  return std::any_of(list.grants.begin(), list.grants.end(), [&](const AccessGrant& g) {
    return g.sid == sid && (g.rights & (file_right::WriteData | file_right::AppendData)) != 0;
  });
}

// Gives `path` this access list (SDDL), cut off from its parent's.
bool SetAccessList(const std::string& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR made = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &made, nullptr)) return false;
  UniqueLocalMemory owner(made);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(made, &present, &dacl, &defaulted)) return false;
  std::wstring wide = Widen(path);
  return SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               dacl, nullptr) == ERROR_SUCCESS;
}

// The walk of an access list, on descriptors as written (the system's own
// parser makes them): what counts, what is left out, how rights are mapped.
TEST(FileAccessTest, DescriptorsAsWrittenAreJudged) {
  struct Row {
    const char* name;
    const wchar_t* sddl;
    bool administratorsOnly;
  };
  // FA all rights, 0x1200a9 read and execute, 0x1301bf modify, 0x110 attributes; GW generic write.
  const Row rows[] = {
      {"administrators and SYSTEM, users read", L"O:BAD:(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)", true},
      {"TrustedInstaller's", L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:(A;;FA;;;SY)", true},
      {"users may change attributes only", L"O:BAD:(A;;FA;;;BA)(A;;0x110;;;BU)", true},
      {"everyone only for what the folder holds", L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;WD)", true},
      {"an empty list", L"O:SYD:", true},
      {"everyone may modify", L"O:BAD:(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1301bf;;;WD)", false},
      {"users may write (generic)", L"O:BAD:(A;;FA;;;BA)(A;;GW;;;BU)", false},
      {"users may do everything (generic)", L"O:BAD:(A;;GA;;;BU)", false},
      {"authenticated users may add files", L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;AU)", false},
      {"a user may change the list", L"O:BAD:(A;;FA;;;BA)(A;;WD;;;S-1-5-21-1-2-3-1001)", false},
      {"a denying entry first does not hide a grant", L"O:BAD:(D;;FA;;;WD)(A;;FA;;;BA)(A;;0x1301bf;;;WD)", false},
      {"inherited entries count", L"O:BAD:(A;;FA;;;BA)(A;ID;0x1301bf;;;AU)", false},
      {"a user owns it", L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;BA)", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PSECURITY_DESCRIPTOR made = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(row.sddl, SDDL_REVISION_1, &made, nullptr));
    UniqueLocalMemory owner(made);
    FileAccessList list;
    ASSERT_TRUE(AccessListOf(made, list));
    EXPECT_EQ(OnlyAdministratorsMayChange(list), row.administratorsOnly) << Describe(list);
  }
  // A NULL access list, and none at all, let everyone do everything (made by
  // hand: Wine's parser makes "D:NO_ACCESS_CONTROL" an empty list).
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "a NULL access list" : "no access list");
    SECURITY_DESCRIPTOR bare;
    ASSERT_TRUE(InitializeSecurityDescriptor(&bare, SECURITY_DESCRIPTOR_REVISION));
    unsigned char administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&bare, administrators, FALSE));
    if (present) {
      ASSERT_TRUE(SetSecurityDescriptorDacl(&bare, TRUE, nullptr, FALSE));
    }
    FileAccessList list;
    ASSERT_TRUE(AccessListOf(&bare, list));
    EXPECT_TRUE(list.noList);
    EXPECT_FALSE(OnlyAdministratorsMayChange(list)) << Describe(list);
  }

  PSECURITY_DESCRIPTOR made = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:(A;;GW;;;BU)(A;OICIIO;FA;;;WD)",
                                                                   SDDL_REVISION_1, &made, nullptr));
  UniqueLocalMemory owner(made);
  FileAccessList list;
  ASSERT_TRUE(AccessListOf(made, list));
  EXPECT_EQ(list.ownerSid, "S-1-5-32-544");
  ASSERT_EQ(list.grants.size(), 1u) << "the entry for what the folder holds is left out: " << Describe(list);
  EXPECT_EQ(list.grants[0].sid, "S-1-5-32-545");
  EXPECT_TRUE(list.grants[0].rights & file_right::WriteData) << "generic write is mapped to the file's rights";
}

// What the machine's own folders answer. Wine 8 keeps no access lists of its
// own for files: it makes one from the Unix mode, owned by the user, with
// SYSTEM and the user allowed everything and everyone reading; so under Wine
// no folder is the administrators' alone.
TEST(FileAccessTest, MachineFoldersAnswer) {
  Win32FileSystem files;
  Win32System system;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  for (const std::string& folder : {system.WindowsFolder(), system.SystemFolder(), std::string("C:\\Program Files\\"),
                                    Narrow(temp)}) {
    FileAccessList list;
    ASSERT_TRUE(files.AccessList(folder, list)) << folder;
    EXPECT_FALSE(list.ownerSid.empty()) << folder;
    std::printf("%s: %s -> %s\n", folder.c_str(), Describe(list).c_str(),
                OnlyAdministratorsMayChange(list) ? "administrators only" : "others may change");
  }
  FileAccessList list;
  EXPECT_FALSE(files.AccessList("C:\\no such folder here\\", list));
}

// A folder's access list as set through the system is what AccessList reads:
// everyone allowed to write, then no longer. (Wine keeps only what the Unix
// mode can hold: the grant to everyone comes and goes, the owner stays the user.)
TEST(FileAccessTest, EveryoneAllowedToWriteAFolderIsSeen) {
  Win32FileSystem files;
  TempFolder temp;
  ASSERT_TRUE(SetAccessList(temp.Path(), L"D:(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1301bf;;;WD)"));
  FileAccessList list;
  ASSERT_TRUE(files.AccessList(temp.Path() + "\\", list)) << "a folder named with its last separator";
  EXPECT_TRUE(HasChangeRight(list, "S-1-1-0")) << Describe(list);
  EXPECT_FALSE(OnlyAdministratorsMayChange(list)) << Describe(list);

  // The owner keeps its rights, so the folder can be removed again.
  ASSERT_TRUE(SetAccessList(temp.Path(), L"D:(A;;FA;;;BA)(A;;FA;;;SY)(A;;FA;;;OW)"));
  ASSERT_TRUE(files.AccessList(temp.Path(), list));
  EXPECT_FALSE(HasChangeRight(list, "S-1-1-0")) << Describe(list);
}

// A program folder the user owns (the temporary folder here; under Wine every
// folder) keeps the verdicts in memory: an existing cache file is not read,
// none is written.
TEST(FileAccessTest, CacheFileOfAFolderTheUserOwnsIsNeitherReadNorWritten) {
  Win32FileSystem files;
  TempFolder temp;
  FileAccessList list;
  ASSERT_TRUE(files.AccessList(temp.Path(), list));
  if (OnlyAdministratorsMayChange(list)) GTEST_SKIP() << "this temporary folder is the administrators' alone";
  const std::string cacheFile = temp / "sigcache.dat";
  SignatureCache cache;
  EXPECT_FALSE(cache.Save(files, cacheFile));
  EXPECT_EQ(GetFileAttributesW(Widen(cacheFile).c_str()), INVALID_FILE_ATTRIBUTES) << "written";
  const std::string planted = std::string(kSignatureCacheHeader) + "\r\n1\t2\t3\t4\t" + std::string(64, 'a') +
                              "\t1\t0\tMicrosoft Windows\tCA\t1\tCA\tCA\t2\r\n";
  ASSERT_TRUE(wintest::WriteBytes(cacheFile, planted));
  EXPECT_FALSE(cache.Load(files, cacheFile));
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_FALSE(cache.Save(files, cacheFile));
  EXPECT_EQ(wintest::ReadBytes(cacheFile), planted);
}

TEST(FileAccessTest, HeldFileCannotBeWrittenReplacedOrDeleted) {
  TempFolder temp;
  const std::string path = temp / "held.exe";
  const std::string other = temp / "other.exe";
  ASSERT_TRUE(wintest::WriteBytes(path, "MZ genuine"));
  ASSERT_TRUE(wintest::WriteBytes(other, "MZ payload"));
  Win32FileSystem files;
  {
    const auto held = files.OpenReadHeld(path);
    ASSERT_TRUE(held);
    UniqueFile writer(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer) << "opened for writing while held";
    EXPECT_FALSE(MoveFileExW(Widen(other).c_str(), Widen(path).c_str(), MOVEFILE_REPLACE_EXISTING))
        << "replaced while held";
    EXPECT_FALSE(DeleteFileW(Widen(path).c_str())) << "deleted while held";
    UniqueFile reader(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(reader) << "others still read it";
    char buffer[32];
    size_t got = 0;
    ASSERT_TRUE(held->Read(buffer, sizeof buffer, got));
    EXPECT_EQ(std::string(buffer, got), "MZ genuine");
  }
  {
    UniqueFile writer(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer) << "let go with the stream";
    EXPECT_FALSE(files.OpenReadHeld(path)) << "a file open for writing cannot be held";
  }
  EXPECT_TRUE(MoveFileExW(Widen(other).c_str(), Widen(path).c_str(), MOVEFILE_REPLACE_EXISTING));
}

}  // namespace
}  // namespace kv::win
