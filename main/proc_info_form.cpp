/*
 * Builds the modal window with three two-column lists: file facts, process facts and signature.
 * ShowModal runs the steps in a fixed order: Create makes the window and controls, its last step
 * FormCreate sets the texts, FormShow fills the lists, and RunModal then waits. Closing only sets
 * closed_, which RunModal was given. FormShow also leaves signatureStandsOut_ behind for OnNotify,
 * which reads it whenever the signature list paints.
 */
#include "main/proc_info_form.h"

#include <commctrl.h>

#include "core/language.h"
#include "core/platform.h"
#include "core/ui/proc_info_model.h"
#include "core/ui/signature_view.h"
#include "main/control_ids.h"
#include "win32/version_info.h"

namespace kv {

namespace {

constexpr wchar_t kClassName[] = L"TProcInfoForm";
constexpr int kClientWidth = 609;
constexpr int kBoxWidth = 301;
constexpr int kBoxHeight = 321;
// The vertical positions build on each other in 96-DPI pixels: the signature box starts at 321 + 8
// = 329, the close button at 329 + 170 + 6 = 505, and the client area ends at 505 + 38 = 543. The
// button is 29 high, so 9 pixels stay free below it.
constexpr int kSignatureTop = kBoxHeight + 8;
constexpr int kSignatureHeight = 170;
constexpr int kCloseTop = kSignatureTop + kSignatureHeight + 6;
constexpr int kClientHeight = kCloseTop + 38;
constexpr COLORREF kStandsOutColor = RGB(192, 0, 0);

void FillList(HWND list, const std::vector<ui::InfoRow>& rows) {
  win::ui::ListRefill refill(list);
  for (const ui::InfoRow& row : rows) refill.Add(row.caption, row.value);
}

}  // namespace

bool ProcInfoForm::Create(HWND owner) {
  if (!RegisterClassOnce(kClassName, nullptr, RGB(255, 255, 255))) return false;
  // The scale comes from the owner because the size is needed before this window exists.
  dpi_ = win::ui::Dpi::ForWindow(owner);
  RECT frame{0, 0, dpi_.Scale(kClientWidth), dpi_.Scale(kClientHeight)};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;
  // Grows the client size by the frame. The rectangle's left and top may turn negative, so the
  // window size is taken as a difference of edges.
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  if (!CreateTopLevel(kClassName, L"", style, frame.right - frame.left, frame.bottom - frame.top)) return false;
  // The base creates an unowned window: own it and make it a tool window here.
  SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  SetWindowLongPtrW(Handle(), GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
  // Windows caches frame data, so the new extended style takes effect on the frame only with
  // SWP_FRAMECHANGED; position, size and z-order stay as they are.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);

  boldFont_ = win::ui::MakeFont(win::ui::FontSpec{L"Arial", 12, true, false, false}, dpi_);
  listFont_ = win::ui::MakeFont(win::ui::FontSpec{L"Arial", 11, false, false, false}, dpi_);
  white_.Reset(CreateSolidBrush(RGB(255, 255, 255)));

  HWND self = Handle();
  const DWORD listStyle = LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | WS_TABSTOP | WS_VISIBLE;
  struct Box {
    int boxId, listId, left, top, width, height, firstColumn;
  };
  for (const Box& box : {Box{kIdPropFileBox, kIdInfoFileList, 2, 4, kBoxWidth, kBoxHeight, 140},
                         Box{kIdPropProcBox, kIdInfoProcList, 306, 4, kBoxWidth, kBoxHeight, 145},
                         Box{kIdSignatureBox, kIdInfoSignatureList, 2, kSignatureTop, 2 * kBoxWidth + 3,
                             kSignatureHeight, 140}}) {
    HWND list = win::ui::CreateControl(self, WC_LISTVIEWW, "", listStyle, WS_EX_CLIENTEDGE, box.listId,
                                       {box.left + 8, box.top + 16, box.width - 16, box.height - 28}, dpi_);
    win::ui::ListViewInit(list, 2, LVS_EX_FULLROWSELECT);
    win::ui::ListViewSetColumnWidth(list, 0, dpi_.Scale(box.firstColumn));
    RECT client{};
    GetClientRect(list, &client);
    // The second column takes what the first leaves. The client width is already in device pixels,
    // so only the first column's width is scaled before subtracting.
    win::ui::ListViewSetColumnWidth(list, 1, client.right - dpi_.Scale(box.firstColumn));
    win::ui::SetFont(list, listFont_.Get());
    HWND group = win::ui::CreateControl(self, L"Button", "", BS_GROUPBOX | WS_VISIBLE, 0, box.boxId,
                                        {box.left, box.top, box.width, box.height}, dpi_);
    win::ui::SetFont(group, boldFont_.Get());
    // The group box goes to the bottom of the z-order, so that it lies behind the list it
    // surrounds.
    SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  HWND close = win::ui::CreateControl(self, L"Button", "", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0,
                                      kIdInfoCloseBtn, {264, kCloseTop, 81, 29}, dpi_);
  win::ui::SetFont(close, boldFont_.Get());
  hints_.Create(self);
  // Needs the controls and hints_ to exist, since it looks the controls up by ID and attaches the
  // close button's hint.
  FormCreate();
  return true;
}

void ProcInfoForm::FormCreate() {
  win::ui::SetText(Handle(), language_.At(ui::kLineProcInfoCaption));
  win::ui::SetText(GetDlgItem(Handle(), kIdPropFileBox), language_.At(ui::kLinePropFileBox));
  win::ui::SetText(GetDlgItem(Handle(), kIdPropProcBox), language_.At(ui::kLinePropProcBox));
  win::ui::SetText(GetDlgItem(Handle(), kIdSignatureBox), language_.At(ui::signature_lines::kSignatureHeading));
  win::ui::SetText(GetDlgItem(Handle(), kIdInfoCloseBtn), language_.At(ui::kLineProcInfoClose));
  hints_.Set(GetDlgItem(Handle(), kIdInfoCloseBtn), language_.At(ui::kLineProcInfoClose));
}

void ProcInfoForm::FormShow() {
  ui::ProgramFileFacts facts;
  std::unique_ptr<win::Win32VersionBlock> version;
  // A name that is no file (a bare name not in the current folder) leaves both lists empty.
  if (!win::ReadProgramFileFacts(row_.szExeFile, facts, version)) return;
  FillList(GetDlgItem(Handle(), kIdInfoFileList), ui::FileInfoRows(language_, facts));
  FillList(GetDlgItem(Handle(), kIdInfoProcList), ui::ProcessInfoRows(language_, row_));
  // One file through the cache; the verifier never waits for a locked file.
  const SignatureInfo signature = signatures_.Check(platform_.signatures, platform_.files, row_.szExeFile);
  // Set before the rows are added, so that a paint of the new rows already finds the right answer.
  signatureStandsOut_ = ui::StandsOut(signature);
  FillList(GetDlgItem(Handle(), kIdInfoSignatureList), ui::SignatureInfoRows(language_, signature));
}

LRESULT ProcInfoForm::OnNotify(NMHDR& header) {
  if (header.idFrom != static_cast<UINT_PTR>(kIdInfoSignatureList) || header.code != NM_CUSTOMDRAW) return 0;
  // The state row of a file changed after signing stands out.
  auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
  // Custom draw starts with one call for the whole list; only this answer makes the list ask again
  // for each row. Row 0 is then the only one that can be coloured.
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw.nmcd.dwItemSpec == 0 && signatureStandsOut_) {
    draw.clrText = kStandsOutColor;
    return CDRF_NEWFONT;
  }
  return CDRF_DODEFAULT;
}

// If Create fails, nothing is shown. No method of this class sets closed_ back to false, so each
// showing takes a new object.
void ProcInfoForm::ShowModal(HWND owner) {
  if (!Create(owner)) return;
  FormShow();
  win::ui::RunModal(owner, Handle(), closed_);
}

LRESULT ProcInfoForm::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      // Returning 0 keeps the message from the default handling, which would destroy the window
      // while RunModal still uses it.
      closed_ = true;
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kIdInfoCloseBtn && HIWORD(wParam) == BN_CLICKED) CloseBtnClick();
      // IDCANCEL is the command that Windows dialog keyboard handling makes from Esc; it closes
      // whatever its notification code is.
      if (LOWORD(wParam) == IDCANCEL) CloseBtnClick();
      return 0;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<NMHDR*>(lParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // Gives the group boxes and the button the window's white ground. The brush is a member
      // because it must last as long as the controls paint.
      return win::ui::ControlOnGround(reinterpret_cast<HDC>(wParam), white_.Get());
    default:
      return Window::OnMessage(msg, wParam, lParam);
  }
}

}  // namespace kv
