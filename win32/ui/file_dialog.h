// The system's file dialogs.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace kv::win::ui {

struct SaveDialogOptions {
  const wchar_t* title = L"";
  // Pairs of description and pattern, as the system wants them: "HTML\0*.html\0\0".
  const wchar_t* filter = L"";
  const wchar_t* defaultExtension = L"";
};

// Asks before overwriting, hides the read-only box, resizable, no name preset.
// The chosen full path, or nullopt when the user cancels.
std::optional<std::string> AskSaveFileName(HWND owner, const SaveDialogOptions& dialog);

struct OpenDialogOptions {
  const wchar_t* title = L"";
  const wchar_t* filter = L"";
  const wchar_t* defaultExtension = L"";
};

// Several existing files may be chosen; hides the read-only box, resizable, no
// network button, adds nothing to the recent files. The dialog's answer as it
// gives it: one full path, or the folder followed by each chosen name
// (ui::ChosenPaths makes paths of it); nullopt when the user cancels.
std::optional<std::vector<std::string>> AskOpenFileNames(HWND owner, const OpenDialogOptions& dialog);

}  // namespace kv::win::ui
