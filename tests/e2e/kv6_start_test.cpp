// kv6 started from a private copy of the install folder: the main window and
// its group selector, the planted Run value in the entry list, one instance
// per folder (a copy elsewhere named, one that is ending waited for), the
// missing or unreadable language file, F1 and Alt+F1 and a picture of each page.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cwctype>

#include "core/groups.h"
#include "main/control_ids.h"
#include "tests/e2e/harness.h"

namespace kv::e2e {
namespace {

// Each test drives a real kv6 process from outside through window handles, and takes most of its
// expected values from the program folder it runs in. The fixture builds up in a fixed order: copy
// the folder, start the process, find the main window; control lookups depend on that last step.
// Tests that need the folder prepared first, such as a locked file, run the copy and the start
// separately. Where a test plants a Run value matters: before the start it must be in the first
// scan, after it the value may show up only on a refresh.
constexpr wchar_t kMainCaption[] = L"Kelvane 6";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Both strings are taken by value, so they can be lowered in place. Used for paths, which Windows
// treats as equal whatever their case.
bool SameTextIgnoringCase(std::wstring a, std::wstring b) {
  const auto lower = [](std::wstring& text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
  };
  lower(a);
  lower(b);
  return a == b;
}

// The brackets keep empty strings visible in failure messages: "a" and "" give "[a] [] ".
std::wstring Join(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const auto& line : lines) text += L"[" + line + L"] ";
  return text;
}

// A list that cannot be read counts as not having the row, the same as a list without it.
bool HasRowNamed(HWND list, const std::wstring& name) {
  const auto rows = ListViewRows(list);
  return rows && std::any_of(rows->begin(), rows->end(),
                             [&](const ListRow& r) { return !r.columns.empty() && r.columns[0] == name; });
}

// Reads the list afresh on each poll, so rows that a rescan replaces do no harm.
bool WaitForRowNamed(HWND list, const std::wstring& name) {
  return WaitUntil([&] { return HasRowNamed(list, name); });
}

// GetClientRect gives coordinates relative to the window itself. MapWindowPoints treats the RECT
// as two points and, with a null target, moves both to screen coordinates, so the result can be
// compared with RectOnScreen.
RECT ClientRectOnScreen(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The whole window including its borders, unlike ClientRectOnScreen.
RECT RectOnScreen(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

class Kv6Test : public ::testing::Test {
 protected:
  // The helpers assert: call them through ASSERT_NO_FATAL_FAILURE, so that a
  // test never goes on without its process or window.

  // A fresh program folder, optionally without some of its files.
  void CopyProgramFolder(const std::vector<std::wstring>& leaveOut = {}) {
    folder_ = ProgramFolder::CopyOf(WindowsPathOf(KV_DIST), leaveOut);
    ASSERT_TRUE(folder_) << "cannot copy the install folder";
  }

  // kv6 started in the program folder.
  void StartKv6InFolder() {
    // A test may call this without a folder copy; stopping here avoids dereferencing a null
    // pointer.
    ASSERT_TRUE(folder_);
    kv6_ = Process::Start(folder_->File(L"kv6.exe"), L"", folder_->Path());
    ASSERT_TRUE(kv6_) << Process::LastStartFailure();
  }

  // A failed ASSERT returns only from the function it stands in, so the copy is wrapped as well:
  // without that, the start would still be tried after a failed copy.
  void StartKv6(const std::vector<std::wstring>& leaveOut = {}) {
    ASSERT_NO_FATAL_FAILURE(CopyProgramFolder(leaveOut));
    ASSERT_NO_FATAL_FAILURE(StartKv6InFolder());
  }

  // Kept apart from the start because the error box tests never get a main window. The process id
  // keeps the window of another kv6 from being taken for this one.
  void WaitForMainWindow() {
    ASSERT_TRUE(kv6_);
    window_ = WaitForWindow(kMainCaption, kv6_->Id());
    ASSERT_TRUE(window_) << "no top-level window \"Kelvane 6\"";
  }

  // Meaningful only after WaitForMainWindow has set window_.
  HWND Control(int id) const { return FindControl(window_, id); }

  // Processes end before their folder goes.
  void TearDown() override {
    kv6_.reset();
    folder_.reset();
  }

  // Declared before kv6_ so that plain member destruction, which runs in reverse order, also drops
  // the process first.
  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<Process> kv6_;
  HWND window_ = nullptr;
};

TEST_F(Kv6Test, ShowsGroupZeroWithThePlantedRunValueAndTheLanguagesGroupNames) {
  const std::wstring name = L"KelvaneE2EPlanted";
  const std::wstring data = L"\"C:\\Program Files\\E2E\\planted.exe\" /tray";
  // Set before kv6 starts, so that the first scan finds it. The quotes, the space and the argument
  // in the data must come back unchanged in the command column.
  auto planted = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, name, data);
  ASSERT_TRUE(planted);
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());

  // The expected names come from the copy's own language file, so the test does not depend on
  // which language is installed.
  const auto lines = ReadLines(folder_->File(L"kv6.lng"), 1252);
  ASSERT_TRUE(lines);
  // Each group's name line, as the table of groups states it.
  std::vector<std::wstring> groupNames;
  for (const size_t line : kGroupNameLines) {
    ASSERT_LT(line, lines->size());
    groupNames.push_back((*lines)[line]);
  }
  HWND combo = Control(kIdSelectASGroupCombo);
  ASSERT_TRUE(combo) << "no SelectASGroupCombo";
  EXPECT_EQ(ClassName(combo), L"ComboBox");
  const auto items = ComboItems(combo);
  ASSERT_TRUE(items);
  EXPECT_EQ(*items, groupNames);
  EXPECT_EQ(ComboSelection(combo), 0);
  EXPECT_EQ(WindowText(combo), groupNames[0]);
  EXPECT_EQ(TabSelection(Control(kIdTab)), 0);

  HWND list = Control(kIdASList);
  ASSERT_TRUE(list) << "no ASList";
  EXPECT_EQ(ClassName(list), L"SysListView32");
  EXPECT_TRUE(IsWindowVisible(list));
  // Read once without polling: the entries must already be listed when the main window has been
  // found.
  const auto rows = ListViewRows(list);
  ASSERT_TRUE(rows);
  const auto row = std::find_if(rows->begin(), rows->end(),
                                [&](const ListRow& r) { return !r.columns.empty() && r.columns[0] == name; });
  ASSERT_NE(row, rows->end()) << "the planted Run value is not listed";
  // Fatal because the next check indexes into the columns.
  ASSERT_EQ(row->columns.size(), 3u) << "caption, command, publisher";
  EXPECT_EQ(row->columns[1], data);
  EXPECT_TRUE(row->checked);
}

TEST_F(Kv6Test, OneInstancePerFolderAndACopyElsewhereRunsBeside) {
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());

  auto second = Process::Start(folder_->File(L"kv6.exe"), L"", folder_->Path());
  ASSERT_TRUE(second) << Process::LastStartFailure();
  EXPECT_TRUE(second->WaitForExit(10000)) << "a second start from the same folder keeps running";
  // Searches by caption without a process id, so a window of the second process would show up here
  // too.
  EXPECT_EQ(WindowsWithCaption(kMainCaption), std::vector<HWND>{window_});
  // One top-level window also means that the running copy opened no message box.
  EXPECT_EQ(TopLevelWindows(kv6_->Id()).size(), 1u);

  // Declared before the process that runs in it, so the process object is destroyed first.
  auto otherFolder = ProgramFolder::CopyOf(WindowsPathOf(KV_DIST));
  ASSERT_TRUE(otherFolder);
  auto copy = Process::Start(otherFolder->File(L"kv6.exe"), L"", otherFolder->Path());
  ASSERT_TRUE(copy) << Process::LastStartFailure();
  HWND copyWindow = WaitForWindow(kMainCaption, copy->Id());
  ASSERT_TRUE(copyWindow) << "a copy in another folder does not show its window";
  EXPECT_NE(copyWindow, window_);
  EXPECT_EQ(WindowsWithCaption(kMainCaption).size(), 2u);
  EXPECT_TRUE(copy->Stop());
}

// The folder's lock held as a copy in another session or on another machine
// holds it (no window of it on this desktop): kv6 waits a few seconds for it,
// then says so and ends. That a lock let go meanwhile (a copy still ending)
// lets it start needs a sign that kv6 found the lock taken, which kv6 gives
// only in its own process: tests/win/single_copy_test.cpp shows it there, at
// the start's first wait.
TEST_F(Kv6Test, ACopyElsewhereOnTheFolderIsNamedAndOneThatIsEndingIsWaitedFor) {
  ASSERT_NO_FATAL_FAILURE(CopyProgramFolder());
  // Share mode 0 makes every other attempt to open the file fail while this handle is open, which
  // is how kv6 finds the lock taken. It has to be held before kv6 starts.
  HANDLE held = CreateFileW(folder_->File(L"kv6.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_NO_FATAL_FAILURE(StartKv6InFolder());
  // Taken once the start call has returned. A box after 5000 ms passes the check below, one after
  // 1000 ms fails it.
  const ULONGLONG started = GetTickCount64();
  const auto box = WaitForMessageBox(kv6_->Id());
  ASSERT_TRUE(box) << "no message box";
  EXPECT_GE(GetTickCount64() - started, 4000u) << "it did not wait for a copy that may be ending";
  const auto lines = ReadLines(folder_->File(L"kv6.lng"), 1252);
  // Index 185 is used next, so at least 186 lines are needed.
  ASSERT_TRUE(lines && lines->size() > 185);
  EXPECT_EQ(box->texts.back(), (*lines)[185]) << Join(box->texts);
  EXPECT_EQ(TopLevelWindows(kv6_->Id()), std::vector<HWND>{box->window}) << "more than the message is shown";
  ASSERT_TRUE(PressMessageBoxButton(*box, IDOK));
  EXPECT_TRUE(kv6_->WaitForExit(kWaitMs)) << "kv6 keeps running after OK";
  // Let go only after the wait for kv6's exit, so that the lock stays taken for as long as kv6 may
  // try it.
  CloseHandle(held);
}

TEST_F(Kv6Test, WithoutTheLanguageFileOnlyTheErrorBoxAppears) {
  ASSERT_NO_FATAL_FAILURE(StartKv6({L"kv6.lng"}));
  const auto box = WaitForMessageBox(kv6_->Id());
  ASSERT_TRUE(box) << "no message box";
  // A literal, since the file that holds the other texts is the one left out.
  EXPECT_EQ(box->texts.back(), L"Language file not found. Please reinstall Kelvane 6!") << Join(box->texts);
  EXPECT_EQ(box->buttons.size(), 1u) << Join(box->buttons);
  EXPECT_EQ(TopLevelWindows(kv6_->Id()), std::vector<HWND>{box->window}) << "more than the error box is shown";

  ASSERT_TRUE(PressMessageBoxButton(*box, IDOK));
  EXPECT_TRUE(kv6_->WaitForExit(kWaitMs)) << "kv6 keeps running after OK";
  EXPECT_TRUE(WindowsWithCaption(kMainCaption, kv6_->Id()).empty());
}

TEST_F(Kv6Test, ALanguageFileThatCannotBeReadIsNamedInTheErrorBox) {
  ASSERT_NO_FATAL_FAILURE(CopyProgramFolder());
  // Held open without sharing, as another program may hold it: it exists but cannot be read.
  const std::wstring languageFile = folder_->File(L"kv6.lng");
  // kv6's own open then fails with a sharing violation, which is a different case from a missing
  // file.
  HANDLE held = CreateFileW(languageFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_NO_FATAL_FAILURE(StartKv6InFolder());
  const auto box = WaitForMessageBox(kv6_->Id());
  // Closed before the assertions, so a failing one cannot leave the file locked.
  CloseHandle(held);
  ASSERT_TRUE(box) << "no message box";
  // back() on an empty vector is undefined, hence the fatal check.
  ASSERT_FALSE(box->texts.empty());
  const std::wstring& text = box->texts.back();
  EXPECT_NE(text.find(L"cannot be read"), std::wstring::npos) << text;
  EXPECT_NE(text.find(L"kv6.lng"), std::wstring::npos) << text;
  EXPECT_EQ(text.find(L"index"), std::wstring::npos) << text;
  ASSERT_TRUE(PressMessageBoxButton(*box, IDOK));
}

TEST_F(Kv6Test, F1AndAltF1InTheEntryListOpenTheManualOfTheProgramFolder) {
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  const std::wstring recording = folder_->File(L"opened-by-shell.txt");
  // The recorder takes the browser's place and writes each argument it gets on a line of its own.
  // The registration lasts until the end of the test.
  auto htmlType = ScopedFileType::Register(L".html", L"KelvaneE2E.Manual", RecorderCommand(recording));
  ASSERT_TRUE(htmlType) << ".html is already registered for the user";
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());

  HWND list = Control(kIdASList);
  ASSERT_TRUE(list);
  // Alt+F1 arrives as WM_SYSKEYDOWN, not WM_KEYDOWN.
  const struct {
    const char* name;
    WORD modifier;
  } presses[] = {{"F1", 0}, {"Alt+F1", VK_MENU}};
  for (const auto& press : presses) {
    SCOPED_TRACE(press.name);
    // Without this, the file left by F1 would satisfy the wait for Alt+F1. On the first pass there
    // may be nothing to delete, so the result is ignored.
    DeleteFileW(recording.c_str());
    ASSERT_TRUE(FocusControl(list)) << "cannot give the entry list the focus";
    ASSERT_TRUE(PressKey(VK_F1, press.modifier));
    const auto opened = WaitForRecording(recording);
    ASSERT_TRUE(opened) << press.name << " opened nothing";
    // One line means that the path arrived as a single argument, not split at a space.
    ASSERT_EQ(opened->size(), 1u) << Join(*opened);
    const std::wstring path = opened->front();
    // Either separator before the file name is accepted.
    EXPECT_TRUE(SameTextIgnoringCase(path, folder_->Path() + L"\\Hilfe/handbuch.html") ||
                SameTextIgnoringCase(path, folder_->Path() + L"\\Hilfe\\handbuch.html"))
        << "opened: " << path;
  }
}

TEST_F(Kv6Test, ComingBackToTheFirstPageKeepsTheListAndRefreshScansAgain) {
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  HWND list = Control(kIdASList);
  HWND tab = Control(kIdTab);
  ASSERT_TRUE(list && tab);
  const std::wstring name = L"KelvaneE2ELate";
  // Planted after the main window is up, so that only a later scan can list it.
  auto planted = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, name, L"C:\\late.exe");
  ASSERT_TRUE(planted);

  ASSERT_TRUE(SelectTab(tab, 1));
  ASSERT_TRUE(SelectTab(tab, 0));
  // An absence cannot be polled for: kv6 must first have worked through the page change, or a
  // rescan still to come would go unnoticed.
  ASSERT_TRUE(WaitForQueueHandled(window_)) << "kv6 did not finish the page change";
  EXPECT_FALSE(HasRowNamed(list, name)) << "switching pages scanned again";

  ASSERT_TRUE(ClickButton(Control(kIdASRefreshBtn)));
  EXPECT_TRUE(WaitForRowNamed(list, name)) << "ASRefreshBtn did not scan again";
  EXPECT_EQ(ComboSelection(Control(kIdSelectASGroupCombo)), 0);
}

TEST_F(Kv6Test, WideningKeepsBannerCentredButtonsRightAndColumnsShared) {
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  HWND topPanel = Control(kIdAdTopPnl);
  HWND banner = Control(kIdAdImg);
  HWND bottomPanel = Control(kIdBottomPnl);
  HWND guardButton = Control(kIdKVGuardBtn);
  HWND guardLabel = Control(kIdKVGuardLbl);
  HWND tab = Control(kIdTab);
  HWND helpButton = Control(kIdHelpBtn);
  HWND list = Control(kIdASList);
  ASSERT_TRUE(topPanel && banner && bottomPanel && guardButton && guardLabel && tab && helpButton && list);

  // Both widths are added to this first size and do not build up: from 800 the window goes to
  // 1000, then to 1133.
  const RECT start = RectOnScreen(window_);
  // An odd extra width as well, for the truncating divisions.
  for (int extra : {200, 333}) {
    SCOPED_TRACE(extra);
    const int width = start.right - start.left + extra;
    ASSERT_TRUE(SetWindowPos(window_, nullptr, 0, 0, width, start.bottom - start.top,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(WaitForQueueHandled(window_));
    const RECT now = RectOnScreen(window_);
    // Windows may limit a requested size, and the checks below are meant for exactly this width.
    ASSERT_EQ(now.right - now.left, width);

    const RECT top = ClientRectOnScreen(topPanel);
    const RECT bannerRect = RectOnScreen(banner);
    // Each half is truncated on its own, which differs from halving the difference: a panel of 800
    // and a banner of 467 give 400 - 233 = 167, while (800 - 467) / 2 is 166.
    EXPECT_EQ(bannerRect.left - top.left, (top.right - top.left) / 2 - (bannerRect.right - bannerRect.left) / 2);

    const RECT bottom = ClientRectOnScreen(bottomPanel);
    EXPECT_EQ(RectOnScreen(guardButton).right, bottom.right);
    EXPECT_EQ(RectOnScreen(guardLabel).right, bottom.right);
    EXPECT_EQ(RectOnScreen(helpButton).right, ClientRectOnScreen(tab).right);

    RECT listClient{};
    GetClientRect(list, &listClient);
    // Caption, command and publisher share the width.
    const LRESULT third = listClient.right / 3;
    // LVM_GETCOLUMNWIDTH returns 0 on failure, so a zero third would let the loop below pass
    // without real columns. The division truncates: a client width of 1000 gives three columns of
    // 333 and leaves one pixel over.
    EXPECT_GT(third, 0);
    for (int column = 0; column < 3; ++column) EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0), third);
  }
}

TEST_F(Kv6Test, EachPageShowsItsPanelAndIsKeptAsAScreenshot) {
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  HWND tab = Control(kIdTab);
  ASSERT_TRUE(tab) << "no Tab";
  // Indexed by tab page.
  const int panels[] = {kIdPagePnl0, kIdPagePnl1, kIdPagePnl2};
  // Page 0 is selected at the start, so beginning with 1 makes every step a real change, and
  // ending with 0 shows the first panel after it has been hidden.
  for (int page : {1, 2, 0}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(SelectTab(tab, page));
    ASSERT_TRUE(WaitForQueueHandled(window_));  // the page refreshes itself when shown
    for (int other = 0; other < 3; ++other) {
      HWND panel = Control(panels[other]);
      ASSERT_TRUE(panel);
      // IsWindowVisible returns a BOOL, turned into a bool here to compare with the page test. All
      // three panels are checked each time, so one left visible from the previous page is caught.
      EXPECT_EQ(IsWindowVisible(panel) != FALSE, other == page) << "panel " << other;
    }
    EXPECT_TRUE(SaveScreenshot(window_, L"kv6-page" + std::to_wstring(page) + L".bmp"));
  }
}

}  // namespace
}  // namespace kv::e2e
