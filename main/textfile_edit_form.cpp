/*
 * Lets the user edit one text file in a modal window where a check box controls whether the memo
 * can be changed. Create builds the controls and loads the file, and Run then keeps the window up
 * until the model agrees to close. The model holds the loaded text and the modified and write
 * protection states. The form hands it the memo's text on saving and closing, and enables the memo
 * and the save button by its answers.
 */
#include "main/textfile_edit_form.h"

#include "core/language.h"
#include "core/platform.h"
#include "core/ui/textfile_edit_model.h"
#include "main/dialog_ids.h"
#include "main/dialog_support.h"
#include "win32/guard_messages.h"
#include "win32/strconv.h"
#include "win32/ui/message_box.h"
#include "win32/ui/window.h"

namespace kv {
namespace {

constexpr wchar_t kClassName[] = L"TTextfileEditForm";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kRightPnlWidth = 137;
// Posted by the form to itself, to put off the load error box until messages are being dispatched.
constexpr UINT kShowLoadError = WM_APP + 1;

class YesNoCancelBox final : public ui::ISaveQuestion {
 public:
  explicit YesNoCancelBox(HWND owner) : owner_(owner) {}
  ui::SaveAnswer AskSave(const std::string& text) override {
    const std::wstring wide = win::Widen(text);
    switch (MessageBoxW(owner_, wide.c_str(), L"Kelvane 6", MB_ICONQUESTION | MB_YESNOCANCEL)) {
      case IDYES:
        return ui::SaveAnswer::Yes;
      case IDNO:
        return ui::SaveAnswer::No;
      // Besides the Cancel button this takes in a return of 0, when the box could not be shown, so
      // a failure is never taken for a No.
      default:
        return ui::SaveAnswer::Cancel;
    }
  }

 private:
  HWND owner_;
};

class TTextfileEditForm final : public OwnedDialog {
 public:
  TTextfileEditForm(HWND owner, const Platform& platform, const LanguageStrings& language, const std::string& fileName)
      : OwnedDialog(owner),
        language_(language),
        model_(platform.files, language, fileName, [] { win::PostToGuard(kMsgEntriesEdited); }) {}

  // Also returns true when the file could not be loaded: the window opens all the same and the
  // error follows in a box. FormShow fills controls that FormCreate makes, so their order is
  // fixed.
  bool Create() {
    if (!win::ui::RegisterPanelClass() || !RegisterClassOnce(kClassName, nullptr, RGB(255, 255, 255))) return false;
    const int width = controls_.Scaling().Scale(579);
    const int height = controls_.Scaling().Scale(450);
    if (!CreateOwned(owner_, kClassName, L"", kStyle, 0, width, height)) return false;
    FormCreate();
    FormShow();
    return true;
  }

  void Run() { RunModal(); }

 private:
  void FormCreate() {
    HWND form = Handle();
    // Stands only until FormShow puts the model's title in its place.
    win::ui::SetText(form, language_.At(ui::kTextfileCaptionLine));
    HWND right = controls_.Add(form, kIdTextfileRightPnl, win::ui::kPanelClass, "", WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                               {0, 0, kRightPnlWidth, 100});
    // Starts disabled, and only UpdateControls enables it. ES_WANTRETURN lets Enter insert a line
    // break instead of pressing a default button, and ES_NOHIDESEL keeps the selection visible
    // while a button has the focus.
    controls_.Add(form, kIdEditMemo, L"Edit", "",
                  WS_VISIBLE | WS_TABSTOP | WS_DISABLED | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                      ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                  WS_EX_CLIENTEDGE, {0, 0, 100, 100}, true);
    // No length limit beyond the system's own.
    SendMessageW(controls_.Item(kIdEditMemo), EM_SETLIMITTEXT, 0, 0);
    controls_.Add(right, kIdWriteProtectChk, L"Button", language_.At(ui::kTextfileWriteProtectLine),
                  WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, {12, 16, 105, 17});
    controls_.Add(right, kIdTextfileSaveBtn, L"Button", language_.At(ui::kTextfileSaveLine),
                  WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, {12, 48, 117, 29});
    controls_.Add(right, kIdTextfileCloseBtn, L"Button", language_.At(ui::kTextfileCloseLine),
                  WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, {12, 88, 117, 29});
    hints_.Create(form);
    hints_.Set(controls_.Item(kIdWriteProtectChk), language_.At(ui::kTextfileWriteProtectLine + 1));
    hints_.Set(controls_.Item(kIdTextfileSaveBtn), language_.At(ui::kTextfileSaveLine + 1));
    hints_.Set(controls_.Item(kIdTextfileCloseBtn), language_.At(ui::kTextfileCloseLine + 1));
    // Setting the check from code raises no BN_CLICKED, so the model is not told here and has to
    // start out write-protected by itself.
    win::ui::SetChecked(controls_.Item(kIdWriteProtectChk), true);
    Layout();
  }

  void FormShow() {
    HWND memo = controls_.Item(kIdEditMemo);
    const bool loaded = model_.Load();
    // The control may not give back what it was given. It takes text only up to the first null, so
    // a file with "ab", a null and "cd" reads back as "ab", which the comparison below catches.
    win::ui::SetText(memo, model_.Text());
    // What the memo holds must be the file's text to the byte, or it is not saved.
    if (loaded && win::ui::GetText(memo) != model_.Text()) model_.MemoMismatch();
    // Filling the memo is not an edit: both the control's flag and the model's are reset, so an
    // untouched file does not count as changed.
    SendMessageW(memo, EM_SETMODIFY, FALSE, 0);
    model_.SetModified(false);
    win::ui::SetText(Handle(), model_.Title(language_));
    UpdateControls();
    // Posted rather than shown here, because Create is still running and the modal loop has not
    // started.
    if (!model_.SaveEnabled()) PostMessageW(Handle(), kShowLoadError, 0, 0);
  }

  void UpdateControls() {
    EnableWindow(controls_.Item(kIdEditMemo), model_.MemoEnabled());
    EnableWindow(controls_.Item(kIdTextfileSaveBtn), model_.SaveEnabled());
  }

  void Layout() {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = controls_.Scaling().Unscale(client.right);
    const int height = controls_.Scaling().Unscale(client.bottom);
    // A client width of 560 gives a memo of 423 with the panel beside it. Below 137 the memo
    // shrinks to 0 and the panel, still 137 wide, is cut off at the right.
    const int memoWidth = width > kRightPnlWidth ? width - kRightPnlWidth : 0;
    controls_.Place(kIdEditMemo, {0, 0, memoWidth, height});
    controls_.Place(kIdTextfileRightPnl, {memoWidth, 0, kRightPnlWidth, height});
  }

  // Reads the whole text anew on each call. EN_CHANGE passes the model just the modified flag, so
  // saving and closing must hand over the text themselves.
  std::string MemoText() const { return win::ui::GetText(controls_.Item(kIdEditMemo)); }

  void WriteProtectChkClick() {
    // An auto check box has already toggled when BN_CLICKED arrives, so this reads the new state.
    model_.SetWriteProtect(win::ui::IsChecked(controls_.Item(kIdWriteProtectChk)));
    UpdateControls();
  }

  void SaveBtnClick() {
    win::ui::MessageBoxPrompts prompts(Handle());
    if (model_.Save(MemoText(), prompts)) SendMessageW(controls_.Item(kIdEditMemo), EM_SETMODIFY, FALSE, 0);
  }

  // The close button and the title bar's close box alike.
  void CloseBtnClick() {
    win::ui::MessageBoxPrompts prompts(Handle());
    YesNoCancelBox question(Handle());
    // A refusal leaves done_ alone, so the window stays open with the memo's text intact.
    if (model_.Close(MemoText(), prompts, question, language_)) done_ = true;
  }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case kIdEditMemo:
            if (HIWORD(wParam) == EN_CHANGE) model_.SetModified(true);
            return 0;
          case kIdWriteProtectChk:
            if (HIWORD(wParam) == BN_CLICKED) WriteProtectChkClick();
            return 0;
          case kIdTextfileSaveBtn:
            if (HIWORD(wParam) == BN_CLICKED) SaveBtnClick();
            return 0;
          case kIdTextfileCloseBtn:
          // Dialog keyboard handling turns Esc into IDCANCEL with a high word of 0, which equals
          // BN_CLICKED, so Esc passes the check below and closes like the button.
          case IDCANCEL:
            if (HIWORD(wParam) == BN_CLICKED) CloseBtnClick();
            return 0;
          default:
            return 0;
        }
      // A disabled edit control sends WM_CTLCOLORSTATIC too. Calling Window::OnMessage directly
      // bypasses OwnedDialog's handling, which the other controls still get.
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
        // A read-only memo asks as a static; it keeps the system's colours.
        if (reinterpret_cast<HWND>(lParam) == controls_.Item(kIdEditMemo)) return Window::OnMessage(msg, wParam, lParam);
        break;
      case WM_SIZE:
        Layout();
        return 0;
      // Returns without the default handling, which would destroy the window even if the model
      // refused to close.
      case WM_CLOSE:
        CloseBtnClick();
        return 0;
      case kShowLoadError:
        win::ui::ShowErrorBox(Handle(), model_.LoadError());
        return 0;
      default:
        break;
    }
    return OwnedDialog::OnMessage(msg, wParam, lParam);
  }

  const LanguageStrings& language_;
  ui::TextfileEditModel model_;
  win::ui::Hints hints_;
};

}  // namespace

void ShowTextfileEditForm(HWND owner, const Platform& platform, const LanguageStrings& language,
                          const std::string& fileName) {
  TTextfileEditForm form(owner, platform, language, fileName);
  if (form.Create()) form.Run();
}

}  // namespace kv
