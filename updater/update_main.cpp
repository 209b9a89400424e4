// update.exe: installs a signed release named by update.ini beside it and
// starts kv6 again. Without update.ini there is nothing to do.
#include <windows.h>
#include <commctrl.h>

#include <exception>

#include "core/trusted_keys.h"
#include "core/update_check.h"
#include "updater/main_form.h"
#include "win32/file_moves.h"
#include "win32/http.h"
#include "win32/platform.h"
#include "win32/program_watch.h"
#include "win32/ui/message_box.h"

namespace {

// Message boxes owned by the updater's window once it exists.
class UpdaterPrompts final : public kv::ui::IPrompts {
 public:
  HWND owner = nullptr;
  bool Confirm(const std::string& text) override { return kv::win::ui::Confirm(owner, text); }
  bool WarnOkCancel(const std::string& text) override { return kv::win::ui::WarnOkCancel(owner, text); }
  void Inform(const std::string& text) override { kv::win::ui::Inform(owner, text); }
  void Error(const std::string& text) override { kv::win::ui::ShowErrorBox(owner, text); }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    kv::win::Win32Platform platform;
    kv::win::WinHttpClient http;
    kv::win::Win32FileMoves moves;
    kv::win::Win32FileNames names;
    kv::win::Win32ProcessWatch processes;
    UpdaterPrompts prompts;
    kv::ui::UpdaterModel model({platform.Get(), http, moves, names, processes, prompts, kv::BuiltInTrustedKeys(),
                                kv::kInstalledVersion});
    // Before anything else: a swap that a power loss interrupted.
    if (!model.RecoverSwap()) return 1;
    if (!model.HasOrder()) return 0;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    kv::updater::MainForm form(model);
    if (!form.Create()) return 0;
    prompts.owner = form.Handle();
    return form.ShowModal();
  } catch (const std::exception& error) {
    kv::win::ui::ShowErrorBox(nullptr, error.what());
  }
  return 1;
}
