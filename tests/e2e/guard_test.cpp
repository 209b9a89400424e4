// kvguard started from a private copy of the install folder: the autostart
// alert for a Run value planted from outside (Undo, Accept), messages from
// programs that are not ours, the process alert with removal from the watch
// list, and kv6's guard button. Nothing here needs a visible tray icon.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "guard/guard_ids.h"
#include "main/control_ids.h"
#include "tests/e2e/harness.h"

namespace kv::e2e {
namespace {

constexpr wchar_t kGuardCaption[] = L"Kelvane 6 Guard";
constexpr wchar_t kAseAlertCaption[] = L"Kelvane 6 Guard - Autostart\xFC" L"berwachung";
constexpr wchar_t kProcAlertCaption[] = L"Kelvane 6 Guard - Prozess\xFC" L"berwachung";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kSettingsKey[] = L"Software\\Kelvane\\6";
constexpr wchar_t kPlanted[] = L"KvE2EPlanted";
// Planted after an alert was answered: the alert it raises is the sign of a
// round that came after the answer.
constexpr wchar_t kPlantedLater[] = L"KvE2EPlantedLater";
// One check every five seconds, and Wine is slow to start things.
constexpr DWORD kAlertWaitMs = 12000;

bool RunValueExists(const wchar_t* name) {
  return RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_REG_SZ, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

std::vector<std::wstring> FirstColumn(HWND list) {
  std::vector<std::wstring> names;
  if (const auto rows = ListViewRows(list)) {
    for (const ListRow& row : *rows) names.push_back(row.columns.empty() ? L"" : row.columns[0]);
  }
  return names;
}

bool Contains(const std::vector<std::wstring>& list, const std::wstring& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<bool> Ticks(HWND list) {
  std::vector<bool> ticks;
  if (const auto rows = ListViewRows(list)) {
    for (const ListRow& row : *rows) ticks.push_back(row.checked);
  }
  return ticks;
}

// Ticks the rows by real clicks and "remove from the watch list" by its button,
// and waits until the alert shows all of it: Close reads them.
bool TickForRemoval(HWND alert, const std::vector<int>& rows, const std::vector<bool>& expected) {
  HWND list = FindControl(alert, guard::kIdProcList);
  HWND remove = FindControl(alert, guard::kIdRemoveFromSurvChk);
  for (int row : rows) {
    if (!ClickListCheckBox(list, row)) return false;
  }
  return ClickButton(remove) && WaitUntil([&] {
           return Ticks(list) == expected && SendMessageW(remove, BM_GETCHECK, 0, 0) == BST_CHECKED;
         });
}

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ProgramFolder::CopyOf(WindowsPathOf(KV_DIST));
    ASSERT_TRUE(folder_) << "cannot copy the install folder";
  }
  void TearDown() override {
    if (guard_) guard_->Stop(500);
    if (kv6_) kv6_->Stop();
  }

  void SetSwitches(DWORD autostart, DWORD processes) {
    survAS_ = ScopedRawValue::Dword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Surveillance Autostart", autostart);
    survProc_ = ScopedRawValue::Dword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Surveillance Processes", processes);
    ASSERT_TRUE(survAS_ && survProc_) << "cannot set the switches";
  }

  // Starts the guard and waits for its hidden window and its first snapshot.
  void StartGuard() {
    guard_ = Process::Start(folder_->File(L"kvguard.exe"), L"", folder_->Path());
    ASSERT_TRUE(guard_) << "cannot start kvguard.exe";
    guardWindow_ = WaitForAnyWindow(kGuardCaption, guard_->Id());
    ASSERT_TRUE(guardWindow_) << "no window \"Kelvane 6 Guard\"";
    ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(folder_->File(L"asesurv.dat")).has_value(); }))
        << "no first snapshot";
  }

  // Plants a Run value and waits for the alert that lists it.
  HWND PlantAndWaitForAlert(const wchar_t* name = kPlanted) {
    planted_.push_back(ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, name, L"c:\\planted\\planted.exe"));
    EXPECT_TRUE(planted_.back());
    const ULONGLONG start = GetTickCount64();
    HWND alert = WaitForWindow(kAseAlertCaption, guard_->Id(), kAlertWaitMs);
    EXPECT_TRUE(alert) << "no autostart alert";
    if (!alert) return nullptr;
    // One check every five seconds: about six seconds at most, give or take Wine.
    EXPECT_LT(GetTickCount64() - start, kAlertWaitMs);
    HWND list = FindControl(alert, guard::kIdAseList);
    EXPECT_TRUE(list);
    EXPECT_TRUE(Contains(FirstColumn(list), name)) << "the planted value is not listed";
    return alert;
  }

  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<Process> guard_;
  std::unique_ptr<Process> kv6_;
  HWND guardWindow_ = nullptr;
  std::unique_ptr<ScopedRawValue> survAS_, survProc_;
  std::vector<std::unique_ptr<ScopedRegistryValue>> planted_;
};

TEST_F(GuardTest, PlantedRunValueRaisesTheAlertAndUndoRemovesIt) {
  ASSERT_NO_FATAL_FAILURE(SetSwitches(1, 0));
  ASSERT_NO_FATAL_FAILURE(StartGuard());
  HWND alert = PlantAndWaitForAlert();
  ASSERT_TRUE(alert);
  SaveScreenshot(alert, L"guard_autostart_alert.bmp");
  ASSERT_TRUE(ClickButton(FindControl(alert, guard::kIdUndoBtn)));
  ASSERT_TRUE(WaitForWindowGone(kAseAlertCaption, guard_->Id())) << "the alert stays open";
  EXPECT_FALSE(RunValueExists(kPlanted)) << "Undo left the planted value";
  // The restored state becomes the snapshot: the next alert, raised by another
  // value, does not report the undone one as removed.
  alert = PlantAndWaitForAlert(kPlantedLater);
  ASSERT_TRUE(alert);
  EXPECT_FALSE(Contains(FirstColumn(FindControl(alert, guard::kIdAseList)), kPlanted))
      << "the undone value is reported again";
  ClickButton(FindControl(alert, guard::kIdAcceptBtn));
}

TEST_F(GuardTest, AcceptMakesTheNextCheckQuiet) {
  ASSERT_NO_FATAL_FAILURE(SetSwitches(1, 0));
  ASSERT_NO_FATAL_FAILURE(StartGuard());
  HWND alert = PlantAndWaitForAlert();
  ASSERT_TRUE(alert);
  ASSERT_TRUE(ClickButton(FindControl(alert, guard::kIdAcceptBtn)));
  ASSERT_TRUE(WaitForWindowGone(kAseAlertCaption, guard_->Id())) << "the alert stays open";
  EXPECT_TRUE(RunValueExists(kPlanted));
  // The next alert, raised by another value, lists that one only.
  alert = PlantAndWaitForAlert(kPlantedLater);
  ASSERT_TRUE(alert);
  EXPECT_FALSE(Contains(FirstColumn(FindControl(alert, guard::kIdAseList)), kPlanted))
      << "the accepted value is reported again";
  ClickButton(FindControl(alert, guard::kIdAcceptBtn));
}

TEST_F(GuardTest, MessagesFromOtherProgramsChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(SetSwitches(1, 0));
  ASSERT_NO_FATAL_FAILURE(StartGuard());
  const std::wstring snapshot = folder_->File(L"asesurv.dat");
  const auto before = ReadWholeFile(snapshot);
  const auto writtenBefore = LastWriteTime(snapshot);
  ASSERT_TRUE(before && writtenBefore);
  // kv6 does not run: a new snapshot (3027) or a stop (3024) is not ours to obey.
  planted_.push_back(ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, kPlanted, L"c:\\planted\\planted.exe"));
  ASSERT_TRUE(planted_.back());
  ASSERT_TRUE(PostMessageW(guardWindow_, 3027, 0, 0));
  ASSERT_TRUE(PostMessageW(guardWindow_, 3024, 0, 0));
  // The guard's window is hidden; its next round is the sign that both were
  // handled, for the round's timer fires only when no posted message waits.
  // Obeyed, 3024 ends the guard before that round, and 3027 makes the planted
  // value part of the snapshot, so that the round finds nothing to report.
  HWND alert = WaitForWindow(kAseAlertCaption, guard_->Id(), kAlertWaitMs);
  EXPECT_FALSE(guard_->HasExited()) << "3024 from a stranger stopped the guard";
  EXPECT_EQ(ReadWholeFile(snapshot), before) << "3027 from a stranger took a snapshot";
  EXPECT_EQ(LastWriteTime(snapshot), writtenBefore) << "3027 from a stranger wrote the snapshot again";
  ASSERT_TRUE(alert) << "the planted value was never reported";
  EXPECT_TRUE(Contains(FirstColumn(FindControl(alert, guard::kIdAseList)), kPlanted));
  ClickButton(FindControl(alert, guard::kIdAcceptBtn));
}

TEST_F(GuardTest, SecondStartFromTheSameFileEndsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(SetSwitches(0, 0));
  ASSERT_NO_FATAL_FAILURE(StartGuard());
  auto second = Process::Start(folder_->File(L"kvguard.exe"), L"", folder_->Path());
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->WaitForExit(kWaitMs));
  EXPECT_FALSE(guard_->HasExited());
}

TEST_F(GuardTest, MissingWatchedProgramsRaiseTheProcessAlertAndTickedOnesLeaveTheList) {
  const std::string watched = "C:\\NOT\\RUNNING1.EXE\r\nc:\\not\\running2.exe\r\nC:\\NOT\\RUNNING3.EXE\r\n";
  HANDLE file = CreateFileW(folder_->File(L"procsurv.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, watched.data(), static_cast<DWORD>(watched.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_NO_FATAL_FAILURE(SetSwitches(0, 1));
  ASSERT_NO_FATAL_FAILURE(StartGuard());

  HWND alert = WaitForWindow(kProcAlertCaption, guard_->Id(), kAlertWaitMs);
  ASSERT_TRUE(alert) << "no process alert";
  SaveScreenshot(alert, L"guard_process_alert.bmp");
  HWND list = FindControl(alert, guard::kIdProcList);
  ASSERT_EQ(FirstColumn(list), (std::vector<std::wstring>{L"C:\\NOT\\RUNNING1.EXE", L"c:\\not\\running2.exe",
                                                          L"C:\\NOT\\RUNNING3.EXE"}));
  ASSERT_TRUE(TickForRemoval(alert, {0, 2}, {true, false, true})) << "the clicks did not take";
  ASSERT_TRUE(ClickButton(FindControl(alert, guard::kIdCloseBtn)));

  // The alert comes back at once with the one still watched, so only this
  // window's end tells that it closed.
  ASSERT_TRUE(WaitForWindowDestroyed(alert)) << "the alert stays open";
  EXPECT_EQ(ReadWholeFile(folder_->File(L"procsurv.dat")), std::string("c:\\not\\running2.exe\r\n"));
  alert = WaitForWindow(kProcAlertCaption, guard_->Id(), kAlertWaitMs);
  ASSERT_TRUE(alert) << "the alert did not come back";
  list = FindControl(alert, guard::kIdProcList);
  EXPECT_EQ(FirstColumn(list), (std::vector<std::wstring>{L"c:\\not\\running2.exe"}));
  ASSERT_TRUE(TickForRemoval(alert, {0}, {true})) << "the clicks did not take";
  ASSERT_TRUE(ClickButton(FindControl(alert, guard::kIdCloseBtn)));
  ASSERT_TRUE(WaitForWindowGone(kProcAlertCaption, guard_->Id(), kWaitMs));
  EXPECT_EQ(ReadWholeFile(folder_->File(L"procsurv.dat")), std::string());
  EXPECT_FALSE(WaitForWindow(kProcAlertCaption, guard_->Id(), 7000)) << "nothing is watched any more";
}

TEST_F(GuardTest, Kv6GuardButtonStartsAndStopsTheGuard) {
  ASSERT_NO_FATAL_FAILURE(SetSwitches(0, 0));
  const auto lines = ReadLines(folder_->File(L"kv6.lng"), 1252);
  ASSERT_TRUE(lines && lines->size() > 73);
  kv6_ = Process::Start(folder_->File(L"kv6.exe"), L"", folder_->Path());
  ASSERT_TRUE(kv6_);
  HWND window = WaitForWindow(L"Kelvane 6", kv6_->Id());
  ASSERT_TRUE(window);
  HWND button = FindControl(window, kIdKVGuardBtn);
  HWND label = FindControl(window, kIdKVGuardLbl);
  ASSERT_TRUE(button && label);
  EXPECT_EQ(WindowText(label), (*lines)[73]);

  ASSERT_TRUE(ClickButton(button));
  HWND guardWindow = WaitForAnyWindow(kGuardCaption, 0);
  ASSERT_TRUE(guardWindow) << "the button started no guard";
  DWORD guardId = 0;
  GetWindowThreadProcessId(guardWindow, &guardId);
  EXPECT_TRUE(WaitUntil([&] { return WindowText(label) == (*lines)[72]; })) << "the label does not say it runs";
  EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), BST_CHECKED);

  ASSERT_TRUE(ClickButton(button));
  EXPECT_TRUE(WaitForWindowGone(kGuardCaption, guardId)) << "the guard did not stop";
  EXPECT_TRUE(WaitUntil([&] { return WindowText(label) == (*lines)[73]; })) << "the label does not say it stopped";
  EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

}  // namespace
}  // namespace kv::e2e
