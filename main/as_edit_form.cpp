/*
 * Runs a small modal dialog that edits the name and value of one entry. ShowASEditForm builds the
 * form on the stack, Create makes the window and fills both boxes, and Run then blocks until a
 * handler sets done_. OK passes the texts, with the kept copy of the entry, to ui::ASEditOk, and
 * only a result marked done closes the form with ok_ set. Cancel, the close box and a failed
 * Create all return false.
 */
#include "main/as_edit_form.h"

#include "core/language.h"
#include "core/platform.h"
#include "core/ui/as_edit_model.h"
#include "main/dialog_ids.h"
#include "main/dialog_support.h"
#include "win32/ui/message_box.h"

namespace kv {
namespace {

constexpr wchar_t kClassName[] = L"TASEditForm";
// No WS_CLIPCHILDREN: the form paints the ground inside the group frame, which draws none.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
constexpr DWORD kEditStyle = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButtonStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

class TASEditForm final : public OwnedDialog {
 public:
  TASEditForm(HWND owner, const Platform& platform, const LanguageStrings& language, const TAutostartEntry& entry)
      : OwnedDialog(owner), platform_(platform), language_(language), entry_(entry) {}

  bool Create() {
    const LanguageStrings& language = language_;
    if (!RegisterClassOnce(kClassName, nullptr, RGB(255, 255, 255))) return false;
    // 441 by 144 is the client area in unscaled units. The group box ends at 4 + 433 = 437, so it
    // keeps a margin of 4 on both sides.
    const SIZE outer = controls_.OuterSize(kStyle, kExStyle, 441, 144);
    if (!CreateOwned(owner_, kClassName, L"", kStyle, kExStyle, outer.cx, outer.cy)) return false;
    FormCreate(language);
    FormShow();
    return true;
  }

  bool Run() {
    RunModal();
    return ok_;
  }

 private:
  void FormCreate(const LanguageStrings& language) {
    HWND form = Handle();
    const std::string& caption = language.At(ui::kASEditCaptionLine);
    win::ui::SetText(form, caption);
    // The group box is a sibling under its controls, so the tab order and the
    // colours stay the form's.
    controls_.Add(form, kIdKeylbl, L"Static", language.At(ui::kASEditKeyLine), WS_VISIBLE | SS_NOPREFIX, 0,
                  {16, 24, 74, 16});
    controls_.Add(form, kIdKeyEdit, L"Edit", "", kEditStyle, WS_EX_CLIENTEDGE, {92, 20, 337, 21});
    controls_.Add(form, kIdValueLbl, L"Static", language.At(ui::kASEditValueLine), WS_VISIBLE | SS_NOPREFIX, 0,
                  {16, 56, 74, 16});
    controls_.Add(form, kIdValueEdit, L"Edit", "", kEditStyle, WS_EX_CLIENTEDGE, {92, 52, 337, 21});
    controls_.Add(form, kIdEditGrpBox, L"Button", caption, WS_VISIBLE | BS_GROUPBOX, 0, {4, 0, 433, 89});
    controls_.Add(form, kIdASEditOkBtn, L"Button", language.At(ui::kASEditOkLine), kButtonStyle | BS_DEFPUSHBUTTON,
                  0, {74, 100, 157, 29});
    controls_.Add(form, kIdASEditCancelBtn, L"Button", language.At(ui::kASEditCancelLine), kButtonStyle, 0,
                  {250, 100, 117, 29});
    // Keeps the group box beneath its siblings whatever the creation order; the flags leave its
    // place, its size and the activation alone.
    SetWindowPos(controls_.Item(kIdEditGrpBox), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  void FormShow() {
    const ui::ASEditFields fields = ui::EditFieldsOf(platform_, entry_);
    win::ui::SetText(controls_.Item(kIdKeyEdit), fields.key);
    win::ui::SetText(controls_.Item(kIdValueEdit), fields.value);
    EnableWindow(controls_.Item(kIdKeyEdit), fields.keyEditEnabled);
    // The value box takes the focus because the key box may just have been disabled.
    SetFocus(controls_.Item(kIdValueEdit));
  }

  // A refused change shows its error and leaves the form open with the typed text, so the user can
  // correct it. ok_ becomes true nowhere else.
  void OkBtnClick() {
    const ui::ASEditResult result = ui::ASEditOk(platform_, language_, entry_, win::ui::GetText(controls_.Item(kIdKeyEdit)),
                                                 win::ui::GetText(controls_.Item(kIdValueEdit)));
    if (!result.done) {
      win::ui::ShowErrorBox(Handle(), result.error);
      return;
    }
    ok_ = true;
    done_ = true;
  }

  void CancelBtnClick() { done_ = true; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_COMMAND:
        // Edit boxes also send WM_COMMAND, with codes such as EN_CHANGE; those go on to the base
        // class.
        if (HIWORD(wParam) != BN_CLICKED) break;
        // Enter and Escape arrive as IDOK and IDCANCEL.
        if (LOWORD(wParam) == kIdASEditOkBtn || LOWORD(wParam) == IDOK) OkBtnClick();
        if (LOWORD(wParam) == kIdASEditCancelBtn || LOWORD(wParam) == IDCANCEL) CancelBtnClick();
        return 0;
      // Handled here because the default for WM_CLOSE destroys the window; the form only ends its
      // loop.
      case WM_CLOSE:
        CancelBtnClick();
        return 0;
      default:
        break;
    }
    return OwnedDialog::OnMessage(msg, wParam, lParam);
  }

  const Platform& platform_;
  const LanguageStrings& language_;
  // The copy also gives OkBtnClick the entry as it was before the edit.
  const TAutostartEntry entry_;
  bool ok_ = false;
};

}  // namespace

bool ShowASEditForm(HWND owner, const Platform& platform, const LanguageStrings& language,
                    const TAutostartEntry& entry) {
  TASEditForm form(owner, platform, language, entry);
  if (!form.Create()) return false;
  return form.Run();
}

}  // namespace kv
