// kv6's process page driven from outside: a helper program is listed, ticked
// and ended; a program file chosen in the file dialog and a process dragged
// onto the watched programs both land in procsurv.dat.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cwctype>

#include "main/control_ids.h"
#include "tests/e2e/harness.h"

namespace kv::e2e {
namespace {

constexpr wchar_t kMainCaption[] = L"Kelvane 6";
constexpr wchar_t kOpenDialogTitle[] = L"Datei(en) angeben, die \u00FCberwacht werden sollen";

std::wstring Upper(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
  return text;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The first row whose caption ends with `tail` (upper case); -1 when none.
int RowEndingWith(HWND list, const std::wstring& tail) {
  const auto rows = ListViewRows(list);
  if (!rows) return -1;
  for (size_t i = 0; i < rows->size(); ++i) {
    if (!(*rows)[i].columns.empty() && EndsWith((*rows)[i].columns[0], tail)) return static_cast<int>(i);
  }
  return -1;
}

class ProcessPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ProgramFolder::CopyOf(WindowsPathOf(KV_DIST));
    ASSERT_TRUE(folder_) << "cannot copy the install folder";
    kv6_ = Process::Start(folder_->File(L"kv6.exe"), L"", folder_->Path());
    ASSERT_TRUE(kv6_) << "cannot start kv6.exe";
    window_ = WaitForWindow(kMainCaption, kv6_->Id());
    ASSERT_TRUE(window_) << "no main window";
  }

  HWND Control(int id) const { return FindControl(window_, id); }

  // Opens the process page and waits until the list has rows.
  void OpenProcessPage() {
    ASSERT_TRUE(SelectTab(Control(kIdTab), 1));
    ASSERT_TRUE(WaitUntil([&] {
      const auto rows = ListViewRows(Control(kIdProcList));
      return rows && !rows->empty();
    })) << "the process list stays empty";
  }

  void ShowSurveillance() {
    ASSERT_TRUE(ClickButton(Control(kIdSwitchSurvBtn)));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(Control(kIdProcSurvList)) != FALSE; }));
  }

  std::wstring SurvFile() const { return folder_->File(L"procsurv.dat"); }

  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<Process> kv6_;
  HWND window_ = nullptr;
};

TEST_F(ProcessPageTest, AHelperProgramIsListedTickedAndEnded) {
  const std::wstring testdist = WindowsPathOf(KV_E2E_TESTDIST);
  auto helper = Process::Start(testdist + L"\\e2e_testwin.exe", L"", testdist);
  ASSERT_TRUE(helper);
  ASSERT_NO_FATAL_FAILURE(OpenProcessPage());
  HWND list = Control(kIdProcList);
  // Listed by its upper-case program path.
  int row = RowEndingWith(list, L"\\E2E_TESTWIN.EXE");
  if (row < 0) {
    ASSERT_TRUE(ClickButton(Control(kIdProcRefreshBtn)));
    ASSERT_TRUE(WaitUntil([&] { return (row = RowEndingWith(list, L"\\E2E_TESTWIN.EXE")) >= 0; }));
  }
  const auto rows = ListViewRows(list);
  ASSERT_TRUE(rows);
  const std::wstring caption = (*rows)[static_cast<size_t>(row)].columns[0];
  EXPECT_EQ(caption, Upper(caption));
  EXPECT_NE(caption.find(L':'), std::wstring::npos) << "a full path: " << caption;
  EXPECT_NE(WindowText(Control(kIdProcBox)).find(std::to_wstring(rows->size())), std::wstring::npos);

  ASSERT_TRUE(ClickListCheckBox(list, row));
  ASSERT_TRUE(WaitUntil([&] {
    const auto now = ListViewRows(list);
    return now && static_cast<size_t>(row) < now->size() && (*now)[static_cast<size_t>(row)].checked;
  })) << "the tick did not take";

  ASSERT_TRUE(ClickButton(Control(kIdProcKillBtn)));
  const auto confirm = WaitForMessageBox(kv6_->Id());
  ASSERT_TRUE(confirm) << "no confirmation";
  ASSERT_TRUE(PressMessageBoxButton(*confirm, IDOK));
  EXPECT_TRUE(helper->WaitForExit(kWaitMs)) << "the helper still runs";
  // The list is refilled without it, and no failure is reported.
  EXPECT_TRUE(WaitUntil([&] { return RowEndingWith(list, L"\\E2E_TESTWIN.EXE") < 0; }));
  // A failure box would be open by the time kv6 paints again.
  ASSERT_TRUE(WaitForQueueHandled(window_));
  EXPECT_FALSE(WaitForMessageBox(kv6_->Id(), 0)) << "a failure message appeared";
  SaveScreenshot(window_, L"process_page.bmp");
}

TEST_F(ProcessPageTest, EachProgramsPublisherFillsInFromTheWorker) {
  const std::wstring testdist = WindowsPathOf(KV_E2E_TESTDIST);
  auto helper = Process::Start(testdist + L"\\e2e_testwin.exe", L"", testdist);
  ASSERT_TRUE(helper);
  ASSERT_NO_FATAL_FAILURE(OpenProcessPage());
  HWND list = Control(kIdProcList);
  if (RowEndingWith(list, L"\\E2E_TESTWIN.EXE") < 0) {
    ASSERT_TRUE(ClickButton(Control(kIdProcRefreshBtn)));
  }
  // The helper is not signed: its row says so once the worker's verdicts are in.
  std::wstring publisher;
  EXPECT_TRUE(WaitUntil([&] {
    const int row = RowEndingWith(list, L"\\E2E_TESTWIN.EXE");
    const auto rows = ListViewRows(list);
    if (row < 0 || !rows || (*rows)[static_cast<size_t>(row)].columns.size() < 2) return false;
    publisher = (*rows)[static_cast<size_t>(row)].columns[1];
    return publisher == L"nicht signiert";
  })) << "the publisher column shows: " << publisher;

  // A refill of the list (the refresh button here, as after ending processes)
  // keeps the selected process selected, wherever its row lands.
  ASSERT_TRUE(SelectListRow(list, RowEndingWith(list, L"\\E2E_TESTWIN.EXE"))) << "the helper's row is not selected";
  ASSERT_TRUE(ClickButton(Control(kIdProcRefreshBtn)));
  ASSERT_TRUE(WaitForQueueHandled(window_));
  const int helperRow = RowEndingWith(list, L"\\E2E_TESTWIN.EXE");
  ASSERT_GE(helperRow, 0);
  EXPECT_EQ(ListViewSelection(list), helperRow) << "the refill lost the selected row";

  // The information dialog verifies the file again when it opens and shows the state.
  ASSERT_TRUE(ClickButton(Control(kIdProcInfoBtn)));
  HWND dialog = WaitForWindow(L"Prozessinformationen", kv6_->Id());
  ASSERT_TRUE(dialog) << "no information dialog";
  const auto signature = ListViewRows(FindControl(dialog, kIdInfoSignatureList));
  ASSERT_TRUE(signature && !signature->empty());
  EXPECT_EQ((*signature)[0].columns, (std::vector<std::wstring>{L"Signatur:", L"nicht signiert"}));
  SaveScreenshot(dialog, L"process_info.bmp");
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForWindowDestroyed(dialog));
}

TEST_F(ProcessPageTest, AFileChosenInTheDialogLandsInProcSurvDat) {
  ASSERT_NO_FATAL_FAILURE(OpenProcessPage());
  ASSERT_NO_FATAL_FAILURE(ShowSurveillance());
  ASSERT_TRUE(ClickButton(Control(kIdAddSurvBtn)));
  HWND dialog = WaitForWindow(kOpenDialogTitle, kv6_->Id());
  ASSERT_TRUE(dialog) << "no file dialog";
  // The file name box: an edit of its own or the edit inside the name combo box.
  HWND edit = nullptr;
  for (const ControlInfo& control : ListControls(dialog)) {
    if (control.visible && control.className == L"Edit") {
      edit = control.window;
      break;
    }
  }
  ASSERT_TRUE(edit) << "no edit box in the dialog";
  const std::wstring chosen = folder_->File(L"kv6.lng");
  ASSERT_TRUE(SetControlText(edit, chosen));
  ASSERT_TRUE(FocusControl(edit));
  ASSERT_TRUE(PressKey(VK_RETURN));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) << "the dialog stays open";

  std::optional<std::vector<std::wstring>> lines;
  ASSERT_TRUE(WaitUntil([&] { return (lines = ReadLines(SurvFile(), CP_ACP)) && !lines->empty(); }));
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ(Upper((*lines)[0]), Upper(chosen));
  const auto bytes = ReadWholeFile(SurvFile());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(bytes->size() - 2), "\r\n");
  const auto shown = ListViewRows(Control(kIdProcSurvList));
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->size(), 1u);
  EXPECT_NE(WindowText(Control(kIdProcSurvBox)).find(L"1"), std::wstring::npos);
}

TEST_F(ProcessPageTest, DraggingAProcessAddsItsUpperCasePath) {
  ASSERT_NO_FATAL_FAILURE(OpenProcessPage());
  ASSERT_NO_FATAL_FAILURE(ShowSurveillance());
  HWND list = Control(kIdProcList);
  const int row = RowEndingWith(list, L"\\KV6.EXE");
  ASSERT_GE(row, 0) << "kv6 itself is not listed";
  const auto rows = ListViewRows(list);
  ASSERT_TRUE(rows);
  const std::wstring caption = (*rows)[static_cast<size_t>(row)].columns[0];
  ASSERT_TRUE(ClickListRow(list, row));
  // A second press within the double-click time would be a double click, not a drag.
  Sleep(GetDoubleClickTime() + 100);
  const auto label = ListViewRowRect(list, row, LVIR_LABEL);
  ASSERT_TRUE(label);
  HWND target = Control(kIdProcSurvList);
  RECT targetClient{};
  GetClientRect(target, &targetClient);
  ASSERT_TRUE(DragTo(list, POINT{(label->left + label->right) / 2, (label->top + label->bottom) / 2}, target,
                     POINT{targetClient.right / 2, targetClient.bottom / 2}));

  std::optional<std::vector<std::wstring>> lines;
  ASSERT_TRUE(WaitUntil([&] { return (lines = ReadLines(SurvFile(), CP_ACP)) && !lines->empty(); }))
      << "nothing was written";
  EXPECT_EQ(*lines, std::vector<std::wstring>{caption});
  EXPECT_EQ(caption, Upper(caption));

  // The same process again: already watched, nothing added.
  Sleep(GetDoubleClickTime() + 100);
  ASSERT_TRUE(DragTo(list, POINT{(label->left + label->right) / 2, (label->top + label->bottom) / 2}, target,
                     POINT{targetClient.right / 2, targetClient.bottom / 2}));
  ASSERT_TRUE(WaitForQueueHandled(window_)) << "kv6 did not finish the drop";
  EXPECT_EQ(ReadLines(SurvFile(), CP_ACP), (std::vector<std::wstring>{caption}));
  SaveScreenshot(window_, L"process_page_watched.bmp");
}

}  // namespace
}  // namespace kv::e2e
