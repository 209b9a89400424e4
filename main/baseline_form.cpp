/*
 * Shows a resizable modal window that saves the current autostart entries to a baseline file and
 * lists the result of comparing them with a saved one. Create builds the list and the button
 * panel; Run shows the window, lays it out and waits for done_. Both commands go through
 * ui::BaselineModel, and a successful comparison has its rows copied into the list. The entries
 * are held by reference and have to outlive the form.
 */
#include "main/baseline_form.h"

#include <commctrl.h>

#include "core/language.h"
#include "core/platform.h"
#include "core/ui/baseline_model.h"
#include "main/dialog_ids.h"
#include "main/dialog_support.h"
#include "win32/strconv.h"
#include "win32/ui/controls.h"
#include "win32/ui/file_dialog.h"
#include "win32/ui/message_box.h"
#include "win32/ui/window.h"

namespace kv {
namespace {

constexpr wchar_t kClassName[] = L"TBaselineForm";
constexpr int kRightPnlWidth = 190;
// Pairs of shown text and pattern, each ended by a NUL; the literal's own terminator adds the
// second NUL that closes the list.
constexpr wchar_t kFilter[] = L"kvscan (*.kvb)\0*.kvb\0*.*\0*.*\0";

class TBaselineForm final : public OwnedDialog {
 public:
  TBaselineForm(HWND owner, const Platform& platform, const LanguageStrings& language, const AutostartTable& entries)
      : OwnedDialog(owner), language_(language), entries_(entries), model_(platform, language) {}

  bool Create() {
    if (!win::ui::RegisterPanelClass() || !RegisterClassOnce(kClassName, nullptr, GetSysColor(COLOR_BTNFACE)))
      return false;
    if (!CreateOwned(owner_, kClassName, win::Widen(language_.At(ui::kBaselineCaptionLine)).c_str(),
                     WS_OVERLAPPEDWINDOW, 0, controls_.Scaling().Scale(760), controls_.Scaling().Scale(420)))
      return false;
    HWND form = Handle();
    // Run calls Layout before the modal loop starts, which gives the list its real size.
    HWND list = controls_.Add(form, kIdBaselineList, WC_LISTVIEWW, "",
                              WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0,
                              {0, 0, 100, 100});
    const std::vector<std::string> columns = model_.Columns();
    win::ui::ListViewInit(list, static_cast<int>(columns.size()), LVS_EX_FULLROWSELECT);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
      std::wstring title = win::Widen(columns[static_cast<size_t>(i)]);
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT;
      // pszText is not const, so it needs a writable buffer; title lives until the message
      // returns.
      column.pszText = title.data();
      SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    HWND right = controls_.Add(form, kIdBaselineRightPnl, win::ui::kPanelClass, "", WS_VISIBLE, 0,
                               {0, 0, kRightPnlWidth, 100});
    const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    controls_.Add(right, kIdBaselineSaveBtn, L"Button", language_.At(ui::kBaselineSaveLine), button, 0,
                  {6, 8, 177, 29});
    controls_.Add(right, kIdBaselineCompareBtn, L"Button", language_.At(ui::kBaselineCompareLine), button, 0,
                  {6, 44, 177, 29});
    controls_.Add(right, kIdBaselineCloseBtn, L"Button", "OK", button, 0, {6, 80, 177, 29});
    return true;
  }

  void Run() {
    ShowWindow(Handle(), SW_SHOW);
    Layout();
    RunModal();
  }

 private:
  // Splits the client area between list and panel. A width of 744 gives the list 744 - 190 - 8 =
  // 546, from 4 to 550, and the panel starts at 554.
  void Layout() {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = controls_.Scaling().Unscale(client.right);
    const int height = controls_.Scaling().Unscale(client.bottom);
    // At 198 units or less the list shrinks to 0 rather than to a negative width.
    const int listWidth = width > kRightPnlWidth + 8 ? width - kRightPnlWidth - 8 : 0;
    controls_.Place(kIdBaselineList, {4, 4, listWidth, height > 8 ? height - 8 : 0});
    controls_.Place(kIdBaselineRightPnl, {width - kRightPnlWidth, 0, kRightPnlWidth, height});
    HWND list = controls_.Item(kIdBaselineList);
    // Despite its name this is a quarter: without scaling, 546 / 4 = 136, so the columns get 88,
    // 156 and 272, and 30 of the 546 stay free.
    const int third = controls_.Scaling().Scale(listWidth / 4);
    win::ui::ListViewSetColumnWidth(list, 0, third / 2 + 20);
    win::ui::ListViewSetColumnWidth(list, 1, third + 20);
    win::ui::ListViewSetColumnWidth(list, 2, third * 2);
  }

  void SaveBtnClick() {
    win::ui::SaveDialogOptions dialog;
    dialog.title = L"";
    dialog.filter = kFilter;
    dialog.defaultExtension = L"kvb";
    const auto target = win::ui::AskSaveFileName(Handle(), dialog);
    if (!target) return;
    std::string error;
    if (!model_.Save(*target, entries_, error)) win::ui::ShowErrorBox(Handle(), error);
  }

  void CompareBtnClick() {
    win::ui::OpenDialogOptions dialog;
    dialog.filter = kFilter;
    dialog.defaultExtension = L"kvb";
    const auto chosen = win::ui::AskOpenFileNames(Handle(), dialog);
    if (!chosen || chosen->empty()) return;
    std::string error;
    // Only the first chosen file is compared. A failure returns before the list is touched, so the
    // earlier rows remain.
    if (!model_.Compare(chosen->front(), entries_, error)) {
      win::ui::ShowErrorBox(Handle(), error);
      return;
    }
    HWND list = controls_.Item(kIdBaselineList);
    win::ui::ListRefill refill(list);
    for (const ui::BaselineRow& row : model_.Rows()) {
      // Add returns the new row's index, which is needed to place the text of the third column.
      win::ui::ListViewSetSubItem(list, refill.Add(row.change, row.entry), 2, row.content);
    }
  }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return 0;
        if (LOWORD(wParam) == kIdBaselineSaveBtn) SaveBtnClick();
        if (LOWORD(wParam) == kIdBaselineCompareBtn) CompareBtnClick();
        if (LOWORD(wParam) == kIdBaselineCloseBtn) done_ = true;
        return 0;
      case WM_SIZE:
        Layout();
        return 0;
      // Only done_ is set, since the default handling of WM_CLOSE would destroy the window while
      // the modal loop still runs.
      case WM_CLOSE:
        done_ = true;
        return 0;
      default:
        break;
    }
    return OwnedDialog::OnMessage(msg, wParam, lParam);
  }

  const LanguageStrings& language_;
  const AutostartTable& entries_;
  ui::BaselineModel model_;
};

}  // namespace

// The page makes its button before the language file is read, so At is asked only if the line
// exists; with a Count of 0 the fixed text is used.
std::string BaselineCaption(const LanguageStrings& language) {
  return language.Count() > ui::kBaselineCaptionLine ? language.At(ui::kBaselineCaptionLine) : "Basisliste";
}

void ShowBaselineForm(HWND owner, const Platform& platform, const LanguageStrings& language,
                      const AutostartTable& entries) {
  TBaselineForm form(owner, platform, language, entries);
  if (!form.Create()) return;
  form.Run();
}

}  // namespace kv
