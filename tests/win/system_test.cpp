#include "win32/system.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "win32/files.h"
#include "win32/platform.h"

namespace kv::win {
namespace {

bool EndsWithNoCase(const std::string& text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) !=
        std::tolower(static_cast<unsigned char>(tail[i])))
      return false;
  }
  return true;
}

TEST(Win32System, FoldersExistAndTheModuleIsThisProgram) {
  Win32System system;
  Win32FileSystem files;
  const std::string windows = system.WindowsFolder();
  const std::string systemFolder = system.SystemFolder();
  EXPECT_TRUE(files.FolderExists(windows)) << windows;
  EXPECT_TRUE(files.FolderExists(systemFolder)) << systemFolder;
  EXPECT_NE(windows.back(), '\\');  // as the system returns it; callers add the backslash
  const std::string module = system.ModuleFileName();
  EXPECT_TRUE(EndsWithNoCase(module, "\\win_system_test.exe")) << module;
  EXPECT_TRUE(files.FileExists(module));
}

TEST(Win32Platform, HandsOutOneObjectOfEachKindForItsLifetime) {
  Win32Platform machine;
  const Platform first = machine.Get();
  const Platform second = machine.Get();
  EXPECT_EQ(&first.registry, &second.registry);
  EXPECT_EQ(&first.files, &second.files);
  EXPECT_EQ(first.system.ModuleFileName(), Win32System().ModuleFileName());
}

}  // namespace
}  // namespace kv::win
