#include "win32/ui/file_dialog.h"

#include <commdlg.h>

#include <vector>

#include "win32/strconv.h"

namespace kv::win::ui {

std::optional<std::string> AskSaveFileName(HWND owner, const SaveDialogSpec& spec) {
  std::vector<wchar_t> name(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = spec.filter;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrTitle = spec.title;
  ofn.lpstrDefExt = spec.defaultExtension;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST;
  if (!GetSaveFileNameW(&ofn)) return std::nullopt;
  return Narrow(name.data());
}

}  // namespace kv::win::ui
