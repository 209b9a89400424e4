// The control and loop helpers of win32/ui against the real API.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "tests/win/win_test_support.h"
#include "win32/files.h"
#include "win32/error_text.h"
#include "win32/strconv.h"
#include "win32/ui/controls.h"
#include "win32/ui/language_file.h"
#include "win32/ui/window.h"

namespace kv::win {
namespace {

// Runs the menu, message loop, list view and text helpers against real menus, windows and
// controls, and reads results back with plain Win32 calls where it can. The loop tests work on the
// test thread's own message queue: messages, timers and quits go in first, the helper runs, and
// then the message counter and a quit taken off the queue show what was handled and what was left.
// The counter and the program-end flag are shared by the whole file, so the tests that read them
// reset them first.
std::wstring MenuText(HMENU menu, UINT id) {
  wchar_t text[64] = {};
  GetMenuStringW(menu, id, text, 64, MF_BYCOMMAND);
  return text;
}

TEST(MenuSetItemText, ChangesTheTextAndKeepsTheDefaultItemAndTheStates) {
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(menu);
  AppendMenuW(menu, MF_STRING, 11, L"&Alle");
  // The check mark and the grey state are set before the text changes, so a text change that
  // rewrites the item's flags is noticed.
  AppendMenuW(menu, MF_STRING | MF_CHECKED | MF_GRAYED, 12, L"Ausge&w\u00E4hlt");
  ASSERT_TRUE(SetMenuDefaultItem(menu, 0, TRUE));

  EXPECT_TRUE(ui::MenuSetItemText(menu, 11, "&All"));
  // The helper takes narrow text: the single byte 0xE4 has to arrive in the menu as U+00E4.
  EXPECT_TRUE(ui::MenuSetItemText(menu, 12, "&Selected \xE4"));
  EXPECT_FALSE(ui::MenuSetItemText(menu, 99, "none"));

  EXPECT_EQ(MenuText(menu, 11), L"&All");
  EXPECT_EQ(MenuText(menu, 12), L"&Selected \u00E4");
  // The default was set by position (0) and is read back by command id, hence 11.
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 11u);
  const UINT state = GetMenuState(menu, 12, MF_BYCOMMAND);
  EXPECT_TRUE(state & MF_CHECKED);
  EXPECT_TRUE(state & MF_GRAYED);
  DestroyMenu(menu);
}

TEST(IsHelpKey, F1AloneOrWithAltButNoOtherKeyOrRelease) {
  struct Row {
    UINT message;
    WPARAM key;
    bool help;
  };
  // With Alt held, a key arrives as WM_SYSKEYDOWN instead of WM_KEYDOWN, so F1 counts with both.
  // F10 comes as WM_SYSKEYDOWN even without Alt, so its row shows that the key is looked at and
  // not just the message.
  const Row rows[] = {
      {WM_KEYDOWN, VK_F1, true},    {WM_SYSKEYDOWN, VK_F1, true}, {WM_KEYUP, VK_F1, false},
      {WM_SYSKEYUP, VK_F1, false},  {WM_KEYDOWN, VK_F2, false},   {WM_SYSKEYDOWN, VK_F10, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    MSG msg{};
    msg.message = row.message;
    msg.wParam = row.key;
    EXPECT_EQ(ui::IsHelpKey(msg), row.help) << row.key;
  }
}

TEST(LoadLanguageFile, AFileThatCannotBeReadRaisesAnErrorNamingIt) {
  wintest::TempFolder folder;
  const std::string path = folder / "kv6.lng";
  ASSERT_TRUE(wintest::WriteBytes(path, "Gruppe 0\r\nGruppe 1\r\n"));
  Win32FileSystem files;
  LanguageStrings language;
  ui::LoadLanguageFile(files, folder.Path() + "\\", "kv6.lng", language);
  // Two lines ended by CR LF are two strings; the last line break does not open a third, empty
  // one.
  EXPECT_EQ(language.Count(), 2u);

  // Held without sharing, as another program may hold it.
  HANDLE held = CreateFileW(Widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Share mode 0 makes a further open fail with a sharing violation until CloseHandle, so the file
  // exists and still cannot be read. CreateFileW reports its own failure as INVALID_HANDLE_VALUE,
  // not as null.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Filled beforehand, so that a load which empties the strings before it has read the file is
  // noticed.
  LanguageStrings untouched = LanguageStrings::FromText("keep\r\n");
  try {
    ui::LoadLanguageFile(files, folder.Path() + "\\", "kv6.lng", untouched);
    ADD_FAILURE() << "no error for a file that cannot be read";
  } catch (const LanguageFileError& error) {
    EXPECT_EQ(std::string(error.what()), "The language file " + path + " cannot be read.");
  }
  CloseHandle(held);
  EXPECT_EQ(untouched.Lines(), std::vector<std::string>{"keep"});
}

// Plain top-level windows of one class that counts the messages it is sent.
constexpr UINT kCounted = WM_APP + 1;
int countedMessages = 0;

// The system calls a window procedure on the thread that created the window, here the test's own,
// so the counter needs no lock.
LRESULT CALLBACK CountingProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kCounted) {
    ++countedMessages;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Owns one window for the length of a test. Destroying an owner window also destroys the windows
// it owns, so the destructor asks IsWindow first and does not destroy a window twice.
class TestWindow {
 public:
  explicit TestWindow(HWND owner = nullptr, DWORD style = WS_OVERLAPPEDWINDOW) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CountingProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KvUiTestWindow";
    RegisterClassW(&wc);  // fails harmlessly once it exists
    // Neither the default style nor the popup style used below contains WS_VISIBLE, so the window
    // starts hidden. A failed creation leaves a null handle, which the tests have to assert on.
    hwnd_ = CreateWindowExW(0, L"KvUiTestWindow", L"test", style, 0, 0, 200, 100, owner, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  }
  ~TestWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND Get() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

// Set by a timer, as the guard's stop message sets its flag while an alert is open.
bool programEnds = false;
void CALLBACK EndProgram(HWND, UINT, UINT_PTR, DWORD) { programEnds = true; }
// A loop that missed its end still ends the test: a late WM_QUIT, which the test then sees.
void CALLBACK QuitLate(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); }

// The filter lets only WM_QUIT through and leaves other messages queued. `code` keeps its old
// value when no quit is waiting.
bool TakeQuit(WPARAM& code) {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
  code = msg.wParam;
  return true;
}

TEST(RunModal, EndsWhenTheProgramEndsAndGivesTheOwnerBack) {
  TestWindow owner;
  TestWindow dialog(owner.Get(), WS_POPUP | WS_CAPTION);
  ASSERT_TRUE(owner.Get() && dialog.Get());
  ShowWindow(owner.Get(), SW_SHOW);
  programEnds = false;
  // The flag turns true after 200 ms and the safety quit comes after 20 s, so a loop that ignores
  // its condition fails the test instead of hanging it. Timers without a window run their callback
  // from DispatchMessage, so the loop must dispatch WM_TIMER for either to work. SetTimer picks
  // the id, which KillTimer needs later.
  const UINT_PTR endTimer = SetTimer(nullptr, 0, 200, &EndProgram);
  const UINT_PTR safety = SetTimer(nullptr, 0, 20000, &QuitLate);
  bool done = false;
  int asked = 0;
  ui::RunModal(owner.Get(), dialog.Get(), done, [&asked] {
    ++asked;
    return programEnds;
  });
  KillTimer(nullptr, endTimer);
  KillTimer(nullptr, safety);
  WPARAM code = 0;
  EXPECT_FALSE(TakeQuit(code)) << "the loop ended only by the safety's WM_QUIT";
  EXPECT_TRUE(programEnds);
  EXPECT_GT(asked, 1) << "asked before each message, not only once";
  // The flag is the dialog's own way out; still false, it shows that the condition ended the loop.
  EXPECT_FALSE(done);
  EXPECT_TRUE(IsWindowEnabled(owner.Get()));
  EXPECT_FALSE(IsWindowVisible(dialog.Get())) << "hidden, left to its owner to destroy";
  EXPECT_TRUE(IsWindow(dialog.Get()));
}

TEST(RunModal, AQuitEndsTheLoopAndIsPostedAgainForTheOuterLoop) {
  TestWindow owner;
  TestWindow dialog(owner.Get(), WS_POPUP | WS_CAPTION);
  ASSERT_TRUE(owner.Get() && dialog.Get());
  // Without an end condition as well as with one that never answers true.
  for (const bool withCondition : {false, true}) {
    SCOPED_TRACE(withCondition);
    // The quit already waits when the modal loop starts. If that loop took it and kept it, the
    // loop around it would never end, so it must be back in the queue with the same code.
    PostQuitMessage(7);
    bool done = false;
    std::function<bool()> never;
    // In the first round the std::function stays empty. Calling an empty one throws, so the loop
    // has to test it before asking.
    if (withCondition) never = [] { return false; };
    ui::RunModal(owner.Get(), dialog.Get(), done, never);
    WPARAM code = 0;
    ASSERT_TRUE(TakeQuit(code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
  }
}

TEST(RunModal, ADialogThatIsDoneAtOnceShowsNothingLongerAndLeavesTheQueue) {
  TestWindow dialog;
  ASSERT_TRUE(dialog.Get());
  countedMessages = 0;
  PostMessageW(dialog.Get(), kCounted, 0, 0);
  // Set before the call: the loop must look at the flag before it fetches a message, or the posted
  // one would be counted.
  const bool done = true;
  ui::RunModal(nullptr, dialog.Get(), done, [] { return false; });
  EXPECT_EQ(countedMessages, 0) << "no message is taken once the dialog is done";
  EXPECT_FALSE(IsWindowVisible(dialog.Get()));
  ui::HandlePendingMessages(dialog.Get());
  EXPECT_EQ(countedMessages, 1);
}

TEST(HandlePendingMessages, HandlesWhatWaitsAndKeepsAQuitForTheLoopAround) {
  TestWindow window;
  ASSERT_TRUE(window.Get());
  countedMessages = 0;
  PostMessageW(window.Get(), kCounted, 0, 0);
  PostMessageW(window.Get(), kCounted, 0, 0);
  // PostQuitMessage marks the thread instead of queueing a message, and WM_QUIT is delivered once
  // no posted message is left. Both counted messages therefore come first.
  PostQuitMessage(5);
  ui::HandlePendingMessages(window.Get());
  EXPECT_EQ(countedMessages, 2);
  WPARAM code = 0;
  ASSERT_TRUE(TakeQuit(code)) << "the quit was swallowed";
  EXPECT_EQ(code, 5u);
  // Nothing waiting: it returns at once.
  ui::HandlePendingMessages(window.Get());
  EXPECT_EQ(countedMessages, 2);
}

TEST(RunMessageLoop, EndsOnQuitWithItsCodeAndWithoutAHelpHandler) {
  TestWindow window;
  ASSERT_TRUE(window.Get());
  countedMessages = 0;
  PostMessageW(window.Get(), kCounted, 0, 0);
  // No handler is passed to the first loop, so it has to get past this F1 to reach the quit.
  PostMessageW(window.Get(), WM_KEYDOWN, VK_F1, 0);
  PostQuitMessage(3);
  EXPECT_EQ(ui::RunMessageLoop(window.Get()), 3);
  EXPECT_EQ(countedMessages, 1);

  int helps = 0;
  PostMessageW(window.Get(), WM_KEYDOWN, VK_F1, 0);
  PostMessageW(window.Get(), WM_SYSKEYDOWN, VK_F1, 0);
  PostMessageW(window.Get(), WM_KEYDOWN, VK_F2, 0);
  PostQuitMessage(0);
  EXPECT_EQ(ui::RunMessageLoop(window.Get(), [&helps] { ++helps; }), 0);
  // F1 and Alt+F1 call the handler, F2 does not: two calls for three keys.
  EXPECT_EQ(helps, 2);
}

TEST(RedrawOff, TurnsDrawingOffForTheScopeOnly) {
  TestWindow window;
  ASSERT_TRUE(window.Get());
  // Shown first, since the visible bit must be set for its loss and its return to mean anything.
  ShowWindow(window.Get(), SW_SHOW);
  {
    ui::RedrawOff redraw(window.Get());
    // The system's own WM_SETREDRAW keeps the window's visible bit off meanwhile.
    EXPECT_FALSE(GetWindowLongPtrW(window.Get(), GWL_STYLE) & WS_VISIBLE);
  }
  EXPECT_TRUE(GetWindowLongPtrW(window.Get(), GWL_STYLE) & WS_VISIBLE);
}

// The list is destroyed with its parent, so callers do not free it. A WS_CHILD window needs a
// parent, so a parent that could not be made ends in a null list too, which the callers assert on.
HWND MakeList(HWND parent, DWORD extraStyle) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 180, 80, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (list) ui::ListViewInit(list, 2, extraStyle);
  return list;
}

// Reads at most 63 characters. The zeroed buffer makes a cell without text come back empty.
std::wstring CellText(HWND list, int row, int column) {
  wchar_t text[64] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

TEST(ListRefill, ReplacesEveryRowWithCaptionsAndDetails) {
  TestWindow parent;
  HWND list = MakeList(parent.Get(), LVS_EX_FULLROWSELECT);
  ASSERT_TRUE(list);
  ui::ListViewAddRow(list, "old", -1);
  ui::ListViewAddRow(list, "older", -1);
  {
    ui::ListRefill refill(list);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0) << "emptied at the start";
    // Add returns the index of the new row, counted from the emptied list: 0 and 1, not 2 and 3
    // after the old rows.
    EXPECT_EQ(refill.Add("Prozessor", "x86-64 \xE4"), 0);
    EXPECT_EQ(refill.Add("Speicher"), 1);
  }
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(CellText(list, 0, 0), L"Prozessor");
  EXPECT_EQ(CellText(list, 0, 1), L"x86-64 \u00E4");
  EXPECT_EQ(CellText(list, 1, 0), L"Speicher");
  EXPECT_EQ(CellText(list, 1, 1), L"");
}

TEST(ListViewCheckedRows, TicksInListOrderAndNoTickWithoutABox) {
  TestWindow parent;
  HWND checkList = MakeList(parent.Get(), LVS_EX_CHECKBOXES);
  HWND plainList = MakeList(parent.Get(), 0);
  ASSERT_TRUE(checkList && plainList);
  EXPECT_TRUE(ui::ListViewCheckedRows(checkList).empty());
  for (const char* caption : {"a", "b", "c"}) {
    ui::ListViewAddRow(checkList, caption, -1);
    ui::ListViewAddRow(plainList, caption, -1);
  }
  // Row 2 is ticked before row 0, and row 0 is cleared again, so the result must follow the rows
  // and not the order of the calls.
  ui::ListViewSetChecked(checkList, 2, true);
  ui::ListViewSetChecked(checkList, 0, true);
  ui::ListViewSetChecked(checkList, 0, false);
  EXPECT_EQ(ui::ListViewCheckedRows(checkList), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(ui::ListViewIsChecked(checkList, 2));
  EXPECT_FALSE(ui::ListViewIsChecked(checkList, 7)) << "no such row";
  // Rows without a check box (state image 0) are not ticked.
  EXPECT_EQ(ui::ListViewCheckedRows(plainList), (std::vector<bool>{false, false, false}));
}

TEST(CheckBoxOf, TheStateImageSaysNoneUntickedOrTicked) {
  EXPECT_EQ(ui::CheckBoxOf(0), ui::CheckBox::None);
  // The state image index sits in bits 12 to 15 of the item state: index 1 is 0x1000 and index 2
  // is 0x2000. Focused (0x1) and selected (0x2) lie below and have to be masked off.
  EXPECT_EQ(ui::CheckBoxOf(INDEXTOSTATEIMAGEMASK(1)), ui::CheckBox::Unticked);
  EXPECT_EQ(ui::CheckBoxOf(INDEXTOSTATEIMAGEMASK(2)), ui::CheckBox::Ticked);
  // Other state bits do not count.
  EXPECT_EQ(ui::CheckBoxOf(INDEXTOSTATEIMAGEMASK(2) | LVIS_SELECTED | LVIS_FOCUSED), ui::CheckBox::Ticked);
  EXPECT_EQ(ui::CheckBoxOf(LVIS_SELECTED), ui::CheckBox::None);
}

TEST(ErrorText, TheSystemsTextWithoutItsLineBreakOrTheCode) {
  const std::string denied = ErrorText(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(denied.empty());
  EXPECT_NE(denied.back(), '\n');
  EXPECT_NE(denied.back(), '\r');
  // rfind with position 0 looks only at the start of the text, so this checks that the text does
  // not begin with the fallback's prefix.
  EXPECT_NE(denied.rfind("Error ", 0), 0u) << denied;
  // A code without a system text falls back to its decimal number: 0x2FFFFFFF is 805306367.
  EXPECT_EQ(ErrorText(0x2FFFFFFF), "Error 805306367");
}

}  // namespace
}  // namespace kv::win
