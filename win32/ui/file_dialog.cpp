#include "win32/ui/file_dialog.h"

#include <commdlg.h>

#include <vector>

#include "win32/strconv.h"

namespace kv::win::ui {

std::optional<std::string> AskSaveFileName(HWND owner, const SaveDialogOptions& dialog) {
  std::vector<wchar_t> name(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = dialog.filter;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrTitle = dialog.title;
  ofn.lpstrDefExt = dialog.defaultExtension;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST;
  if (!GetSaveFileNameW(&ofn)) return std::nullopt;
  return Narrow(name.data());
}

}  // namespace kv::win::ui
