/*
 * Writes the autostart report to disk, then shows it in a maximised modal window that can save a
 * copy of it. ShowReportForm fixes the order: the report is written first, the window is made
 * next, and the modal loop runs only if both worked. The model, shared by these steps, knows the
 * report's path and is told when the report is shown outside the form or closed by the button.
 * Handlers end the modal loop by setting done_.
 */
#include "main/report_form.h"

#include "core/language.h"
#include "core/platform.h"
#include "core/report.h"
#include "core/ui/report_model.h"
#include "main/dialog_ids.h"
#include "main/dialog_support.h"
#include "win32/strconv.h"
#include "win32/system_info.h"
#include "win32/ui/file_dialog.h"
#include "win32/ui/message_box.h"
#include "win32/ui/web_view.h"
#include "win32/ui/window.h"

namespace kv {
namespace {

constexpr wchar_t kClassName[] = L"TReportForm";
// No WS_CLIPCHILDREN: the form paints the ground inside the group frame, which draws none.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// In the same unscaled units as Layout's arithmetic, not in device pixels.
constexpr int kRightPnlWidth = 130;

class TReportForm final : public OwnedDialog {
 public:
  TReportForm(HWND owner, const Platform& platform, const LanguageStrings& language, const std::string& appPath)
      : OwnedDialog(owner), platform_(platform), language_(language), model_(platform.files, appPath) {
    model_.VerifyWith(platform.signatures, platform.system);
  }

  // FormShow's writing comes first: a report that cannot be written is not shown.
  bool WriteReport(const AutostartTable& entries) {
    std::string error;
    if (model_.Write(entries, language_, ReportCreatedTime(language_, win::LocalDateTimeNow()), error)) return true;
    // The form has no window yet at this point, so the box belongs to the owner's window.
    win::ui::ShowErrorBox(owner_, error);
    return false;
  }

  bool Create() {
    if (!win::ui::RegisterPanelClass() || !RegisterClassOnce(kClassName, nullptr, RGB(255, 255, 255))) return false;
    // Run maximises the window at once, so this is the size it gets when restored: at 150 percent
    // scaling, 1200 by 900 pixels.
    if (!CreateOwned(owner_, kClassName, L"Report", kStyle, 0, controls_.Scaling().Scale(800),
                     controls_.Scaling().Scale(600)))
      return false;
    FormCreate();
    return true;
  }

  void Run() {
    ShowWindow(Handle(), SW_SHOWMAXIMIZED);
    // Must come after maximising and before ShowReport, so that the web view is created in a panel
    // of its final size and not in the 100 by 100 placeholder.
    Layout();
    ShowReport();
    RunModal();
  }

 private:
  void FormCreate() {
    HWND form = Handle();
    // The box and the view are overlapping siblings; WS_CLIPSIBLINGS on both keeps one from
    // painting over the other.
    controls_.Add(form, kIdReportBox, L"Button", "Report", WS_VISIBLE | BS_GROUPBOX | WS_CLIPSIBLINGS, 0,
                  {0, 0, 100, 100});
    controls_.Add(form, kIdReportView, win::ui::kPanelClass, "", WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
                  {0, 0, 100, 100});
    HWND right = controls_.Add(form, kIdReportRightPnl, win::ui::kPanelClass, "", WS_VISIBLE, 0,
                               {0, 0, kRightPnlWidth, 100});
    controls_.Add(right, kIdReportSaveBtn, L"Button", language_.At(ui::kReportSaveBtnLine),
                  WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, {6, 8, 117, 29});
    controls_.Add(right, kIdReportCloseBtn, L"Button", language_.At(ui::kReportCloseBtnLine),
                  WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, {6, 44, 117, 29});
    hints_.Create(form);
    // The language table holds each button's hint in the line after its caption, hence the + 1.
    hints_.Set(controls_.Item(kIdReportSaveBtn), language_.At(ui::kReportSaveBtnLine + 1));
    hints_.Set(controls_.Item(kIdReportCloseBtn), language_.At(ui::kReportCloseBtnLine + 1));
  }

  // The embedded view where the system has one; otherwise the user's browser,
  // which then owns the file until the next report.
  void ShowReport() {
    const std::wstring path = win::Widen(model_.ReportPath());
    if (view_.Create(controls_.Item(kIdReportView)) && view_.Navigate(path)) return;
    // Reached when either the view or its navigation fails. A failed browser start is only
    // reported; the form stays open, so a copy can still be saved.
    model_.ShownOutside();
    if (!platform_.shell.Open(model_.ReportPath())) {
      win::ui::ShowErrorBox(Handle(), FormatTemplate(language_.At(ui::kReportNotShownLine), {model_.ReportPath()}));
    }
  }

  void Layout() {
    if (!controls_.Item(kIdReportBox)) return;
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = controls_.Scaling().Unscale(client.right);
    const int height = controls_.Scaling().Unscale(client.bottom);
    // For a client area of 1000 by 700, the box is 864 wide and ends at 867, and the panel starts
    // at 870. The view is 848 by 671 at (11, 18), which leaves 8 units to the box's right and
    // lower edges. In a very small window the widths and the view's height become 0 instead of
    // negative.
    const int boxWidth = width > kRightPnlWidth + 6 ? width - kRightPnlWidth - 6 : 0;
    controls_.Place(kIdReportBox, {3, 0, boxWidth, height - 3});
    controls_.Place(kIdReportView, {11, 18, boxWidth > 16 ? boxWidth - 16 : 0, height > 29 ? height - 29 : 0});
    controls_.Place(kIdReportRightPnl, {width - kRightPnlWidth, 0, kRightPnlWidth, height});
    view_.FitHost();
  }

  void SaveBtnClick() {
    win::ui::SaveDialogOptions dialog;
    dialog.title = L"Report speichern";
    dialog.filter = L"HTML-Dateien (*.html)\0*.html\0Alle Dateien (*.*)\0*.*\0";
    dialog.defaultExtension = L"html";
    const auto target = win::ui::AskSaveFileName(Handle(), dialog);
    if (!target) return;
    win::ui::MessageBoxPrompts prompts(Handle());
    model_.SaveCopy(*target, language_, prompts);
  }

  void CloseBtnClick() {
    model_.Close();
    done_ = true;
  }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return 0;
        if (LOWORD(wParam) == kIdReportSaveBtn) SaveBtnClick();
        if (LOWORD(wParam) == kIdReportCloseBtn) CloseBtnClick();
        return 0;
      case WM_SIZE:
        Layout();
        return 0;
      case WM_CLOSE:
        // The title bar's close box leaves report.html; the next report replaces it.
        done_ = true;
        return 0;
      default:
        break;
    }
    return OwnedDialog::OnMessage(msg, wParam, lParam);
  }

  const Platform& platform_;
  const LanguageStrings& language_;
  ui::ReportModel model_;
  win::ui::Hints hints_;
  // Declared ahead of view_, so it is constructed before the view and destroyed after it.
  win::ui::OleScope ole_;
  // Goes before the window that hosts it (members are destroyed in reverse order,
  // the window last, by the base class).
  win::ui::WebView view_;
};

}  // namespace

void ShowReportForm(HWND owner, const Platform& platform, const LanguageStrings& language, const std::string& appPath,
                    const AutostartTable& entries) {
  TReportForm form(owner, platform, language, appPath);
  if (!form.WriteReport(entries) || !form.Create()) return;
  form.Run();
}

}  // namespace kv
