// The control and loop helpers of win32/ui against the real API.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/win/win_test_support.h"
#include "win32/files.h"
#include "win32/strconv.h"
#include "win32/ui/controls.h"
#include "win32/ui/language_file.h"
#include "win32/ui/window.h"

namespace kv::win {
namespace {

std::wstring MenuText(HMENU menu, UINT id) {
  wchar_t text[64] = {};
  GetMenuStringW(menu, id, text, 64, MF_BYCOMMAND);
  return text;
}

TEST(MenuSetItemText, ChangesTheTextAndKeepsTheDefaultItemAndTheStates) {
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(menu);
  AppendMenuW(menu, MF_STRING, 11, L"&Alle");
  AppendMenuW(menu, MF_STRING | MF_CHECKED | MF_GRAYED, 12, L"Ausge&w\u00E4hlt");
  ASSERT_TRUE(SetMenuDefaultItem(menu, 0, TRUE));

  EXPECT_TRUE(ui::MenuSetItemText(menu, 11, "&All"));
  EXPECT_TRUE(ui::MenuSetItemText(menu, 12, "&Selected \xE4"));
  EXPECT_FALSE(ui::MenuSetItemText(menu, 99, "none"));

  EXPECT_EQ(MenuText(menu, 11), L"&All");
  EXPECT_EQ(MenuText(menu, 12), L"&Selected \u00E4");
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 11u);
  const UINT state = GetMenuState(menu, 12, MF_BYCOMMAND);
  EXPECT_TRUE(state & MF_CHECKED);
  EXPECT_TRUE(state & MF_GRAYED);
  DestroyMenu(menu);
}

TEST(IsHelpKey, F1AloneOrWithAltButNoOtherKeyOrRelease) {
  struct Row {
    UINT message;
    WPARAM key;
    bool help;
  };
  const Row rows[] = {
      {WM_KEYDOWN, VK_F1, true},    {WM_SYSKEYDOWN, VK_F1, true}, {WM_KEYUP, VK_F1, false},
      {WM_SYSKEYUP, VK_F1, false},  {WM_KEYDOWN, VK_F2, false},   {WM_SYSKEYDOWN, VK_F10, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    MSG msg{};
    msg.message = row.message;
    msg.wParam = row.key;
    EXPECT_EQ(ui::IsHelpKey(msg), row.help) << row.key;
  }
}

TEST(LoadLanguageFile, AFileThatCannotBeReadRaisesAnErrorNamingIt) {
  wintest::TempFolder folder;
  const std::string path = folder / "kv6.lng";
  ASSERT_TRUE(wintest::WriteBytes(path, "Gruppe 0\r\nGruppe 1\r\n"));
  Win32FileSystem files;
  LanguageStrings language;
  ui::LoadLanguageFile(files, folder.Path() + "\\", "kv6.lng", language);
  EXPECT_EQ(language.Count(), 2u);

  // Held without sharing, as another program may hold it.
  HANDLE held = CreateFileW(Widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  LanguageStrings untouched = LanguageStrings::FromText("keep\r\n");
  try {
    ui::LoadLanguageFile(files, folder.Path() + "\\", "kv6.lng", untouched);
    ADD_FAILURE() << "no error for a file that cannot be read";
  } catch (const LanguageFileError& error) {
    EXPECT_EQ(std::string(error.what()), "The language file " + path + " cannot be read.");
  }
  CloseHandle(held);
  EXPECT_EQ(untouched.Lines(), std::vector<std::string>{"keep"});
}

}  // namespace
}  // namespace kv::win
