/*
 * Puts one text on the clipboard: the text is widened and copied into a movable global block
 * first, and the clipboard is opened only once that block is filled, so it is held open briefly.
 */
#include "win32/ui/clipboard.h"

#include <cstring>
#include <string>

#include "win32/strconv.h"

namespace kv::win::ui {

namespace {

// Closes the clipboard it opened.
class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  ~OpenClipboardScope() {
    if (open_) CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  bool Open() const { return open_; }

 private:
  bool open_;
};

}  // namespace

bool CopyTextToClipboard(HWND owner, std::string_view text) {
  const std::wstring wide = Widen(text);
  // The size counts the closing zero that CF_UNICODETEXT needs: "abc" gives (3 + 1) * 2 = 8 bytes.
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return false;
  void* target = GlobalLock(memory);
  if (!target) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(target, wide.c_str(), bytes);
  // The block must be unlocked before SetClipboardData takes it over.
  GlobalUnlock(memory);
  OpenClipboardScope clipboard(owner);
  // The clipboard owns the memory once it is set; until then it is ours.
  if (!clipboard.Open() || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory)) {
    GlobalFree(memory);
    return false;
  }
  return true;
}

}  // namespace kv::win::ui
