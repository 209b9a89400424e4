// Small helpers around the standard controls: creation at 96-DPI positions,
// scaling, fonts, hints and the few calls each form needs. Texts are ANSI
// byte strings from the core, converted here.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <string_view>
#include <vector>

#include "win32/handles.h"

namespace kv::win::ui {

struct GdiObjectTraits {
  using Value = HGDIOBJ;
  static Value None() { return nullptr; }
  static void Close(Value v) { DeleteObject(v); }
};
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;

struct ImageListTraits {
  using Value = HIMAGELIST;
  static Value None() { return nullptr; }
  static void Close(Value v) { ImageList_Destroy(v); }
};
using UniqueImageList = UniqueHandle<ImageListTraits>;

// A rectangle in 96-DPI logical pixels.
struct LogicalRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Scaling from the 96-DPI layout to the window's monitor.
class Dpi {
 public:
  explicit Dpi(int dpi = 96) : dpi_(dpi > 0 ? dpi : 96) {}
  // GetDpiForWindow where the system has it, else the screen's DPI.
  static Dpi ForWindow(HWND hwnd);
  int Scale(int logical) const { return MulDiv(logical, dpi_, 96); }
  int Unscale(int physical) const { return MulDiv(physical, 96, dpi_); }
  int Value() const { return dpi_; }

 private:
  int dpi_;
};

HWND CreateControl(HWND parent, const wchar_t* className, std::string_view text, DWORD style,
                   DWORD exStyle, int id, const LogicalRect& rect, const Dpi& dpi);
void Place(HWND control, const LogicalRect& rect, const Dpi& dpi);
// Client width in logical pixels.
int ClientWidth(HWND control, const Dpi& dpi);

struct FontSpec {
  const wchar_t* face = L"Arial";
  int pixelHeight = 12;  // logical pixels
  bool bold = false;
  bool italic = false;
  bool underline = false;
};
UniqueGdiObject MakeFont(const FontSpec& font, const Dpi& dpi);
void SetFont(HWND control, HGDIOBJ font);

// The answer to WM_CTLCOLORSTATIC and WM_CTLCOLORBTN for a control on a plain
// ground: its text drawn straight on `ground`, the brush that fills the rest.
LRESULT ControlOnGround(HDC dc, HGDIOBJ ground);

void SetText(HWND control, std::string_view text);
std::string GetText(HWND control);
void SetChecked(HWND button, bool checked);
bool IsChecked(HWND button);

// Combo box (drop-down list).
void ComboSetItems(HWND combo, const std::vector<std::string>& items);
void ComboSelect(HWND combo, int index);
int ComboSelected(HWND combo);

// Tab control.
void TabAdd(HWND tab, int index, std::string_view text);
void TabSetText(HWND tab, int index, std::string_view text);

// Popup menu: replaces an item's text only; its state (the default item,
// checked, disabled) stays, which ModifyMenu would drop.
bool MenuSetItemText(HMENU menu, UINT id, std::string_view text);

// Report-style list view.
void ListViewInit(HWND list, int columnCount, DWORD extraStyle);
int ListViewColumnCount(HWND list);
void ListViewSetColumnWidth(HWND list, int column, int width);
// Appends a row; returns its index.
int ListViewAddRow(HWND list, std::string_view caption, int image);
void ListViewSetSubItem(HWND list, int row, int column, std::string_view text);
void ListViewSetChecked(HWND list, int row, bool checked);
// Selects the row and gives it the focus mark (a single-selection list drops the other).
void ListViewSelect(HWND list, int row);

// A row's check box as its state image says: image 0 is no box yet (a row
// being added), 1 unticked, 2 ticked.
enum class CheckBox { None, Unticked, Ticked };
CheckBox CheckBoxOf(UINT itemState);
// Whether the row's box is ticked; a row without a box is not.
bool ListViewIsChecked(HWND list, int row);
// The ticks of every row, in list order.
std::vector<bool> ListViewCheckedRows(HWND list);

// Turns the drawing of `window` off for a batch of changes; at the end of the
// scope it is on again and the window is drawn whole.
class RedrawOff {
 public:
  explicit RedrawOff(HWND window);
  ~RedrawOff();
  RedrawOff(const RedrawOff&) = delete;
  RedrawOff& operator=(const RedrawOff&) = delete;

 private:
  HWND window_;
};

// Refills a report-style list view in one update: emptied at the start, drawn
// again at the end of the scope.
class ListRefill {
 public:
  explicit ListRefill(HWND list);
  // Appends a row: its caption with `image` (-1: none) and, when given, the
  // second column's text. Returns the row's index.
  int Add(std::string_view caption, std::string_view detail = {}, int image = -1);

 private:
  HWND list_;
  RedrawOff redraw_;
};

// A 16x16 image list from bitmap resources (no mask).
UniqueImageList LoadBitmapImageList(const std::vector<int>& bitmapIds);

// Hints: one tooltip control per form.
class Hints {
 public:
  void Create(HWND owner);
  void Set(HWND tool, std::string_view text);
  ~Hints();

 private:
  HWND tip_ = nullptr;
  HWND owner_ = nullptr;
};

}  // namespace kv::win::ui
