// The program folder's lock under every spelling of one folder.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/single_copy_model.h"
#include "tests/win/win_test_support.h"
#include "win32/strconv.h"
#include "win32/ui/single_instance.h"

namespace kv::wintest {
namespace {

using win::ui::FileIdentity;
using win::ui::ProgramFolderLock;

// A mount point (junction) at `link` for `target`; false where the system has none.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + target;
  const size_t substituteBytes = substitute.size() * sizeof(wchar_t);
  const size_t printBytes = target.size() * sizeof(wchar_t);
  const size_t pathBytes = substituteBytes + sizeof(wchar_t) + printBytes + sizeof(wchar_t);
  std::vector<BYTE> buffer(16 + pathBytes, 0);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD fields[6] = {static_cast<WORD>(8 + pathBytes), 0, 0, static_cast<WORD>(substituteBytes),
                          static_cast<WORD>(substituteBytes + sizeof(wchar_t)), static_cast<WORD>(printBytes)};
  std::memcpy(buffer.data(), &tag, 4);
  std::memcpy(buffer.data() + 4, fields, sizeof fields);
  std::memcpy(buffer.data() + 16, substitute.c_str(), substituteBytes);
  std::memcpy(buffer.data() + 16 + substituteBytes + sizeof(wchar_t), target.c_str(), printBytes);
  DWORD returned = 0;
  const bool made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    nullptr, 0, &returned, nullptr) != 0;
  CloseHandle(handle);
  return made && FileIdentity(link) == FileIdentity(target);
}

// A free drive letter made to name `folder`, taken away at the end.
class SubstDrive {
 public:
  explicit SubstDrive(const std::wstring& folder) {
    for (wchar_t letter = L'P'; letter <= L'Y' && drive_.empty(); ++letter) {
      const std::wstring drive = std::wstring(1, letter) + L":";
      if (GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
      if (DefineDosDeviceW(0, drive.c_str(), folder.c_str())) drive_ = drive;
    }
  }
  ~SubstDrive() {
    if (!drive_.empty()) DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive_.c_str(), nullptr);
  }
  SubstDrive(const SubstDrive&) = delete;
  SubstDrive& operator=(const SubstDrive&) = delete;
  const std::wstring& Drive() const { return drive_; }

 private:
  std::wstring drive_;
};

TEST(ProgramFolderLock, OneHolderWhateverTheSpellingOfTheFolder) {
  TempFolder temp;
  const std::wstring parent = win::Widen(temp.Path());
  const std::wstring folder = parent + L"\\A long program folder name";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  SubstDrive subst(parent);

  struct Spelling {
    std::string name;
    std::wstring path;
  };
  std::vector<Spelling> spellings;
  std::wstring upper = folder + L"\\";
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  spellings.push_back({"upper case with a trailing backslash", upper});
  wchar_t shortPath[MAX_PATH] = {};
  const DWORD shortLength = GetShortPathNameW(folder.c_str(), shortPath, MAX_PATH);
  if (shortLength != 0 && shortLength < MAX_PATH && std::wstring(shortPath) != folder) {
    spellings.push_back({"short name", shortPath});
  } else {
    std::printf("short names: none on this system, case skipped\n");
  }
  // A drive letter made here, or (under Wine, whose drives are links of the
  // prefix) the one the test's wrapper made for C:\.
  std::wstring substPath = subst.Drive() + L"\\A long program folder name";
  wchar_t alias[8] = {};
  if ((subst.Drive().empty() || FileIdentity(substPath) != FileIdentity(folder)) &&
      GetEnvironmentVariableW(L"KV_DRIVE_ALIAS", alias, 8) == 2 && folder.size() > 2 && folder[1] == L':') {
    substPath = std::wstring(alias) + folder.substr(2);
  }
  if (FileIdentity(substPath) == FileIdentity(folder) && !FileIdentity(folder).empty()) {
    spellings.push_back({"subst drive (" + win::Narrow(substPath.substr(0, 2)) + ")", substPath});
  } else {
    std::printf("subst drive: none to be had, case skipped\n");
  }
  const std::wstring junction = parent + L"\\junction";
  struct JunctionGone {
    std::wstring path;
    ~JunctionGone() { RemoveDirectoryW(path.c_str()); }
  } junctionGone{junction};
  if (MakeJunction(junction, folder)) {
    spellings.push_back({"junction", junction});
  } else {
    std::printf("junction: not supported here, case skipped\n");
  }

  for (const Spelling& spelling : spellings) std::printf("tested: %s\n", spelling.name.c_str());
  ProgramFolderLock first(folder);
  ASSERT_TRUE(first.TryAcquire());
  EXPECT_TRUE(first.TryAcquire());  // held already
  EXPECT_EQ(ReadBytesW(folder + L"\\kv6.lock"), "<missing>");  // open without sharing
  for (const Spelling& spelling : spellings) {
    ProgramFolderLock second(spelling.path);
    EXPECT_FALSE(second.TryAcquire()) << spelling.name;
    EXPECT_FALSE(second.Held()) << spelling.name;
  }

  // Once the first lets go, any spelling takes it.
  first.Release();
  for (const Spelling& spelling : spellings) {
    ProgramFolderLock next(spelling.path);
    EXPECT_TRUE(next.TryAcquire()) << spelling.name;
  }
  ProgramFolderLock other(parent);  // another folder is another lock
  EXPECT_TRUE(other.TryAcquire());
}

// Where junctions cannot be made (Wine), the wrapper's link stands in: a path
// through it reaches the folder as a junction's does.
TEST(ProgramFolderLock, AFolderReachedThroughALinkIsTheSameFolder) {
  wchar_t target[MAX_PATH] = {};
  wchar_t link[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"KV_LINKED_FOLDER", target, MAX_PATH) == 0 ||
      GetEnvironmentVariableW(L"KV_FOLDER_LINK", link, MAX_PATH) == 0) {
    GTEST_SKIP() << "no linked folder given (run through tests/win/with-drive-alias)";
  }
  ASSERT_FALSE(FileIdentity(target).empty());
  ASSERT_EQ(FileIdentity(link), FileIdentity(target));
  ProgramFolderLock first(target);
  ASSERT_TRUE(first.TryAcquire());
  ProgramFolderLock second(link);
  EXPECT_FALSE(second.TryAcquire());
  first.Release();
  EXPECT_TRUE(second.TryAcquire());
  second.Release();
  DeleteFileW((std::wstring(target) + L"\\kv6.lock").c_str());
}

// The lock file alone (as a copy on another machine holds it through a share):
// taken while it is open elsewhere without sharing.
TEST(ProgramFolderLock, ALockFileHeldElsewhereCountsAsTaken) {
  TempFolder temp;
  const std::wstring folder = win::Widen(temp.Path());
  const std::wstring lockPath = folder + L"\\kv6.lock";
  HANDLE held = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ProgramFolderLock lock(folder);
  EXPECT_FALSE(lock.TryAcquire());
  CloseHandle(held);
  EXPECT_TRUE(lock.TryAcquire());
  lock.Release();
}

// The machine's steps of kv6's start, with a hand on the first wait: that
// wait is kv6's own sign that it found the lock taken and no window to bring
// forward, and there the other holder lets go.
class LetGoAtFirstWait final : public ui::ISingleCopySteps {
 public:
  LetGoAtFirstWait(ui::ISingleCopySteps& real, std::function<void()> letGo) : real_(real), letGo_(std::move(letGo)) {}
  bool TryLock() override { return real_.TryLock(); }
  bool BringRunningWindowForward() override { return real_.BringRunningWindowForward(); }
  void Wait(unsigned milliseconds) override {
    if (waits++ == 0) letGo_();
    real_.Wait(milliseconds);
  }
  int waits = 0;

 private:
  ui::ISingleCopySteps& real_;
  std::function<void()> letGo_;
};

// A copy that is still ending holds the folder's lock for a moment: the start
// waits, and takes the lock once it is let go, whichever object held it.
TEST(ProgramFolderSteps, ALockLetGoWhileTheStartWaitsIsTaken) {
  const struct {
    const char* name;
    bool byLockFile;  // kv6.lock open elsewhere; else another copy's whole lock
  } cases[] = {{"the lock file open elsewhere", true}, {"another copy's lock", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::wstring folder = win::Widen(temp.Path());
    win::UniqueFile heldFile;
    ProgramFolderLock other(folder);
    if (c.byLockFile) {
      heldFile = win::UniqueFile(CreateFileW((folder + L"\\kv6.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                             nullptr, CREATE_NEW, 0, nullptr));
      ASSERT_TRUE(heldFile);
    } else {
      ASSERT_TRUE(other.TryAcquire());
    }
    ProgramFolderLock lock(folder);
    // No window has this class: nothing to bring forward, as for a copy elsewhere.
    win::ui::ProgramFolderSteps real(lock, L"KelvaneTestNoWindowHasThisClass", win::ui::RunningProgramPath());
    LetGoAtFirstWait steps(real, [&] {
      heldFile.Reset();
      other.Release();
    });
    EXPECT_EQ(ui::DecideSingleCopy(steps), ui::StartDecision::Run);
    EXPECT_EQ(steps.waits, 1) << "the lock was taken at the first try after it was let go";
    EXPECT_TRUE(lock.Held());
    lock.Release();
  }
}

}  // namespace
}  // namespace kv::wintest
