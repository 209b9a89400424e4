// kvguard.exe: one copy per program file; a hidden window captioned
// "Kelvane 6 Guard" that kv6 finds by its caption and stops with message 3024.
#include <windows.h>

#include "win32/ui/single_instance.h"
#include "win32/ui/window.h"

namespace {

constexpr UINT kStopGuard = 3024;

class GuardWindow final : public kv::win::ui::Window {
 public:
  bool Create() {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    return RegisterClassOnce(L"TKVGuardForm", icon, GetSysColor(COLOR_BTNFACE)) &&
           CreateTopLevel(L"TKVGuardForm", L"Kelvane 6 Guard", WS_OVERLAPPEDWINDOW, 300, 200);
  }

 private:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case kStopGuard:
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        return Window::OnMessage(msg, wParam, lParam);
    }
  }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  kv::win::ui::SingleInstance instance(L"Local\\Kelvane6-");
  if (instance.AnotherIsRunning()) return 0;
  GuardWindow window;
  if (!window.Create()) return 0;
  // Never shown: the guard lives in the notification area.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
