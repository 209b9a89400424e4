/*
 * Starts GDI+ for a scope and decodes picture resources through an in-memory stream into plain GDI
 * bitmaps, which needs a live GdiPlusScope around each call.
 */
#include "win32/ui/picture.h"

#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "win32/handles.h"

namespace kv::win::ui {

GdiPlusScope::GdiPlusScope() {
  Gdiplus::GdiplusStartupInput input;
  // Zero marks GDI+ as not started, so the destructor skips the shutdown.
  if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiPlusScope::~GdiPlusScope() {
  if (token_) Gdiplus::GdiplusShutdown(token_);
}

HBITMAP LoadResourcePicture(int resourceId, COLORREF background) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(module, found);
  if (!bytes || size == 0) return nullptr;
  // Declared before the picture and so destroyed after it: GDI+ may read from the stream as long
  // as the Bitmap lives.
  ComPtr<IStream> stream;
  *reinterpret_cast<IStream**>(stream.PutVoid()) =
      SHCreateMemStream(static_cast<const BYTE*>(bytes), static_cast<UINT>(size));
  if (!stream) return nullptr;
  Gdiplus::Bitmap picture(stream.Get());
  if (picture.GetLastStatus() != Gdiplus::Ok) return nullptr;
  HBITMAP bitmap = nullptr;
  // GDI+ takes red, green, blue separately; transparent pixels are blended onto this colour.
  const Gdiplus::Color fill(GetRValue(background), GetGValue(background), GetBValue(background));
  if (picture.GetHBITMAP(fill, &bitmap) != Gdiplus::Ok) return nullptr;
  return bitmap;
}

}  // namespace kv::win::ui
