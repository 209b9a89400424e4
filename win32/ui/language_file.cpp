#include "win32/ui/language_file.h"

#include "core/platform.h"
#include "win32/ui/message_box.h"

namespace kv::win::ui {

void LoadLanguageFile(IFileSystem& files, const std::string& appPath, const char* fileName,
                      LanguageStrings& language) {
  const std::string path = appPath + fileName;
  std::string bytes;
  if (!files.ReadWhole(path, bytes)) throw LanguageFileError(path);
  language = LanguageStrings::FromText(bytes);
}

void ShowLanguageFileMissing() { ShowErrorBox(nullptr, kLanguageFileMissing); }

}  // namespace kv::win::ui
