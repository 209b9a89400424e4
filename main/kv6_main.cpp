// kv6.exe: one copy per program folder, then the main window until it closes.
#include <windows.h>
#include <commctrl.h>

#include "core/guard_protocol.h"
#include "core/language.h"
#include "core/paths.h"
#include "core/ui/single_copy_model.h"
#include "main/main_form.h"
#include "win32/platform.h"
#include "win32/strconv.h"
#include "win32/ui/language_file.h"
#include "win32/ui/message_box.h"
#include "win32/ui/picture.h"
#include "win32/ui/single_instance.h"

namespace {

// Line 185 of the program folder's language file; a fixed text when the
// file cannot give it, since this copy must end either way.
void ShowAnotherCopyRuns(const kv::Platform& platform, const std::string& appPath) {
  std::string text = "Another copy of Kelvane 6 is running for this program folder. This copy ends now.";
  kv::LanguageStrings language;
  // The count is checked because a language file may be readable and yet too short to hold this
  // line; the fixed text then stays.
  if (kv::win::ui::ReadLanguageFile(platform.files, appPath, kv::kLanguageFile, language) &&
      language.Count() > kv::ui::single_copy_lines::kAnotherCopyRuns) {
    text = language.At(kv::ui::single_copy_lines::kAnotherCopyRuns);
  }
  // There is no main window yet to own the box.
  kv::win::ui::Inform(nullptr, text);
}

}  // namespace

// Settles first whether this copy may run, before controls or windows are created. The exits
// return 0, also when another copy is running.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  kv::win::Win32Platform platform;
  const std::wstring program = kv::win::ui::RunningProgramPath();
  const std::wstring folder(kv::FolderOf(program));
  // The lock is a local of wWinMain and so lasts until the main window has closed and the message
  // loop has ended.
  kv::win::ui::ProgramFolderLock lock(folder);
  kv::win::ui::ProgramFolderSteps steps(lock, kv::MainForm::kClassName, program);
  switch (kv::ui::DecideSingleCopy(steps)) {
    case kv::ui::StartDecision::Run:
      break;
    case kv::ui::StartDecision::BroughtForward:
      return 0;
    case kv::ui::StartDecision::AnotherCopyRuns:
      ShowAnotherCopyRuns(platform.Get(), kv::win::Narrow(folder));
      return 0;
  }

  // The list view and tab classes must be registered before the form creates controls of them.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  // Declared before the form, so that GDI+ is still running when the form and its pictures are
  // destroyed.
  kv::win::ui::GdiPlusScope gdiPlus;

  kv::MainForm form(platform.Get());
  // Create also fails when the language file is missing; the start steps have reported that by
  // then.
  if (!form.Create()) return 0;
  form.Show(showCommand);
  return kv::win::ui::RunMessageLoop(form.Handle(), [&form] { form.OpenManual(); });
}
