// Loading kv6.lng from the program folder.
#pragma once

#include <string>

#include "core/language.h"

namespace kv {
class IFileSystem;
}

namespace kv::win::ui {

inline constexpr char kLanguageFileMissing[] = "Language file not found. Please reinstall Kelvane 6!";

// Loads appPath + fileName. Throws LanguageFileError, naming the file, when it
// cannot be read (language untouched): the start step that loads it ends there
// with that message instead of an index error at the first text.
void LoadLanguageFile(IFileSystem& files, const std::string& appPath, const char* fileName,
                      LanguageStrings& language);

// The message box for a missing language file (error icon, OK).
void ShowLanguageFileMissing();

}  // namespace kv::win::ui
