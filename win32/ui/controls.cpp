/*
 * Wraps the Win32 calls and messages that forms use to build and drive standard controls. Text
 * goes in through Widen and comes back through Narrow, while control rectangles and font heights
 * pass through Dpi, so callers give those in 96-DPI units. The list view helpers build on each
 * other: ListRefill empties the list under a RedrawOff, adds rows through ListViewAddRow and lets
 * drawing resume when it goes out of scope. Hints keeps one tooltip window, which Create has to
 * make before Set has an effect.
 */
#include "win32/ui/controls.h"

#include "win32/strconv.h"

namespace kv::win::ui {

// Falls back to the screen's vertical DPI when the function is absent, hwnd is null or the answer
// is 0, as for an invalid window. Without a screen DC, 96 leaves the layout unscaled. At 144 DPI,
// Scale(100) gives 150 and Unscale(150) gives 100 again.
Dpi Dpi::ForWindow(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Windows 10 1607 and later only; looked up so the program still starts elsewhere.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow && hwnd) {
    const UINT dpi = getDpiForWindow(hwnd);
    if (dpi > 0) return Dpi(static_cast<int>(dpi));
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return Dpi(dpi);
}

HWND CreateControl(HWND parent, const wchar_t* className, std::string_view text, DWORD style,
                   DWORD exStyle, int id, const LogicalRect& rect, const Dpi& dpi) {
  const std::wstring wide = Widen(text);
  // For a child window the menu parameter carries the control's id.
  return CreateWindowExW(exStyle, className, wide.c_str(), style | WS_CHILD, dpi.Scale(rect.left),
                         dpi.Scale(rect.top), dpi.Scale(rect.width), dpi.Scale(rect.height), parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                         nullptr);
}

void Place(HWND control, const LogicalRect& rect, const Dpi& dpi) {
  // SWP_NOZORDER makes the null second argument ignored, so the control keeps its place in the
  // z-order and with it in the tab order.
  SetWindowPos(control, nullptr, dpi.Scale(rect.left), dpi.Scale(rect.top), dpi.Scale(rect.width),
               dpi.Scale(rect.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

int ClientWidth(HWND control, const Dpi& dpi) {
  RECT rc{};
  GetClientRect(control, &rc);
  return dpi.Unscale(rc.right - rc.left);
}

UniqueGdiObject MakeFont(const FontSpec& font, const Dpi& dpi) {
  LOGFONTW lf{};
  // A negative height asks for the height of the characters rather than of the whole cell: 12
  // logical pixels at 120 DPI give -15.
  lf.lfHeight = -dpi.Scale(font.pixelHeight);
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.italic;
  lf.lfUnderline = font.underline;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(lf.lfFaceName, font.face, LF_FACESIZE);
  return UniqueGdiObject(CreateFontIndirectW(&lf));
}

void SetFont(HWND control, HGDIOBJ font) { SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

LRESULT ControlOnGround(HDC dc, HGDIOBJ ground) {
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(ground);
}

void SetText(HWND control, std::string_view text) {
  const std::wstring wide = Widen(text);
  SetWindowTextW(control, wide.c_str());
}

std::string GetText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(control, wide.data(), length + 1);
  // The length asked for beforehand can exceed the real one, so the string is cut to what was
  // copied, which also drops the room for the closing zero.
  wide.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return Narrow(wide);
}

void SetChecked(HWND button, bool checked) {
  SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
bool IsChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void ComboSetItems(HWND combo, const std::vector<std::string>& items) {
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) {
    const std::wstring wide = Widen(item);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
}
void ComboSelect(HWND combo, int index) { SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
int ComboSelected(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

namespace {
// TCM_INSERTITEMW or TCM_SETITEMW with a text-only item.
void SendTabText(HWND tab, UINT message, int index, std::string_view text) {
  // The item wants a non-const pointer, hence the mutable string; it need only live until the
  // message returns, as the control keeps its own copy.
  std::wstring wide = Widen(text);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = wide.data();
  SendMessageW(tab, message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}
}  // namespace

void TabAdd(HWND tab, int index, std::string_view text) { SendTabText(tab, TCM_INSERTITEMW, index, text); }
void TabSetText(HWND tab, int index, std::string_view text) { SendTabText(tab, TCM_SETITEMW, index, text); }

bool MenuSetItemText(HMENU menu, UINT id, std::string_view text) {
  std::wstring wide = Widen(text);
  MENUITEMINFOW item{};
  item.cbSize = sizeof(item);
  item.fMask = MIIM_STRING;
  item.dwTypeData = wide.data();
  return SetMenuItemInfoW(menu, id, FALSE, &item) != FALSE;
}

void ListViewInit(HWND list, int columnCount, DWORD extraStyle) {
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extraStyle, extraStyle);
  for (int column = 0; column < columnCount; ++column) {
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH;
    col.cx = 100;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col));
  }
}

int ListViewColumnCount(HWND list) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

void ListViewSetColumnWidth(HWND list, int column, int width) {
  SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0));
}

int ListViewAddRow(HWND list, std::string_view caption, int image) {
  std::wstring wide = Widen(caption);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  // The current count is the index just past the last row, so the row is appended. A list with a
  // sorting style may place it elsewhere, so use the returned index; it is -1 on failure.
  item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = wide.data();
  item.iImage = image;
  return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListViewSetSubItem(HWND list, int row, int column, std::string_view text) {
  std::wstring wide = Widen(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = wide.data();
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void ListViewSetChecked(HWND list, int row, bool checked) {
  LVITEMW item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  // State image indexes sit in bits 12 to 15: ticked gives 2 << 12 = 0x2000, unticked 0x1000.
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void ListViewSelect(HWND list, int row) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Masks out the state image bits and shifts them down to the index: 0x2003 becomes 0x2000, then 2,
// which is ticked. An index other than 0 and 2 counts as unticked.
CheckBox CheckBoxOf(UINT itemState) {
  switch ((itemState & LVIS_STATEIMAGEMASK) >> 12) {
    case 0:
      return CheckBox::None;
    case 2:
      return CheckBox::Ticked;
    default:
      return CheckBox::Unticked;
  }
}

bool ListViewIsChecked(HWND list, int row) {
  const LRESULT state = SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK);
  return CheckBoxOf(static_cast<UINT>(state)) == CheckBox::Ticked;
}

std::vector<bool> ListViewCheckedRows(HWND list) {
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  std::vector<bool> ticks(static_cast<size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) ticks[static_cast<size_t>(i)] = ListViewIsChecked(list, i);
  return ticks;
}

RedrawOff::RedrawOff(HWND window) : window_(window) { SendMessageW(window_, WM_SETREDRAW, FALSE, 0); }

// Changes made while drawing was off never reached the screen, so switching it on is not enough:
// the invalidation asks for a full repaint, background included.
RedrawOff::~RedrawOff() {
  SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(window_, nullptr, TRUE);
}

// The redraw_ member is built before this body runs, so even the emptying goes undrawn.
ListRefill::ListRefill(HWND list) : list_(list), redraw_(list) { SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0); }

int ListRefill::Add(std::string_view caption, std::string_view detail, int image) {
  const int row = ListViewAddRow(list_, caption, image);
  if (!detail.empty()) ListViewSetSubItem(list_, row, 1, detail);
  return row;
}

UniqueImageList LoadBitmapImageList(const std::vector<int>& bitmapIds) {
  UniqueImageList images(ImageList_Create(16, 16, ILC_COLOR24, static_cast<int>(bitmapIds.size()), 1));
  if (!images) return images;
  for (int id : bitmapIds) {
    UniqueGdiObject bitmap(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 16, 16, 0));
    // The image list copies the bitmap, so each handle can close at the end of its pass. A bitmap
    // that cannot be loaded gets no slot, and the images after it have lower indexes.
    if (bitmap) ImageList_Add(images.Get(), static_cast<HBITMAP>(bitmap.Get()), nullptr);
  }
  return images;
}

void Hints::Create(HWND owner) {
  owner_ = owner;
  tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// The parent and the tool's own handle together identify the hint, so the same structure first
// removes the old text and then adds the new one. TTF_SUBCLASS lets the tooltip watch the
// control's mouse messages itself, without the form relaying them.
void Hints::Set(HWND tool, std::string_view text) {
  if (!tip_ || !tool) return;
  std::wstring wide = Widen(text);
  TOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = GetParent(tool);
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  if (wide.empty()) return;  // an empty hint shows nothing
  info.lpszText = wide.data();
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

Hints::~Hints() {
  // Destroying the owner also destroys the tooltip it owns, so the handle may already be dead
  // here.
  if (tip_ && IsWindow(tip_)) DestroyWindow(tip_);
}

}  // namespace kv::win::ui
