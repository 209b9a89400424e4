/*
 * Checks the Windows side of the platform layer against the running system: its folders, the
 * program's own path, the platform object and environment expansion. Expected values are taken
 * from the system at run time where they differ between machines. The expansion test sets
 * variables in its own process and removes them again at the end.
 */
#include "win32/system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "win32/files.h"
#include "win32/platform.h"
#include "win32/services.h"
#include "win32/strconv.h"
#include "win32/task_scheduler.h"

namespace kv::win {
namespace {

TEST(Win32System, FoldersExistAndTheModuleIsThisProgram) {
  Win32System system;
  Win32FileSystem files;
  const std::string windows = system.WindowsFolder();
  const std::string systemFolder = system.SystemFolder();
  EXPECT_TRUE(files.FolderExists(windows)) << windows;
  EXPECT_TRUE(files.FolderExists(systemFolder)) << systemFolder;
  EXPECT_NE(windows.back(), '\\');  // as the system returns it; callers add the backslash
  const std::string module = system.ModuleFileName();
  EXPECT_TRUE(EndsWithNoCaseAscii(module, "\\win_system_test.exe")) << module;
  EXPECT_TRUE(files.FileExists(module));
}

TEST(Win32Platform, HandsOutOneObjectOfEachKindForItsLifetime) {
  Win32Platform machine;
  const Platform first = machine.Get();
  const Platform second = machine.Get();
  // Same addresses mean that both calls refer to the same objects, so whatever state these keep is
  // shared by all holders.
  EXPECT_EQ(&first.registry, &second.registry);
  EXPECT_EQ(&first.files, &second.files);
  EXPECT_EQ(first.system.ModuleFileName(), Win32System().ModuleFileName());
  EXPECT_EQ(&first.tasks, &second.tasks);
  EXPECT_EQ(&first.services, &second.services);
  // The pointer form of the cast gives null on a mismatch, so a substitute behind the interface
  // would fail here.
  EXPECT_NE(dynamic_cast<Win32TaskScheduler*>(&first.tasks), nullptr);
  EXPECT_NE(dynamic_cast<Win32Services*>(&first.services), nullptr);
}

TEST(Win32System, ExpandEnvironmentReplacesKnownNamesAndKeepsTheRest) {
  Win32System system;
  const std::string windows = system.WindowsFolder();
  const std::string longValue(5000, 'v');
  ASSERT_TRUE(SetEnvironmentVariableW(L"KELVANE_TEST_LONG", Widen(longValue).c_str()));
  // The wide letter must come back as the single byte E9, its code in code page 1252.
  ASSERT_TRUE(SetEnvironmentVariableW(L"KELVANE_TEST_CAFE", L"caf\u00e9"));
  struct Case {
    std::string text;
    std::string expanded;
  };
  const Case cases[] = {
      {"%SystemRoot%\\x.exe", windows + "\\x.exe"},
      {"%systemroot%\\x.exe", windows + "\\x.exe"},  // names compare without case
      {"%KELVANE_TEST_UNSET%\\a.exe", "%KELVANE_TEST_UNSET%\\a.exe"},
      {"c:\\plain.exe /a", "c:\\plain.exe /a"},
      {"", ""},
      {"100% sure", "100% sure"},
      {"%KELVANE_TEST_CAFE%", "caf\xe9"},
      {"<%KELVANE_TEST_LONG%>", "<" + longValue + ">"},  // longer than the first buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(system.ExpandEnvironment(c.text), c.expanded);
  }
  // A null value deletes the variable, so later tests in this process do not inherit it.
  SetEnvironmentVariableW(L"KELVANE_TEST_LONG", nullptr);
  SetEnvironmentVariableW(L"KELVANE_TEST_CAFE", nullptr);
}

}  // namespace
}  // namespace kv::win
