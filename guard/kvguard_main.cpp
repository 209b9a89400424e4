// kvguard.exe: one copy per program file (the same path-derived object name as
// kv6's), then the guard's window until it ends.
#include <windows.h>
#include <commctrl.h>

#include "guard/guard_form.h"
#include "win32/platform.h"
#include "win32/ui/single_instance.h"
#include "win32/ui/window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  kv::win::ui::SingleInstance instance(L"Local\\Kelvane6-");
  if (instance.AnotherIsRunning()) return 0;

  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  kv::win::Win32Platform platform;
  const kv::Platform bundle = platform.Get();
  const std::string programPath = bundle.system.ModuleFileName();
  kv::guard::GuardForm form(bundle, programPath);
  if (!form.Create()) return 0;
  return kv::win::ui::RunMessageLoop(form.Handle());
}
