/*
 * Reads a language file into LanguageStrings, reporting failure either as false or as an
 * exception, and shows the fixed message for a missing file.
 */
#include "win32/ui/language_file.h"

#include "core/platform.h"
#include "win32/ui/message_box.h"

namespace kv::win::ui {

bool ReadLanguageFile(IFileSystem& files, const std::string& appPath, const char* fileName,
                      LanguageStrings& language) {
  std::string bytes;
  // The two parts are joined as they stand, so appPath must end with its separator.
  if (!files.ReadWhole(appPath + fileName, bytes)) return false;
  language = LanguageStrings::FromText(bytes);
  return true;
}

void LoadLanguageFile(IFileSystem& files, const std::string& appPath, const char* fileName,
                      LanguageStrings& language) {
  if (!ReadLanguageFile(files, appPath, fileName, language)) throw LanguageFileError(appPath + fileName);
}

void ShowLanguageFileMissing() { ShowErrorBox(nullptr, kLanguageFileMissing); }

}  // namespace kv::win::ui
