// The harness against its own small test window: every reading and operating
// function once across the process boundary, so a kv6 test that fails points
// at kv6 and not at the harness.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <filesystem>

#include "tests/e2e/harness.h"
#include "tests/e2e/testwin_ids.h"

namespace kv::e2e {
namespace {

namespace fs = std::filesystem;

// The program handles input on its own time, so the text is read afresh on each poll until it
// matches. A status that already shows the expected text passes at once, so each step must expect
// a text that the step before did not leave there.
bool StatusBecomes(HWND status, const std::wstring& expected) {
  return WaitUntil([&] { return WindowText(status) == expected; });
}

// Google Test builds a new fixture for each test, so each one starts with its own folder copy and
// its own program in its starting state, and no test depends on what another clicked or typed.
class HarnessTest : public ::testing::Test {
 protected:
  // Each step needs the result of the one before. A failed ASSERT here keeps the test body from
  // running, so the tests use window_ and status_ without checking them again.
  void SetUp() override {
    folder_ = ProgramFolder::CopyOf(WindowsPathOf(KV_E2E_TESTDIST));
    ASSERT_TRUE(folder_);
    program_ = Process::Start(folder_->File(L"e2e_testwin.exe"), L"", folder_->Path());
    ASSERT_TRUE(program_) << Process::LastStartFailure();
    window_ = WaitForWindow(kTestCaption, program_->Id());
    ASSERT_TRUE(window_);
    status_ = FindControl(window_, kTestStatus);
    ASSERT_TRUE(status_);
  }

  // Must stay declared before program_: members are destroyed in reverse order, so the program is
  // stopped first and the folder removed after it. Windows does not delete the file of a running
  // program.
  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<Process> program_;
  HWND window_ = nullptr;
  HWND status_ = nullptr;
};

TEST(ProgramFolderTest, CopiesTheTreeLeavesOutNamedFilesAndRemovesItself) {
  std::wstring path;
  {
    auto folder = ProgramFolder::CopyOf(WindowsPathOf(KV_E2E_TESTDIST), {L"data.txt"});
    ASSERT_TRUE(folder);
    path = folder->Path();
    EXPECT_TRUE(fs::exists(folder->File(L"e2e_testwin.exe")));
    EXPECT_FALSE(fs::exists(folder->File(L"data.txt")));
    const auto note = ReadWholeFile(folder->File(L"sub\\note.txt"));
    ASSERT_TRUE(note);
    // The byte E4 is one character in code page 1252, which ReadLines below must turn into U+00E4.
    // The empty third line has to survive the split, and the last line counts although no CR LF
    // follows it: four lines in all.
    EXPECT_EQ(*note, "first\r\nzw\xE4it\r\n\r\nlast");
    const auto lines = ReadLines(folder->File(L"sub\\note.txt"), 1252);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::wstring>{L"first", L"zw\u00e4it", L"", L"last"}));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(ProgramFolder::CopyOf(L"C:\\no such folder\\at all"));
}

// A copy at a chosen path never takes over (and later removes) a folder that was there.
TEST(ProgramFolderTest, CopyToAChosenPathRefusesAnExistingFolder) {
  // The process id keeps test programs running at the same time apart. The parent is not created
  // here, so CopyTo has to make it along with the target, whose name contains a space on purpose
  // of the check.
  const fs::path parent = fs::temp_directory_path() / (L"kve2e-to-" + std::to_wstring(GetCurrentProcessId()));
  const std::wstring target = (parent / L"Kelvane 6").wstring();
  {
    auto folder = ProgramFolder::CopyTo(WindowsPathOf(KV_E2E_TESTDIST), target);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->Path(), target);
    EXPECT_TRUE(fs::exists(folder->File(L"sub\\note.txt")));
    // The refused result is a temporary that is gone by the end of this statement. Had it taken
    // charge of the folder, its destructor would have emptied it by now, which the next check
    // would show.
    EXPECT_FALSE(ProgramFolder::CopyTo(WindowsPathOf(KV_E2E_TESTDIST), target));
    EXPECT_TRUE(fs::exists(folder->File(L"e2e_testwin.exe"))) << "a refused copy removed the folder";
  }
  EXPECT_FALSE(fs::exists(target));
  // With an error code remove_all does not throw, so a failed tidy-up of the parent does not fail
  // the test.
  std::error_code error;
  fs::remove_all(parent, error);
}

TEST_F(HarnessTest, ReadsStandardControlsOfAnotherProcess) {
  EXPECT_EQ(TopLevelWindows(program_->Id()).size(), 1u);

  // Without this flag the loop would pass without checking anything if ListControls returned
  // nothing or missed the list.
  bool sawList = false;
  for (const auto& control : ListControls(window_)) {
    if (control.id == kTestList) {
      sawList = true;
      EXPECT_EQ(control.className, L"SysListView32");
      EXPECT_TRUE(control.visible);
      EXPECT_GT(control.screenRect.right, control.screenRect.left);
    }
  }
  EXPECT_TRUE(sawList);
  EXPECT_EQ(WindowText(FindControl(window_, kTestButton)), L"Press");

  HWND combo = FindControl(window_, kTestCombo);
  const auto items = ComboItems(combo);
  ASSERT_TRUE(items);
  EXPECT_EQ(*items, (std::vector<std::wstring>{L"Alpha", L"B\u00e4ta", L"Gamma"}));
  EXPECT_EQ(ComboSelection(combo), 1);

  const auto rows = ListViewRows(FindControl(window_, kTestList));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].columns, (std::vector<std::wstring>{L"One", L"C:\\first.exe"}));
  EXPECT_TRUE((*rows)[0].checked);
  // An empty cell must come back as an empty string, not as a missing column.
  EXPECT_EQ((*rows)[1].columns, (std::vector<std::wstring>{L"\u00dcberwachung", L""}));
  EXPECT_FALSE((*rows)[1].checked);

  HWND tab = FindControl(window_, kTestTab);
  EXPECT_EQ(TabSelection(tab), 0);
  const auto tabs = TabTexts(tab);
  ASSERT_TRUE(tabs);
  EXPECT_EQ(*tabs, (std::vector<std::wstring>{L"Eins", L"Zwei", L"Drei"}));
}

TEST_F(HarnessTest, OperatesControlsTheWayAUserWould) {
  HWND combo = FindControl(window_, kTestCombo);
  ASSERT_TRUE(SelectComboItem(combo, 2));
  EXPECT_TRUE(StatusBecomes(status_, L"combo 2"));
  // The combo holds three items, so the valid indexes are 0 to 2 and 7 must be refused.
  EXPECT_FALSE(SelectComboItem(combo, 7));

  ASSERT_TRUE(SelectTab(FindControl(window_, kTestTab), 2));
  EXPECT_TRUE(StatusBecomes(status_, L"tab 2"));

  ASSERT_TRUE(PostCommand(window_, kTestMenuCommand));
  EXPECT_TRUE(StatusBecomes(status_, L"menu"));

  HWND list = FindControl(window_, kTestList);
  ASSERT_TRUE(FocusControl(list));
  ASSERT_TRUE(PressKey(VK_F1));
  EXPECT_TRUE(StatusBecomes(status_, L"F1 in SysListView32"));
  SetWindowTextW(status_, L"");
  // The focus is still on the list, yet the button must get this key: a posted key goes to the
  // window named, whatever has the focus.
  ASSERT_TRUE(PostKey(FindControl(window_, kTestButton), VK_F1));
  EXPECT_TRUE(StatusBecomes(status_, L"F1 in Button"));

  // A real click on the second row's check box flips its mark; one on the
  // first row's label selects that row and leaves its mark alone.
  ASSERT_TRUE(ClickListCheckBox(list, 1));
  // The order matters for the selection check below, which expects row 0, the row clicked last.
  // Neither click is followed by a status text to wait for, hence the wait for the queue before
  // the rows are read.
  ASSERT_TRUE(ClickListRow(list, 0));
  ASSERT_TRUE(WaitForQueueHandled(window_));
  const auto rows = ListViewRows(list);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_TRUE((*rows)[0].checked);
  EXPECT_TRUE((*rows)[1].checked);
  // This message carries no pointer, so it can be sent to another process as it is. Starting at -1
  // searches from the first row on, and the answer 0 is the first selected row.
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
  EXPECT_FALSE(ListViewRowRect(list, 5, LVIR_BOUNDS));
}

// What a check that nothing happened stands on: the wait ends only after the
// program has handled what was posted to it, however slowly.
TEST_F(HarnessTest, WaitsUntilTheProgramHasHandledWhatWasPostedToIt) {
  // Taken before the message is posted, so that the measured time covers all of its handling.
  const ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(PostMessageW(window_, kTestSlowMessage, 0, 0));
  ASSERT_TRUE(WaitForQueueHandled(window_));
  // Reading the status would wait for the program anyway: the time tells.
  EXPECT_GE(GetTickCount64() - start, 1400u) << "the wait ended before the message was handled";
  EXPECT_EQ(WindowText(status_), L"slow done");
  // A hidden window is never painted: no sign can come from it.
  ShowWindow(window_, SW_HIDE);
  EXPECT_FALSE(WaitForQueueHandled(window_, 1000));
  ShowWindow(window_, SW_SHOW);
}

TEST_F(HarnessTest, ReadsAndAnswersAMessageBox) {
  ASSERT_TRUE(ClickButton(FindControl(window_, kTestButton)));
  const auto box = WaitForMessageBox(program_->Id());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, L"Test box");
  EXPECT_EQ(box->texts, std::vector<std::wstring>{L"Really?"});
  EXPECT_EQ(box->buttons.size(), 2u);
  ASSERT_TRUE(PressMessageBoxButton(*box, IDCANCEL));
  // The status is set once the box has gone.
  EXPECT_TRUE(StatusBecomes(status_, L"cancel"));
  // The order counts: the status proves that the box has gone, so a single look with no waiting is
  // enough. Asked earlier, this could still find the closing box.
  EXPECT_FALSE(WaitForMessageBox(program_->Id(), 0));
}

TEST_F(HarnessTest, KeepsAScreenshotAsA24BitBmp) {
  const auto path = SaveScreenshot(window_, L"e2e-testwin.bmp");
  ASSERT_TRUE(path);
  const auto bytes = ReadWholeFile(*path);
  ASSERT_TRUE(bytes);
  ASSERT_GT(bytes->size(), 54u);
  EXPECT_EQ(bytes->substr(0, 2), "BM");
  RECT rect{};
  GetWindowRect(window_, &rect);
  // BMP rows are padded to a multiple of four bytes: a width of 101 gives 303 bytes of pixels, and
  // (303 + 3) with the low two bits cleared is 304. A width of 100 stays at 300.
  const size_t stride = (static_cast<size_t>(rect.right - rect.left) * 3 + 3) & ~size_t{3};
  EXPECT_EQ(bytes->size(), 54 + stride * static_cast<size_t>(rect.bottom - rect.top));
  // A window with controls is not one flat colour (a blank capture would be).
  bool varied = false;
  // Pixel data starts at offset 54, after the headers. Each group of three bytes from the second
  // pixel on is compared with the first pixel, and the loop ends at the first difference.
  for (size_t i = 57; i < bytes->size() && !varied; i += 3) varied = bytes->compare(i, 3, *bytes, 54, 3) != 0;
  EXPECT_TRUE(varied);
}

TEST_F(HarnessTest, StopsAProgramByClosingItsWindows) {
  // The argument becomes the caption of the second window, which tells it apart from the fixture's
  // window although both run the same program file.
  auto second = Process::Start(folder_->File(L"e2e_testwin.exe"), L"Second copy", folder_->Path());
  ASSERT_TRUE(second) << Process::LastStartFailure();
  ASSERT_TRUE(WaitForWindow(L"Second copy", second->Id()));
  EXPECT_EQ(WindowsWithCaption(kTestCaption).size(), 1u);
  // True means the program ended by itself after WM_CLOSE; having to terminate it would fail here.
  EXPECT_TRUE(second->Stop());
  EXPECT_TRUE(second->HasExited());
  EXPECT_TRUE(WindowsWithCaption(L"Second copy").empty());
}

// The prefix starts no debugger for a crash (scripts/wine-env): a crashing
// program ends at once with its exception code, so a crash never holds a run.
TEST(CrashTest, ACrashingProgramEndsAtOnceWithItsExceptionCode) {
  auto folder = ProgramFolder::CopyOf(WindowsPathOf(KV_E2E_TESTDIST));
  ASSERT_TRUE(folder);
  auto crasher = Process::Start(WindowsPathOf(KV_E2E_CRASHER), L"", folder->Path());
  ASSERT_TRUE(crasher) << Process::LastStartFailure();
  ASSERT_TRUE(crasher->WaitForExit(kWaitMs)) << "the crash is held, by a debugger or its dialog";
  EXPECT_EQ(crasher->ExitCode(), std::optional<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

TEST(RegistryTest, ScopedValueAndKeyLeaveNothingBehind) {
  const std::wstring key = L"Software\\KelvaneE2E";
  // With no buffer for the data, the call only tells whether a string value of that name is there.
  // A null name asks for the key's default value, the one SetString writes below under an empty
  // name.
  const auto valueExists = [&](const std::wstring& subKey, const wchar_t* name) {
    return RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
  };
  {
    auto scopedKey = ScopedRegistryKey::Create(HKEY_CURRENT_USER, key);
    ASSERT_TRUE(scopedKey);
    EXPECT_FALSE(ScopedRegistryKey::Create(HKEY_CURRENT_USER, key));
    ASSERT_TRUE(scopedKey->SetString(L"shell\\open\\command", L"", L"x.exe \"%1\""));
    EXPECT_TRUE(valueExists(key + L"\\shell\\open\\command", nullptr));
    {
      auto value = ScopedRegistryValue::Set(HKEY_CURRENT_USER, key, L"Planted", L"data");
      ASSERT_TRUE(value);
      EXPECT_TRUE(valueExists(key, L"Planted"));
    }
    // Checked while the key still exists, so it shows that the value was deleted by its own object
    // and did not just vanish with the key's tree.
    EXPECT_FALSE(valueExists(key, L"Planted"));
  }
  HKEY opened = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
}

TEST(FileTypeTest, ShellOpenOfARegisteredTypeRunsTheRecorder) {
  auto folder = ProgramFolder::CopyOf(WindowsPathOf(KV_E2E_TESTDIST));
  ASSERT_TRUE(folder);
  const std::wstring document = folder->File(L"sub\\note.kve2e");
  ASSERT_TRUE(CopyFileW(folder->File(L"sub\\note.txt").c_str(), document.c_str(), TRUE));
  const std::wstring recording = folder->File(L"opened.txt");
  {
    auto type = ScopedFileType::Register(L".kve2e", L"KelvaneE2E.Document", RecorderCommand(recording));
    ASSERT_TRUE(type);
    EXPECT_FALSE(ScopedFileType::Register(L".kve2e", L"KelvaneE2E.Other", L"x.exe"));
    // ShellExecuteW reports success as a number above 32, not as a real handle, hence the cast. It
    // does not wait for the program it starts, so the recording has to be waited for, with the
    // type still registered.
    ASSERT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", document.c_str(), nullptr, nullptr,
                                                      SW_SHOWNORMAL)),
              32);
    const auto lines = WaitForRecording(recording);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, std::vector<std::wstring>{document});
  }
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY opened = nullptr;
    EXPECT_NE(RegOpenKeyExW(root, L"Software\\Classes\\.kve2e", 0, KEY_READ, &opened), ERROR_SUCCESS);
  }
}

}  // namespace
}  // namespace kv::e2e
