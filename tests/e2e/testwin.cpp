// A small window with the standard controls the harness drives: a combo box,
// a list view with check boxes, a button that opens a message box, a tab
// control and a status line that reports what happened. Proves the harness
// without the real programs, and stands in for another program's window (the
// caption is the command line) that records the messages posted to it.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "tests/e2e/testwin_ids.h"

namespace {

HWND g_status = nullptr;

void Report(const std::wstring& text) { SetWindowTextW(g_status, text.c_str()); }

HWND MakeControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width,
                 int height, int id) {
  return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

void AddRow(HWND list, int row, const wchar_t* caption, const wchar_t* detail, bool checked) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<wchar_t*>(caption);
  ListView_InsertItem(list, &item);
  ListView_SetItemText(list, row, 1, const_cast<wchar_t*>(detail));
  ListView_SetCheckState(list, row, checked);
}

void CreateControls(HWND window) {
  HWND combo = MakeControl(window, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 10, 200, 200,
                           kTestCombo);
  for (const wchar_t* item : {L"Alpha", L"B\u00e4ta", L"Gamma"}) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  SendMessageW(combo, CB_SETCURSEL, 1, 0);

  HWND list = MakeControl(window, WC_LISTVIEWW, L"", LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | WS_BORDER,
                          10, 40, 300, 120, kTestList);
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = 140;
  ListView_InsertColumn(list, 0, &column);
  ListView_InsertColumn(list, 1, &column);
  AddRow(list, 0, L"One", L"C:\\first.exe", true);
  AddRow(list, 1, L"\u00dcberwachung", L"", false);

  MakeControl(window, WC_BUTTONW, L"Press", BS_PUSHBUTTON | WS_TABSTOP, 320, 10, 80, 25, kTestButton);
  g_status = MakeControl(window, WC_STATICW, L"ready", SS_LEFT, 10, 300, 380, 20, kTestStatus);

  HWND tab = MakeControl(window, WC_TABCONTROLW, L"", TCS_BUTTONS, 10, 170, 380, 120, kTestTab);
  const wchar_t* names[] = {L"Eins", L"Zwei", L"Drei"};
  for (int i = 0; i < 3; ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(names[i]);
    TabCtrl_InsertItem(tab, i, &item);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls(window);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kTestCombo && HIWORD(wParam) == CBN_SELCHANGE) {
        Report(L"combo " + std::to_wstring(SendMessageW(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0)));
      } else if (LOWORD(wParam) == kTestButton && HIWORD(wParam) == BN_CLICKED) {
        const int answer = MessageBoxW(window, L"Really?", L"Test box", MB_OKCANCEL | MB_ICONERROR);
        Report(answer == IDOK ? L"ok" : L"cancel");
      } else if (LOWORD(wParam) == kTestMenuCommand) {
        Report(L"menu");
      }
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kTestTab && header->code == TCN_SELCHANGE) {
        Report(L"tab " + std::to_wstring(TabCtrl_GetCurSel(header->hwndFrom)));
      }
      return 0;
    }
    case kTestSlowMessage:
      Sleep(1500);
      Report(L"slow done");
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      // Stands in for another program's window (the guard's): messages of the
      // application range are reported with their parameters.
      if (message >= WM_USER && message < WM_APP) {
        Report(L"message " + std::to_wstring(message) + L" " + std::to_wstring(wParam) + L" " +
               std::to_wstring(lParam));
        return 0;
      }
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"KvE2ETestWindow";
  RegisterClassW(&windowClass);
  // The caption can be chosen so that two copies are told apart.
  const wchar_t* caption = (commandLine && *commandLine) ? commandLine : kTestCaption;
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, caption, WS_OVERLAPPEDWINDOW, 50, 50, 420, 370,
                                nullptr, nullptr, instance, nullptr);
  ShowWindow(window, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // F1 anywhere in the window, whichever control has the focus.
    if (message.message == WM_KEYDOWN && message.wParam == VK_F1) {
      wchar_t focusClass[64] = {};
      GetClassNameW(message.hwnd, focusClass, 64);
      Report(std::wstring(L"F1 in ") + focusClass);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
