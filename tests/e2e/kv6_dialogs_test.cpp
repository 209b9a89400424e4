// kv6's entry edit dialog and report window, driven from another process: an
// edited Run value reaches the registry and the guard's window is told; the
// report is written into the program folder, kept as an artefact for the
// rendering check in Chromium (render_report.py) and removed by Close.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "main/control_ids.h"
#include "main/dialog_ids.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/testwin_ids.h"

using namespace kv;
using namespace kv::e2e;

namespace {

constexpr wchar_t kMainCaption[] = L"Kelvane 6";
constexpr wchar_t kGuardCaption[] = L"Kelvane 6 Guard";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::optional<std::wstring> RunValue(const std::wstring& name) {
  wchar_t data[1024] = {};
  DWORD size = sizeof(data);
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(data);
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Kv6DialogsTest : public ::testing::Test {
 protected:
  // english: the English language files over the German ones, as lang/README.txt says.
  void StartKv6(bool english = false) {
    folder_ = ProgramFolder::CopyOf(WindowsPathOf(KV_DIST));
    ASSERT_TRUE(folder_) << "cannot copy the install folder";
    if (english) {
      for (const wchar_t* file : {L"kv6.lng", L"update.lng"}) {
        const std::wstring from = WindowsPathOf(KV_LANG_EN) + L"\\" + file;
        ASSERT_TRUE(CopyFileW(from.c_str(), folder_->File(file).c_str(), FALSE)) << Narrow(from);
      }
    }
    const auto lines = ReadLines(folder_->File(L"kv6.lng"), 1252);
    ASSERT_TRUE(lines && lines->size() > 138u);
    language_ = *lines;
    kv6_ = Process::Start(folder_->File(L"kv6.exe"), L"", folder_->Path());
    ASSERT_TRUE(kv6_) << "cannot start kv6.exe";
    window_ = WaitForWindow(kMainCaption, kv6_->Id());
    ASSERT_TRUE(window_) << "no main window";
  }

  // Selects the list row whose caption is `caption` (group 0 is shown at
  // start). The start may refill the list once more, which drops a selection
  // made too early: click until the row stays selected, each repeated click
  // counted.
  void SelectRow(const std::wstring& caption) {
    HWND list = FindControl(window_, kIdASList);
    ASSERT_TRUE(list);
    int clicks = 0;
    const bool selected = WaitUntil([&] {
      const auto rows = ListViewRows(list);
      if (!rows) return false;
      int found = -1;
      for (size_t i = 0; i < rows->size(); ++i) {
        if ((*rows)[i].columns.at(0) == caption) found = static_cast<int>(i);
      }
      if (found < 0) return false;
      // What the start still has queued comes first.
      if (!WaitForQueueHandled(window_)) return false;
      SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(found), FALSE);
      if (clicks++ > 0) CountRepeatedClick("row " + Narrow(caption) + " was not selected by the click before");
      if (!ClickListRow(list, found) || !WaitForQueueHandled(window_)) return false;
      return SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == found;
    });
    ASSERT_TRUE(selected) << "cannot select the row " << Narrow(caption);
  }

  // Selects a location group and waits until the list shows it.
  void SelectGroup(int group) {
    HWND combo = FindControl(window_, kIdSelectASGroupCombo);
    ASSERT_TRUE(combo);
    ASSERT_TRUE(WaitUntil([&] { return ComboItems(combo).has_value() && ComboItems(combo)->size() > 8u; }));
    ASSERT_TRUE(SelectComboItem(combo, group));
  }

  // The edit dialog for the selected row. The button is enabled by the list's
  // selection handling; the command reaches the page either way.
  HWND OpenEditDialog() {
    if (!PostCommand(window_, kIdASEditBtn)) return nullptr;
    HWND dialog = WaitForWindow(language_.at(138), kv6_->Id());
    if (!dialog) {
      for (HWND shown : TopLevelWindows(kv6_->Id())) ADD_FAILURE() << "window shown: " << Narrow(WindowText(shown));
    }
    return dialog;
  }

  void TearDown() override {
    guard_.reset();
    kv6_.reset();
    folder_.reset();
  }

  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<Process> kv6_;
  std::unique_ptr<Process> guard_;
  std::vector<std::wstring> language_;
  HWND window_ = nullptr;
};

TEST_F(Kv6DialogsTest, EditedRunValueIsWrittenListedAndTheGuardIsTold) {
  const std::wstring name = L"KelvaneE2EEdit";
  auto value = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, name, L"C:\\old\\tool.exe");
  ASSERT_TRUE(value);
  // A window captioned like the guard's that reports what is posted to it.
  guard_ = Process::Start(WindowsPathOf(KV_E2E_TESTDIST) + L"\\e2e_testwin.exe", kGuardCaption,
                          WindowsPathOf(KV_E2E_TESTDIST));
  ASSERT_TRUE(guard_);
  HWND guardWindow = WaitForWindow(kGuardCaption, guard_->Id());
  ASSERT_TRUE(guardWindow);
  // Out of the way of the clicks on kv6's list.
  SetWindowPos(guardWindow, HWND_BOTTOM, 0, GetSystemMetrics(SM_CYSCREEN) - 380, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  HWND guardStatus = FindControl(guardWindow, kTestStatus);

  ASSERT_NO_FATAL_FAILURE(StartKv6());
  ASSERT_NO_FATAL_FAILURE(SelectRow(name));
  HWND dialog = OpenEditDialog();
  ASSERT_TRUE(dialog) << "no edit dialog";
  HWND keyEdit = FindControl(dialog, kIdKeyEdit);
  HWND valueEdit = FindControl(dialog, kIdValueEdit);
  ASSERT_TRUE(keyEdit && valueEdit);
  EXPECT_EQ(WindowText(keyEdit), name);
  EXPECT_EQ(WindowText(valueEdit), L"C:\\old\\tool.exe");
  EXPECT_TRUE(IsWindowEnabled(keyEdit));
  SaveScreenshot(dialog, L"kv6-edit-dialog.bmp");

  const std::wstring edited = L"\"C:\\new\\tool.exe\" /quiet";
  ASSERT_TRUE(SetControlText(valueEdit, edited));
  ASSERT_TRUE(ClickButton(FindControl(dialog, kIdASEditOkBtn)));
  EXPECT_TRUE(WaitUntil([&] { return RunValue(name) == edited; })) << "the value was not written";
  EXPECT_TRUE(WaitUntil([&] { return WindowText(guardStatus) == L"message 3027 0 0"; }))
      << "the guard's window got: " << Narrow(WindowText(guardStatus));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
  // The list was rebuilt from a new scan.
  HWND list = FindControl(window_, kIdASList);
  EXPECT_TRUE(WaitUntil([&] {
    const auto rows = ListViewRows(list);
    if (!rows) return false;
    for (const ListRow& row : *rows) {
      if (row.columns.at(0) == name && row.columns.size() > 1 &&
          row.columns[1].find(L"C:\\new\\tool.exe") != std::wstring::npos) {
        return true;
      }
    }
    return false;
  })) << "the list does not show the new command";
}

TEST_F(Kv6DialogsTest, RenameOntoAnotherValuesNameIsRefusedAndTheDialogStays) {
  const std::wstring first = L"KelvaneE2EFirst";
  const std::wstring second = L"KelvaneE2ESecond";
  auto a = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, first, L"C:\\first.exe");
  auto b = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, second, L"C:\\second.exe");
  ASSERT_TRUE(a && b);
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  ASSERT_NO_FATAL_FAILURE(SelectRow(first));
  HWND dialog = OpenEditDialog();
  ASSERT_TRUE(dialog) << "no edit dialog";
  ASSERT_TRUE(SetControlText(FindControl(dialog, kIdKeyEdit), second));
  ASSERT_TRUE(SetControlText(FindControl(dialog, kIdValueEdit), L"C:\\changed.exe"));
  ASSERT_TRUE(ClickButton(FindControl(dialog, kIdASEditOkBtn)));
  const auto box = WaitForMessageBox(kv6_->Id());
  ASSERT_TRUE(box) << "no error box";
  EXPECT_TRUE(PressMessageBoxButton(*box, IDOK));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box->window); }));
  EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog closed";
  EXPECT_EQ(RunValue(first), L"C:\\first.exe");
  EXPECT_EQ(RunValue(second), L"C:\\second.exe");
  ASSERT_TRUE(ClickButton(FindControl(dialog, kIdASEditCancelBtn)));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
  EXPECT_EQ(RunValue(first), L"C:\\first.exe");
}

// Texts set once the language file is read, not when the controls are made:
// with the English files they are English.
TEST_F(Kv6DialogsTest, TheEnglishFilesNameTheBaselineButtonAndTheSystemBox) {
  ASSERT_NO_FATAL_FAILURE(StartKv6(true));
  ASSERT_EQ(language_.at(250), L"Baseline") << "not the English file";
  HWND baseline = FindControl(window_, kIdBaselineBtn);
  ASSERT_TRUE(baseline);
  EXPECT_TRUE(WaitUntil([&] { return WindowText(baseline) == language_.at(250); })) << Narrow(WindowText(baseline));
  ASSERT_TRUE(SelectTab(FindControl(window_, kIdTab), 2));
  HWND box = FindControl(window_, kIdGroupBox1);
  ASSERT_TRUE(box);
  EXPECT_TRUE(WaitUntil([&] { return WindowText(box) == language_.at(307); })) << Narrow(WindowText(box));
  EXPECT_EQ(language_.at(307), L"System information");
}

TEST_F(Kv6DialogsTest, ReportIsWrittenKeptAsArtefactAndRemovedByClose) {
  // Escaping is visible in the rendered report.
  auto value = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, L"KelvaneE2E <Report> & \"Co\"",
                                        L"\"C:\\Program Files\\E2E\\report.exe\" <arg> & more");
  ASSERT_TRUE(value);
  // Where the embedded view cannot be made, the report goes to the user's browser: the recorder here.
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  const std::wstring opened = folder_->File(L"opened.txt");
  auto browser = ScopedFileType::Register(L".html", L"KelvaneE2EHtml", RecorderCommand(opened));

  ASSERT_TRUE(ClickButton(FindControl(window_, kIdReportBtn)));
  HWND report = WaitForWindow(L"Report", kv6_->Id());
  ASSERT_TRUE(report) << "no report window";
  const std::wstring file = folder_->File(L"report.html");
  ASSERT_TRUE(FileExists(file));
  const auto bytes = ReadWholeFile(file);
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find("KelvaneE2E &lt;Report&gt; &amp; &quot;Co&quot;"), std::string::npos);
  EXPECT_EQ(bytes->rfind("</body></html>\r\n"), bytes->size() - 16);
  EXPECT_TRUE(CopyFileW(file.c_str(), (ArtifactsFolder() + L"\\kv6-report.html").c_str(), FALSE));
  SaveScreenshot(report, L"kv6-report-window.bmp");

  const bool external = browser && WaitForRecording(opened, 2000).has_value();
  ASSERT_TRUE(ClickButton(FindControl(report, kIdReportCloseBtn)));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(report); }));
  if (external) {
    EXPECT_TRUE(FileExists(file)) << "removed while the user's browser may still read it";
  } else {
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(file); })) << "Close left report.html";
  }
}

// A start-up file of group 7 that this test makes and removes; skipped when
// the prefix already has one there.
TEST_F(Kv6DialogsTest, TextFileOpensWriteProtectedAndSavesByteExact) {
  const std::wstring path = L"C:\\win.bat";
  if (FileExists(path)) GTEST_SKIP() << "C:\\win.bat exists; it is not ours to change";
  struct Remove {
    std::wstring path;
    ~Remove() {
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
  } remove{path};
  {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const char text[] = "@ECHO OFF\nSET A=1\n";
    DWORD written = 0;
    WriteFile(file, text, sizeof(text) - 1, &written, nullptr);
    CloseHandle(file);
  }
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
  guard_ = Process::Start(WindowsPathOf(KV_E2E_TESTDIST) + L"\\e2e_testwin.exe", kGuardCaption,
                          WindowsPathOf(KV_E2E_TESTDIST));
  ASSERT_TRUE(guard_);
  HWND guardWindow = WaitForWindow(kGuardCaption, guard_->Id());
  ASSERT_TRUE(guardWindow);
  SetWindowPos(guardWindow, HWND_BOTTOM, 0, GetSystemMetrics(SM_CYSCREEN) - 380, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  HWND guardStatus = FindControl(guardWindow, kTestStatus);

  ASSERT_NO_FATAL_FAILURE(StartKv6());
  ASSERT_NO_FATAL_FAILURE(SelectGroup(7));
  ASSERT_NO_FATAL_FAILURE(SelectRow(L"c:\\win.bat"));
  ASSERT_TRUE(PostCommand(window_, kIdASEditorBtn));
  // A start-up file is needed to start Windows: the three-line warning comes first.
  const auto warning = WaitForMessageBox(kv6_->Id());
  ASSERT_TRUE(warning) << "no warning before the editor";
  ASSERT_TRUE(PressMessageBoxButton(*warning, IDOK));
  HWND editor = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (HWND shown : TopLevelWindows(kv6_->Id())) {
      if (ClassName(shown) == L"TTextfileEditForm") editor = shown;
    }
    return editor != nullptr;
  })) << "no text editor";
  HWND memo = FindControl(editor, kIdEditMemo);
  HWND protect = FindControl(editor, kIdWriteProtectChk);
  ASSERT_TRUE(memo && protect);
  EXPECT_NE(WindowText(editor).find(L"c:\\win.bat"), std::wstring::npos);
  EXPECT_EQ(WindowText(memo), L"@ECHO OFF\r\nSET A=1\r\n");
  EXPECT_FALSE(IsWindowEnabled(memo)) << "opened without write protection";
  EXPECT_EQ(SendMessageW(protect, BM_GETCHECK, 0, 0), BST_CHECKED);
  SaveScreenshot(editor, L"kv6-textfile-editor.bmp");

  ASSERT_TRUE(ClickButton(protect));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(memo) != FALSE; })) << "the memo stays disabled";
  ASSERT_TRUE(SetControlText(memo, L"@ECHO OFF\r\nSET A=2"));
  ASSERT_TRUE(ClickButton(FindControl(editor, kIdTextfileSaveBtn)));
  EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(path) == std::string("@ECHO OFF\r\nSET A=2"); }))
      << "saved: " << ReadWholeFile(path).value_or("(unreadable)");
  EXPECT_EQ(GetFileAttributesW(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(WaitUntil([&] { return WindowText(guardStatus) == L"message 3027 0 0"; }))
      << "the guard's window got: " << Narrow(WindowText(guardStatus));
  ASSERT_TRUE(ClickButton(FindControl(editor, kIdTextfileCloseBtn)));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(editor); }));
}

}  // namespace
