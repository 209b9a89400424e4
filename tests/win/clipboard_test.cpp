/*
 * Copies two texts in turn to the real Windows clipboard and reads it back, expecting only the
 * second.
 */
#include "win32/ui/clipboard.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::win::ui {
namespace {

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    // The handle stays the clipboard's property, so the text is copied under the lock and the
    // handle is not freed.
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

TEST(ClipboardTest, TextReplacesWhatTheClipboardHeld) {
  ASSERT_TRUE(CopyTextToClipboard(nullptr, "first text that is longer"));
  const std::string hash = "d1abc1e72ae1ecc33a97ffd9f0cd801905110edffa1efe257296531e2812abe2";
  ASSERT_TRUE(CopyTextToClipboard(nullptr, hash));
  EXPECT_EQ(ClipboardText(), std::wstring(hash.begin(), hash.end()));
}

}  // namespace
}  // namespace kv::win::ui
