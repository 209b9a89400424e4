// Pictures from resources that GDI cannot read itself (the sponsor GIF).
#pragma once

#include <windows.h>

namespace kv::win::ui {

// GDI+ for the scope's lifetime; without it LoadResourcePicture returns nullptr.
class GdiPlusScope {
 public:
  GdiPlusScope();
  ~GdiPlusScope();
  GdiPlusScope(const GdiPlusScope&) = delete;
  GdiPlusScope& operator=(const GdiPlusScope&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

// Decodes an RCDATA resource (GIF, PNG, JPEG) into a bitmap drawn on
// `background`; the caller owns it. nullptr when it cannot be read.
HBITMAP LoadResourcePicture(int resourceId, COLORREF background);

}  // namespace kv::win::ui
