// Loading kv6.lng from the program folder.
#pragma once

#include <string>

#include "core/language.h"

namespace kv {
class IFileSystem;
}

namespace kv::win::ui {

inline constexpr char kLanguageFileMissing[] = "Language file not found. Please reinstall Kelvane 6!";

// Reads appPath + fileName; false when it cannot be read (language untouched).
bool ReadLanguageFile(IFileSystem& files, const std::string& appPath, const char* fileName,
                      LanguageStrings& language);

// As ReadLanguageFile, for a start that cannot go on without the file: throws
// LanguageFileError, naming the file, when it cannot be read, so the start step
// that loads it ends there with that message instead of an index error at the
// first text.
void LoadLanguageFile(IFileSystem& files, const std::string& appPath, const char* fileName,
                      LanguageStrings& language);

// The message box for a missing language file (error icon, OK).
void ShowLanguageFileMissing();

}  // namespace kv::win::ui
