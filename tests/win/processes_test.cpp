// Processes against the real system: the one-walk snapshot with paths and
// creation times, ending only the listed process, and the version rows of the
// process information dialog for a program with a two-entry version block.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "core/language.h"
#include "core/process_table.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/ui/proc_info_model.h"
#include "tests/win/win_test_support.h"
#include "win32/processes.h"
#include "win32/program_watch.h"
#include "win32/strconv.h"
#include "win32/version_info.h"

namespace kv {
namespace {

using wintest::TempFolder;
using wintest::WriteBytes;

// The build passes the probe's path in KV_VERSION_PROBE. A path that starts with a slash is turned
// into one on drive Z, so /out/probe.exe becomes Z:\out\probe.exe; other paths stay as they are.
std::string ProbePath() {
  std::string path = KV_VERSION_PROBE;
  if (!path.empty() && path[0] == '/') {
    for (char& c : path)
      if (c == '/') c = '\\';
    path = "Z:" + path;
  }
  return path;
}

// The probe, started and always ended again.
class Probe {
 public:
  // The path is quoted because it may hold spaces. CreateProcessW may write into its command line,
  // so it gets the buffer of a string that can be changed. The constructor cannot stop a test, so
  // a test asks Started() first.
  Probe() {
    std::wstring command = L"\"" + win::Widen(ProbePath()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_);
    if (started_) {
      // The process handle alone is kept. While it is open the system does not give the identifier
      // to another process, which the tests below rely on.
      CloseHandle(info_.hThread);
      WaitForInputIdle(info_.hProcess, 2000);
    }
  }
  // Ending a process that a test has already ended does no harm. The wait lets it be really gone
  // before the next test, but gives up after five seconds.
  ~Probe() {
    if (!started_) return;
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hProcess);
  }
  bool Started() const { return started_ != FALSE; }
  uint32_t Id() const { return info_.dwProcessId; }
  // A process handle is signalled once the process has ended, so a wait of 0 would be a plain
  // query.
  bool Ended(DWORD waitMs) const { return WaitForSingleObject(info_.hProcess, waitMs) == WAIT_OBJECT_0; }

 private:
  BOOL started_ = FALSE;
  PROCESS_INFORMATION info_{};
};

std::string Upper(std::string text) { return AsciiUpper(text); }

// The snapshot's record of the process, or nullptr.
const ProcessRecord* RecordOf(const std::vector<ProcessRecord>& records, uint32_t pid) {
  const auto found = std::find_if(records.begin(), records.end(),
                                  [&](const ProcessRecord& r) { return r.th32ProcessID == pid; });
  // Points into the caller's vector and is valid until that vector changes or goes away.
  return found == records.end() ? nullptr : &*found;
}

// Joins the two 32-bit halves of the FILETIME. The cast has to come before the shift, since
// shifting a 32-bit value by 32 is undefined.
uint64_t OwnCreationTime() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// ---- the updater's wait ----

bool FailProcessList() { return true; }

// First shows that the watch gives the right answers while the process list works, then makes the
// list fail. A failure has to come back as false from the call, because "not running" would let
// the caller go on.
TEST(ProgramWatch, AProcessListThatCannotBeTakenIsAFailureNeverNotRunning) {
  Probe probe;
  ASSERT_TRUE(probe.Started());
  const std::vector<std::string> gone = {"C:\\nowhere\\gone.exe"};
  bool running = false;
  ASSERT_TRUE(win::IsAnyProgramRunning({ProbePath()}, running));
  EXPECT_TRUE(running);
  ASSERT_TRUE(win::IsAnyProgramRunning(gone, running));
  EXPECT_FALSE(running);
  win::Win32ProcessWatch watch;
  EXPECT_TRUE(watch.WaitUntilEnded(gone, 0));

  // From here on taking the list fails, until the hook is cleared. The results are kept in
  // variables and checked after that, so the fault does not outlast this test.
  win::SetProcessListFaultHook(FailProcessList);
  // One record put in beforehand shows that a failed snapshot leaves the caller's list alone.
  std::vector<ProcessRecord> untouched{ProcessRecord{}};
  EXPECT_FALSE(win::TakeProcessSnapshot(untouched));
  EXPECT_EQ(untouched.size(), 1u);
  // True is the opposite of the real answer for this path, so an output that was written would
  // show.
  running = true;
  const bool listed = win::IsAnyProgramRunning(gone, running);
  const ULONGLONG start = GetTickCount64();
  // The limit is a minute, so the time taken tells an immediate failure from a wait that ran out.
  const bool ended = watch.WaitUntilEnded(gone, 60000);
  const ULONGLONG took = GetTickCount64() - start;
  win::SetProcessListFaultHook(nullptr);
  EXPECT_FALSE(listed);
  EXPECT_TRUE(running) << "untouched";
  EXPECT_FALSE(ended) << "the updater would replace files under a running program";
  EXPECT_LT(took, 5000u) << "a list that cannot be taken is not waited out";
}

TEST(ProcessSnapshot, OneWalkCarriesEachProcesssPathAndCreationTime) {
  Probe probe;
  ASSERT_TRUE(probe.Started());
  std::vector<ProcessRecord> records;
  ASSERT_TRUE(win::TakeProcessSnapshot(records));

  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  const ProcessRecord* own = RecordOf(records, GetCurrentProcessId());
  ASSERT_TRUE(own);
  // Both sides are put in upper case because the system may spell the same path with different
  // letter case.
  EXPECT_EQ(Upper(own->path), Upper(win::Narrow(module)));
  // Both times are the system's record of this process, so they must be equal to the last unit.
  EXPECT_EQ(own->creationTime, OwnCreationTime());
  EXPECT_TRUE(ProgramRuns(win::Narrow(module), records));

  const ProcessRecord* started = RecordOf(records, probe.Id());
  ASSERT_TRUE(started);
  EXPECT_TRUE(SameProgramFile(started->path, win::Narrow(win::LongPath(win::Widen(ProbePath()))))) << started->path;
  EXPECT_NE(started->creationTime, 0u);
  EXPECT_FALSE(ProgramRuns("C:\\nowhere\\" + std::string(FileNameOf(started->path)), records))
      << "the same file name in another folder is another program";
  // Identifier 0 is the idle process, which has no program file. Its record may be absent, so its
  // path is checked just when it is there.
  const ProcessRecord* idle = RecordOf(records, 0);
  if (idle) {
    EXPECT_EQ(idle->path, "");
  }
}

TEST(ProcessTable, OwnRowCarriesTheUpperCasePathAndACreationTime) {
  win::Win32Processes processes;
  ProcessTable table;
  ReadProcesses(processes, table);
  ASSERT_FALSE(table.Empty());
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  // Looked up by identifier, because the rows are ordered by path and other processes come before
  // and after.
  const auto own = std::find_if(table.Rows.begin(), table.Rows.end(), [](const ProcessRow& row) {
    return row.th32ProcessID == GetCurrentProcessId();
  });
  ASSERT_NE(own, table.Rows.end());
  // In a row szExeFile holds the whole path in upper case, not just the file name.
  EXPECT_EQ(own->szExeFile, Upper(win::Narrow(module)));
  EXPECT_NE(own->creationTime, 0u);
  EXPECT_GE(own->cntThreads, 1u);
  EXPECT_TRUE(std::is_sorted(table.Rows.begin(), table.Rows.end(),
                             [](const ProcessRow& a, const ProcessRow& b) { return a.szExeFile < b.szExeFile; }));
}

// What the process page calls for each ticked row, down to the system: the
// identifier and creation time of the row as it was listed.
TEST(KillProcess, EndsOnlyTheProcessThatWasListed) {
  Probe probe;
  ASSERT_TRUE(probe.Started());
  win::Win32Processes processes;
  ProcessTable table;
  ReadProcesses(processes, table);
  const auto listed = std::find_if(table.Rows.begin(), table.Rows.end(),
                                   [&](const ProcessRow& row) { return row.th32ProcessID == probe.Id(); });
  ASSERT_NE(listed, table.Rows.end()) << "the probe is not listed";
  // Without a real creation time the refusal below would prove nothing.
  ASSERT_NE(listed->creationTime, 0u);
  // Windows gives identifiers out again. The same identifier with a time one unit later stands for
  // such a successor, and the creation time is what tells the two apart.
  EXPECT_FALSE(KillProcess(processes, listed->th32ProcessID, listed->creationTime + 1))
      << "a later process with the same identifier";
  // A refusal must also leave the process running; 200 ms give a wrongly ended one time to show.
  EXPECT_FALSE(probe.Ended(200));
  EXPECT_TRUE(KillProcess(processes, listed->th32ProcessID, listed->creationTime));
  EXPECT_TRUE(probe.Ended(5000));
  // The probe object still holds its handle, so the identifier cannot have passed to a new process
  // by now.
  EXPECT_FALSE(KillProcess(processes, listed->th32ProcessID, listed->creationTime)) << "already ended";
}

TEST(PriorityClass, RaisedAndRestored) {
  win::Win32OwnPriority own;
  // The class applies to the whole test process, so it is put back at the end for the tests that
  // follow.
  const uint32_t before = own.Get();
  ASSERT_NE(before, 0u);
  ASSERT_TRUE(own.Set(priority::High));
  EXPECT_EQ(own.Get(), priority::High);
  ASSERT_TRUE(own.Set(before));
  EXPECT_EQ(own.Get(), before);
}

LanguageStrings Lines() {
  std::vector<std::string> lines(172);
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = "L" + std::to_string(i);
  return LanguageStrings(lines);
}

TEST(ProcInfoRows, VersionBlockWithOnlyProductNameAndFileVersion) {
  ui::ProgramFileFacts facts;
  std::unique_ptr<win::Win32VersionBlock> version;
  ASSERT_TRUE(win::ReadProgramFileFacts(ProbePath(), facts, version));
  ASSERT_TRUE(version);
  const auto rows = ui::FileInfoRows(Lines(), facts);
  // Rows up to index 8 are read below.
  ASSERT_GE(rows.size(), 9u);
  EXPECT_EQ(rows[2].value, std::to_string(win::FileSizeOf(ProbePath())) + " bytes");
  // FileSizeOf gives 0 for a file it cannot find, and the row could then agree with it by mistake.
  EXPECT_NE(win::FileSizeOf(ProbePath()), 0u);
  EXPECT_FALSE(rows[3].value.empty()) << "the last-write time";
  EXPECT_EQ(rows[5].caption, "L35");
  EXPECT_FALSE(rows[5].value.empty()) << "the system's name of language 0407";
  EXPECT_EQ(rows[6], (ui::InfoRow{"ProductName:", "Kelvane Probe"}));
  EXPECT_EQ(rows[7], (ui::InfoRow{"FileVersion:", "1.2.3.4"}));
  EXPECT_EQ(rows[8], ui::InfoRow{}) << "exactly those two string rows";
}

TEST(ProcInfoRows, PlainFileWithAttributesAndMissingFile) {
  TempFolder folder;
  const std::string file = folder / "plain.txt";
  ASSERT_TRUE(WriteBytes(file, "12345"));
  // This call replaces the whole set of attributes.
  ASSERT_TRUE(SetFileAttributesW(win::Widen(file).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  ui::ProgramFileFacts facts;
  std::unique_ptr<win::Win32VersionBlock> version;
  ASSERT_TRUE(win::ReadProgramFileFacts(file, facts, version));
  // A file without a version block is still a success; the missing block shows as a null pointer.
  EXPECT_FALSE(version);
  const auto rows = ui::FileInfoRows(Lines(), facts);
  // The system may keep the archive bit; its row then comes first.
  const bool archive = (facts.attributes & FILE_ATTRIBUTE_ARCHIVE) != 0;
  ASSERT_EQ(rows.size(), archive ? 10u : 9u);
  EXPECT_EQ(rows[0].value, folder.Path() + "\\");
  EXPECT_EQ(rows[1].value, "plain.txt");
  EXPECT_EQ(rows[2].value, "5 bytes");
  EXPECT_EQ(rows[5], (ui::InfoRow{"", "L36"}));
  // Counted from the end because of the archive row: these two are rows 7 and 8 without it, 8 and
  // 9 with it.
  EXPECT_EQ(rows[rows.size() - 2], (ui::InfoRow{"L40", "L37"}));
  EXPECT_EQ(rows[rows.size() - 1], (ui::InfoRow{"L41", "L37"})) << "the system attribute has its own caption";
  // Windows refuses to delete a read-only file, which would leave it behind in the temporary
  // folder.
  SetFileAttributesW(win::Widen(file).c_str(), FILE_ATTRIBUTE_NORMAL);

  EXPECT_FALSE(win::ReadProgramFileFacts(folder / "missing.exe", facts, version));
  EXPECT_FALSE(win::ReadProgramFileFacts(folder.Path(), facts, version)) << "a folder is no program file";
  // Zero therefore means either an empty file or none at all.
  EXPECT_EQ(win::FileSizeOf(folder / "missing.exe"), 0u);
}

}  // namespace
}  // namespace kv
