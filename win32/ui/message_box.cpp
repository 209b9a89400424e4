/*
 * Shows the core's byte strings as modal boxes: each public function passes its icon and buttons
 * to Show, which widens the text and adds the shared caption.
 */
#include "win32/ui/message_box.h"

#include <string>

#include "win32/strconv.h"

namespace kv::win::ui {

namespace {
constexpr wchar_t kCaption[] = L"Kelvane 6";

int Show(HWND owner, std::string_view text, UINT flags) {
  const std::wstring wide = Widen(text);
  return MessageBoxW(owner, wide.c_str(), kCaption, flags);
}
}  // namespace

void ShowErrorBox(HWND owner, std::string_view text) { Show(owner, text, MB_ICONERROR | MB_OK); }
bool Confirm(HWND owner, std::string_view text) {
  // Escape and a failed call (0) are not IDOK either, so both count as a refusal.
  return Show(owner, text, MB_ICONQUESTION | MB_OKCANCEL) == IDOK;
}
void Inform(HWND owner, std::string_view text) { Show(owner, text, MB_ICONINFORMATION | MB_OK); }
void Warn(HWND owner, std::string_view text) { Show(owner, text, MB_ICONWARNING | MB_OK); }
bool WarnOkCancel(HWND owner, std::string_view text) {
  return Show(owner, text, MB_ICONWARNING | MB_OKCANCEL) == IDOK;
}

}  // namespace kv::win::ui
