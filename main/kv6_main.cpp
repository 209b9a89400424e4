// kv6.exe: one copy per program file, then the main window until it closes.
#include <windows.h>
#include <commctrl.h>

#include "main/main_form.h"
#include "win32/platform.h"
#include "win32/ui/picture.h"
#include "win32/ui/single_instance.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  kv::win::ui::SingleInstance instance(L"Local\\Kelvane6-");
  if (instance.AnotherIsRunning()) return 0;

  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  kv::win::ui::GdiPlusScope gdiPlus;
  kv::win::Win32Platform platform;

  kv::MainForm form(platform.Get());
  if (!form.Create()) return 0;
  form.Show(showCommand);
  return kv::win::ui::RunMessageLoop(form.Handle(), [&form] { form.OpenManual(); });
}
