/*
 * Shows the system's save and open dialogs and turns their wide answers into narrow strings. Each
 * function gives the dialog a zeroed buffer of its own: the zero at its start means no name is
 * preset, and the buffer is read only after the call reports success.
 */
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

std::optional<std::vector<std::string>> AskOpenFileNames(HWND owner, const OpenDialogOptions& dialog) {
  std::vector<wchar_t> buffer(65536, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = dialog.filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  // One character stays free, so the list always ends with two zeros.
  ofn.nMaxFile = static_cast<DWORD>(buffer.size() - 1);
  ofn.lpstrTitle = dialog.title;
  ofn.lpstrDefExt = dialog.defaultExtension;
  // With multiple selection, OFN_EXPLORER is what makes the dialog separate the names by zeros,
  // which the loop below relies on.
  ofn.Flags = OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NONETWORKBUTTON |
              OFN_ENABLESIZING | OFN_DONTADDTORECENT | OFN_EXPLORER;
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  // The parts follow each other, each ended by a zero; an empty one ends the list.
  std::vector<std::string> parts;
  // Two files chosen in one folder give three parts: the folder, then each name. The + 1 steps
  // over the zero that ends a part.
  for (const wchar_t* part = buffer.data(); *part; part += wcslen(part) + 1) parts.push_back(Narrow(part));
  return parts;
}

}  // namespace kv::win::ui
