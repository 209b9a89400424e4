// Image File Execution Options, BITS jobs and WMI subscriptions against the
// real system: each planted place is listed, reported by the guard's
// comparison, and deactivated and reactivated exactly.
#include <gtest/gtest.h>
#include <windows.h>
#include <bits.h>
#include <bits1_5.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/inactive_list.h"
#include "core/language.h"
#include "core/scanner.h"
#include "core/surveillance.h"
#include "core/text.h"
#include "tests/fakes/scripted_prompts.h"
#include "win32/bits_jobs.h"
#include "win32/handles.h"
#include "win32/platform.h"
#include "win32/strconv.h"
#include "win32/wmi_subscriptions.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::OwnedRegValue;
using wintest::TempFolder;

// Each path ends in a backslash so that a program's name can be appended. The 32-bit views are
// spelled out through Wow6432Node, which fits ReadRaw: it opens the 64-bit view and reaches the
// other one by name.
const std::wstring kIfeo = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\";
const std::wstring kIfeo32 =
    L"Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\";
const std::wstring kExit = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\SilentProcessExit\\";
const std::wstring kExit32 = L"Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\SilentProcessExit\\";

// Each call scans afresh with default paths, so tables from before and after a planting can be
// compared.
AutostartTable ScanMachine(const Platform& platform) {
  AutostartPaths paths;
  AutostartTable entries;
  ScanAutostart(platform, paths, entries, nullptr);
  return entries;
}

// A value exactly as stored: its type and bytes; type REG_NONE when it is not there.
struct Raw {
  DWORD type = REG_NONE;
  std::string bytes;
  // Type and bytes both count: the same text stored as REG_SZ and as REG_EXPAND_SZ is not equal.
  bool operator==(const Raw&) const = default;
};

// A missing key and a missing value give the same empty result, which lets the test use it to see
// that a value is gone.
Raw ReadRaw(const std::wstring& keyPath, const std::wstring& name) {
  Raw raw;
  HKEY key = nullptr;
  // The 64-bit view is asked for by name, so a 32-bit build is not redirected and reads the same
  // keys as a 64-bit one.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return raw;
  }
  DWORD size = 0;
  // The first call passes no buffer and learns the size; the second fills a buffer of that size.
  // The bytes are kept raw, closing zero included: the text "-x" takes 6 bytes.
  if (RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, nullptr, &size) == ERROR_SUCCESS) {
    raw.bytes.resize(size);
    RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, reinterpret_cast<BYTE*>(raw.bytes.data()), &size);
  }
  RegCloseKey(key);
  return raw;
}

struct Place {
  const char* name;
  std::wstring flagKey;     // where GlobalFlag goes; empty: none
  std::wstring valueKey;    // the value's key
  std::wstring valueName;
  std::string caption;      // as the entry shows it
};

TEST(ImageFileOptionsOnWindows, EachPlaceIsListedReportedAndComesBackByteForByte) {
  // The first two places need a GlobalFlag under one key and the command under another. The last
  // two need just the command, so their flagKey is empty. Each kind is tried in both registry
  // views.
  const Place places[] = {
      {"silent exit monitor", kIfeo + L"kvwatched.exe", kExit + L"kvwatched.exe", L"MonitorProcess", "kvwatched.exe"},
      {"its 32-bit view", kIfeo32 + L"kvwatched32.exe", kExit32 + L"kvwatched32.exe", L"MonitorProcess",
       "kvwatched32.exe"},
      {"accessibility debugger", L"", kIfeo + L"sethc.exe", L"Debugger", "(!) sethc.exe"},
      {"its 32-bit view", L"", kIfeo32 + L"osk.exe", L"Debugger", "(!) osk.exe"},
  };
  TempFolder folder;
  Win32Platform machine;
  const Platform platform = machine.Get();
  // Taken before anything is planted: this is the state the guard is taken to know, against which
  // each planted value has to show up as new.
  const AutostartTable before = ScanMachine(platform);
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    const DWORD flag = 0x200;
    // The vector belongs to one round of the loop, so each place is tested with its own planted
    // values.
    std::vector<OwnedRegValue> planted;
    if (!place.flagKey.empty()) {
      planted.emplace_back(HKEY_LOCAL_MACHINE, place.flagKey, L"GlobalFlag", REG_DWORD, &flag, DWORD{sizeof flag});
    }
    // Blanks, quotes and a variable, kept as written.
    const std::wstring command = L"\"%SystemRoot%\\kv monitor.exe\" -x";
    // The size is in bytes and includes the closing zero: the command has 32 characters, so (32 +
    // 1) * 2 = 66 bytes. REG_SZ keeps %SystemRoot% as plain text.
    planted.emplace_back(HKEY_LOCAL_MACHINE, place.valueKey, place.valueName, REG_SZ, command.c_str(),
                         static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    // Read back from the registry rather than built from the command, so the final comparison is
    // between two stored values.
    const Raw original = ReadRaw(place.valueKey, place.valueName);
    ASSERT_EQ(original.type, DWORD{REG_SZ});

    AutostartTable table = ScanMachine(platform);
    // The table's size stands for "not found", and the ASSERT_LT below stops the test before such
    // an index is used.
    size_t index = table.size();
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i].Group == group::ImageFileOptions && table[i].Caption.View() == place.caption) index = i;
    }
    ASSERT_LT(index, table.size()) << "listed";
    EXPECT_EQ(table[index].Value.View(), Narrow(command));
    for (const TAutostartEntry& e : table) {
      // The same program must not show up a second time in the hijacks group under the same
      // caption.
      EXPECT_FALSE(e.Group == group::Hijacks && e.Caption.View() == place.caption) << "listed once";
    }

    // The guard reports it as new.
    std::vector<TAutostartEntry> snapshot = before;
    snapshot.push_back(ZeroEntry());  // never empty: an empty side compares nothing
    // The order of the arguments matters: what is in the new table but not in the snapshot comes
    // out as added.
    const AlertEntries alert = CompareWithSnapshot(table, snapshot);
    bool reported = false;
    for (const TAutostartEntry& e : alert.added) reported = reported || SameEntry(e, table[index]);
    EXPECT_TRUE(reported);

    // Deactivated into the inactive list and back.
    AutostartPaths paths;
    // The inactive list is kept in the temporary folder, so the run does not touch a real one. The
    // path needs its closing backslash.
    paths.AppPath = folder.Path() + "\\";
    // The wording plays no part in this test, so 230 equal strings fill the language table.
    const LanguageStrings language(std::vector<std::string>(230, "line"));
    fake::ScriptedPrompts prompts;
    const EntryStateContext context{platform, paths, language, prompts, {}};
    InactiveList inactive;
    ASSERT_TRUE(inactive.Load(platform.files, paths.AppPath, table));
    // The same index is used for both calls, so the entry has to keep its place in the table while
    // it is inactive.
    ASSERT_EQ(SetEntryActive(context, table, inactive, index, false), SetActiveResult::Done);
    EXPECT_EQ(ReadRaw(place.valueKey, place.valueName).type, DWORD{REG_NONE}) << "gone from its place";
    ASSERT_EQ(SetEntryActive(context, table, inactive, index, true), SetActiveResult::Done);
    // Both the type and the bytes must match, so a value rewritten as another string type or
    // without its closing zero would fail here.
    EXPECT_EQ(ReadRaw(place.valueKey, place.valueName), original);
  }
}

// A BITS job made for the test, cancelled at the end.
class TestJob {
 public:
  TestJob() {
    // A constructor has no result to return, so a failure leaves job_ empty and the test finds out
    // through Get. BITS runs in a service of its own, hence the local server context.
    if (FAILED(CoCreateInstance(CLSID_BackgroundCopyManager, nullptr, CLSCTX_LOCAL_SERVER,
                                __uuidof(IBackgroundCopyManager), manager_.PutVoid())) ||
        !manager_ || FAILED(manager_->CreateJob(L"Kelvane test job", BG_JOB_TYPE_DOWNLOAD, &id_, job_.Put())))
      return;
    // A GUID in braces takes 38 characters and a closing zero, so 40 is enough.
    wchar_t text[40] = {};
    StringFromGUID2(id_, text, 40);
    idText_ = Narrow(text);
  }
  ~TestJob() {
    // A BITS job outlives the process that made it, so it has to be cancelled even when a check
    // ends the test early. If the test has cancelled it already, the error from this call is
    // ignored.
    if (job_) job_->Cancel();
  }
  TestJob(const TestJob&) = delete;
  TestJob& operator=(const TestJob&) = delete;

  IBackgroundCopyJob* Get() const { return job_.Get(); }
  const std::string& Id() const { return idText_; }

 private:
  // This must stay the first member: members are destroyed in reverse order, so the pointers are
  // released before COM is closed.
  ComScope com_;
  ComPtr<IBackgroundCopyManager> manager_;
  ComPtr<IBackgroundCopyJob> job_;
  GUID id_{};
  std::string idText_;
};

// Gives the mean over all calls: 10 calls that take 25 ms together give 2.5.
double MillisecondsPerCall(int calls, const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) call();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / calls;
}

TEST(BitsJobsOnWindows, AJobWithANotifyCommandIsListedAndCancelled) {
  TestJob job;
  ASSERT_NE(job.Get(), nullptr) << "the BITS service answers";
  // The notify command line is not part of the basic job interface, so the newer one has to be
  // asked for.
  ComPtr<IBackgroundCopyJob2> job2;
  ASSERT_TRUE(SUCCEEDED(job.Get()->QueryInterface(__uuidof(IBackgroundCopyJob2), job2.PutVoid())));
  // The result is kept and not asserted: a system that refuses the command line still has its
  // listing and cancelling tested before the skip.
  const HRESULT set = job2->SetNotifyCmdLine(L"C:\\windows\\system32\\notepad.exe",
                                             L"C:\\windows\\system32\\notepad.exe /kv");
  Win32Platform machine;
  const Platform platform = machine.Get();
  std::vector<BitsJob> jobs;
  ASSERT_TRUE(platform.bits.Jobs(jobs));
  std::printf("[ figures ] IBitsJobs::Jobs: %.2f ms per call (%zu jobs listed)\n",
              MillisecondsPerCall(10, [&] { platform.bits.Jobs(jobs); }), jobs.size());
  if (FAILED(set)) {
    // A job without a notify command is left out; cancelling by id still works.
    for (const BitsJob& one : jobs) EXPECT_NE(one.id, job.Id());
    EXPECT_TRUE(platform.bits.Cancel(job.Id()));
    GTEST_SKIP() << "this system's BITS keeps no notify command line (SetNotifyCmdLine: 0x" << std::hex << set
                 << ")";
  }
  // This points into jobs and holds until the vector is filled again after the cancel, so it must
  // not be used beyond that.
  const BitsJob* found = nullptr;
  for (const BitsJob& one : jobs) {
    if (one.id == job.Id()) found = &one;
  }
  ASSERT_NE(found, nullptr) << job.Id();
  EXPECT_EQ(found->displayName, "Kelvane test job");
  // The path's case is not fixed, so it is compared in lower case; the parameters must come back
  // exactly as they were set.
  EXPECT_EQ(AsciiLower(found->program), "c:\\windows\\system32\\notepad.exe");
  EXPECT_EQ(found->parameters, "C:\\windows\\system32\\notepad.exe /kv");
  EXPECT_EQ(found->state, bits_state::Suspended) << "a new job waits to be resumed";

  // Listed in group 28, unticked while suspended, and reported by the guard.
  const AutostartTable table = ScanMachine(platform);
  const TAutostartEntry* entry = nullptr;
  for (const TAutostartEntry& e : table) {
    // The job's id is kept in the entry's KeyPath, which finds this job even if another has the
    // same display name.
    if (e.Kind == kBitsJob && e.KeyPath.View() == job.Id()) entry = &e;
  }
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Group, group::BitsJobs);
  EXPECT_EQ(entry->Active, 0);
  EXPECT_EQ(entry->Value.View(), "C:\\windows\\system32\\notepad.exe /kv");
  EXPECT_NE(entry->Checksum, 0xFFFFFFFFu) << "notepad's checksum";

  EXPECT_TRUE(platform.bits.Cancel(job.Id()));
  // The jobs are listed again because a successful Cancel alone does not show that the job has
  // left the list.
  ASSERT_TRUE(platform.bits.Jobs(jobs));
  for (const BitsJob& one : jobs) EXPECT_NE(one.id, job.Id()) << "cancelled";
  EXPECT_FALSE(platform.bits.Cancel(job.Id())) << "no longer there";
}

TEST(WmiSubscriptionsOnWindows, NamespaceIsReadOrReportedAsNotAvailable) {
  Win32WmiSubscriptions wmi;
  // The made-up row is a marker: if the namespace is not available, the list must come back with
  // it still there.
  std::vector<WmiBinding> bindings = {WmiBinding{"untouched", "", "", "", "", ""}};
  const WmiListing listing = wmi.Bindings(bindings);
  std::printf("[ figures ] IWmiSubscriptions::Bindings: %.2f ms per call\n",
              MillisecondsPerCall(5, [&] {
                // The timed calls fill a list of their own, so the marker row is judged by the
                // first call alone.
                std::vector<WmiBinding> again;
                wmi.Bindings(again);
              }));
  if (listing == WmiListing::NotAvailable) {
    EXPECT_EQ(bindings.size(), 1u) << "untouched";
    // Without the namespace a delete must report failure, not pass for done because there was
    // nothing to delete.
    EXPECT_FALSE(wmi.Delete("x", "CommandLineEventConsumer", "y"));
    GTEST_SKIP() << "this system has no root\\subscription (Wine)";
  }
  // The rows themselves are not checked, since they depend on what the machine has subscribed.
  EXPECT_EQ(listing, WmiListing::Listed);
}

}  // namespace
}  // namespace kv::win
