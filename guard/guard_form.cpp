/*
 * Runs the guard's main window and feeds its model with timer ticks, change signals, messages from
 * kv6 and clicks. Create builds window, menu, tray icon and change watch, then lets the model run
 * the start, which calls back into this class. RunRound performs a round, in which the model may
 * open a modal alert. Messages keep arriving meanwhile, so inRound_ blocks nested rounds and
 * mayClose_ delays the end until the round has returned.
 */
#include "guard/guard_form.h"

#include "core/guard_protocol.h"
#include "core/signature_cache.h"
#include "core/signatures.h"
#include "guard/ase_alert_form.h"
#include "guard/guard_ids.h"
#include "guard/proc_alert_form.h"
#include "core/paths.h"
#include "win32/platform.h"
#include "win32/strconv.h"
#include "win32/ui/language_file.h"
#include "win32/ui/message_box.h"

namespace kv::guard {

namespace {
constexpr int kWidth = 309;
constexpr int kHeight = 123;
}  // namespace

// Members are built in the order of their declaration, so services_ takes the folder from
// programPath before model_ moves the string away. Swapping the two declarations would read a
// moved-from string.
GuardForm::GuardForm(const Platform& platform, std::string programPath)
    : platform_(platform),
      services_(platform, std::string(FolderOf(programPath)), language_),
      model_(platform, services_, language_, std::move(programPath)) {}

GuardForm::~GuardForm() {
  changes_.reset();
  // The tray icon was given menu_, so it goes before the menu is destroyed.
  tray_.reset();
  if (menu_) DestroyMenu(menu_);
}

bool GuardForm::Create() {
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  if (!RegisterClassOnce(win::Widen(kGuardWindowClass).c_str(), icon, RGB(255, 255, 255))) return false;
  dpi_ = win::ui::Dpi::ForWindow(nullptr);
  // The caption is what kv6 finds the guard by; it never changes.
  if (!CreateTopLevel(win::Widen(kGuardWindowClass).c_str(), win::Widen(kGuardCaption).c_str(), WS_POPUP | WS_SYSMENU,
                      dpi_.Scale(kWidth), dpi_.Scale(kHeight))) {
    return false;
  }
  // Must come before the tray icon is set up, because it creates the menu_ passed to SetPopupMenu.
  CreateControls();
  prompts_ = std::make_unique<win::ui::MessageBoxPrompts>(Handle());
  services_.SetPrompts(prompts_.get());
  tray_ = std::make_unique<win::ui::TrayIcon>(Handle(), icon, std::string(kGuardCaption));
  tray_->Model().SetHint(kGuardCaption);
  tray_->SetPopupMenu(menu_);

  // RunRound and OnControlMessage use changes_ without a null check, so it must exist before the
  // start can switch on the timer.
  changes_ = std::make_unique<win::ChangeWatch>(Handle(), kMsgChangeSignal);

  // FormCreate.
  model_.BeginRound(GetTickCount64());
  // The model calls back through IGuardStartSteps on this object to show the settings, load the
  // language and start the timer. On MustEnd the false return makes wWinMain leave without a
  // message loop.
  if (model_.RunStart(*this, language_) == ui::GuardStart::MustEnd) return false;
  changes_->Arm(model_.WatchedPlaces());
  // From here on, clicks on the check boxes are written to the settings; until then OnCommand
  // ignores them.
  ready_ = true;
  // Created minimized: the tray icon takes its place.
  ShowWindow(Handle(), SW_SHOWMINNOACTIVE);
  return true;
}

// The start-with-Windows box only shows the state here: it deletes nothing,
// so a snapshot from before survives the logon.
void GuardForm::ShowSettings(const ui::GuardSettings& settings) {
  win::ui::SetChecked(Item(kIdAutostartChk), settings.startWithWindows);
  win::ui::SetChecked(Item(kIdSurvASChk), settings.survAutostart);
  win::ui::SetChecked(Item(kIdSurvProcChk), settings.survProcesses);
}

bool GuardForm::LanguageFileExists() { return platform_.files.FileExists(model_.AppPath() + kLanguageFile); }

void GuardForm::ReportMissingLanguageFile() { win::ui::ShowLanguageFileMissing(); }

void GuardForm::LoadLanguage() {
  win::ui::LoadLanguageFile(platform_.files, model_.AppPath(), kLanguageFile, language_);
}

void GuardForm::ShowError(const std::string& text) { win::ui::ShowErrorBox(Handle(), text); }

void GuardForm::CreateControls() {
  using win::ui::LogicalRect;
  white_ = win::ui::UniqueGdiObject(CreateSolidBrush(RGB(255, 255, 255)));
  titleFont_ = win::ui::MakeFont({L"Arial", 16, true, false, false}, dpi_);
  boldFont_ = win::ui::MakeFont({L"Arial", 12, true, false, false}, dpi_);
  boldItalicFont_ = win::ui::MakeFont({L"Arial", 12, true, true, false}, dpi_);
  linkFont_ = win::ui::MakeFont({L"Arial", 12, false, false, true}, dpi_);
  // Creates a visible child and gives it its font. The German texts passed in stand until
  // ApplyLanguage replaces them; the title label keeps kGuardCaption.
  auto add = [this](const wchar_t* cls, std::string_view text, DWORD style, int id, LogicalRect rect,
                    HGDIOBJ font) {
    HWND control = win::ui::CreateControl(Handle(), cls, text, style | WS_VISIBLE, 0, id, rect, dpi_);
    win::ui::SetFont(control, font);
    return control;
  };
  add(L"Static", kGuardCaption, SS_NOPREFIX, kIdTitleLbl, {8, 6, 200, 20}, titleFont_.Get());
  // SS_NOTIFY is what makes a static control send STN_CLICKED, so the label can act as a link.
  add(L"Static", "Minimieren", SS_NOTIFY | SS_RIGHT | SS_NOPREFIX, kIdMinimizeLbl, {220, 8, 82, 16},
      linkFont_.Get());
  add(L"Static", "", SS_ETCHEDFRAME, kIdBevel, {8, 32, 293, 56}, nullptr);
  add(L"Static", "Autostart\xFC" "berwachung", SS_NOPREFIX, kIdSurvASLbl, {16, 40, 180, 16}, boldFont_.Get());
  add(L"Button", "aktiv", BS_AUTOCHECKBOX | WS_TABSTOP, kIdSurvASChk, {210, 38, 85, 18},
      boldItalicFont_.Get());
  add(L"Static", "Prozess\xFC" "berwachung", SS_NOPREFIX, kIdSurvProcLbl, {16, 64, 180, 16}, boldFont_.Get());
  add(L"Button", "aktiv", BS_AUTOCHECKBOX | WS_TABSTOP, kIdSurvProcChk, {210, 62, 85, 18},
      boldItalicFont_.Get());
  add(L"Button", "Mit Windows starten", BS_AUTOCHECKBOX | WS_TABSTOP, kIdAutostartChk, {8, 98, 250, 18},
      boldFont_.Get());
  hints_.Create(Handle());

  menu_ = CreatePopupMenu();
  AppendMenuW(menu_, MF_STRING, kIdShowMenu, L"Anzeigen");
  AppendMenuW(menu_, MF_STRING, kIdOpenKVMenu, L"Kelvane 6 \xF6" L"ffnen");
  AppendMenuW(menu_, MF_STRING, kIdQuitMenu, L"Beenden");
  SetMenuDefaultItem(menu_, kIdShowMenu, FALSE);
}

void GuardForm::ApplyLanguage() {
  auto menuText = [this](int id, size_t line) {
    const std::wstring text = win::Widen(language_.At(line));
    // The ID is given twice: first to find the item, then as its new ID, so that OnCommand still
    // recognises it.
    ModifyMenuW(menu_, id, MF_BYCOMMAND | MF_STRING, id, text.c_str());
  };
  win::ui::SetText(Item(kIdMinimizeLbl), language_.At(ui::kLineMinimize));
  hints_.Set(Item(kIdMinimizeLbl), language_.At(ui::kLineMinimizeHint));
  win::ui::SetText(Item(kIdSurvASLbl), language_.At(ui::kLineSurvAutostart));
  win::ui::SetText(Item(kIdSurvProcLbl), language_.At(ui::kLineSurvProcesses));
  win::ui::SetText(Item(kIdSurvASChk), language_.At(ui::kLineSurvSwitch));
  win::ui::SetText(Item(kIdSurvProcChk), language_.At(ui::kLineSurvSwitch));
  win::ui::SetText(Item(kIdAutostartChk), language_.At(ui::kLineStartWithWindows));
  menuText(kIdShowMenu, ui::kLineMenuShow);
  menuText(kIdOpenKVMenu, ui::kLineMenuOpenKv6);
  menuText(kIdQuitMenu, ui::kLineMenuQuit);
  // Set again because ModifyMenuW rewrites the item together with its flags.
  SetMenuDefaultItem(menu_, kIdShowMenu, FALSE);
}

// The check boxes themselves hold the current switches; the model asks for them through
// IGuardView.
bool GuardForm::SurvAutostartOn() { return win::ui::IsChecked(Item(kIdSurvASChk)); }
bool GuardForm::SurvProcessesOn() { return win::ui::IsChecked(Item(kIdSurvProcChk)); }

void GuardForm::SetTimer(bool on) {
  // With a null window, Win32 SetTimer would ignore the ID and create a timer that does not belong
  // to this form.
  if (!Handle()) return;
  if (on) {
    ::SetTimer(Handle(), kIdSurvTimer, ui::kSurvTimerMs, nullptr);
  } else {
    KillTimer(Handle(), kIdSurvTimer);
  }
}

void GuardForm::ShowAutostartAlert(ui::AseAlertModel& alert) {
  alert.VerifyAdded(platform_, language_, model_.AppPath() + std::string(kSignatureCacheFileName));
  AseAlertForm form(alert, model_, services_, platform_, language_);
  if (!form.Create()) return;
  // The condition reads mayClose_ afresh on each call, so a Quit during the alert ends the modal
  // run.
  form.RunModal([this] { return mayClose_; });
}

void GuardForm::ShowProcessAlert(ui::ProcAlertModel& alert) {
  ProcAlertForm form(alert, model_, platform_, language_);
  if (!form.Create()) return;
  form.RunModal([this] { return mayClose_; });
}

void GuardForm::RunRound() {
  // A Win32 timer repeats until it is killed, so this makes the signal timer fire once per start.
  // It comes before the inRound_ check so that it does not keep firing during an open alert.
  KillTimer(Handle(), kIdSignalTimer);
  // A signal during a round waits for its end.
  if (inRound_) return;
  inRound_ = true;
  // Comes before the checks, so a change made while they run can still raise a new signal.
  changes_->RearmFired();
  model_.BeginRound(GetTickCount64());
  win::ui::MessageBoxPrompts prompts(Handle());
  model_.Tick(*this, prompts);
  inRound_ = false;
  // Quit was called during the round and left the closing to this place. DestroyWindow sends
  // WM_DESTROY at once, which resets changes_, so the code must return before the Arm call below.
  if (mayClose_) {
    DestroyWindow(Handle());
    return;
  }
  changes_->Arm(model_.WatchedPlaces());
  // Signals that came during the round started no timer; this catches up on them.
  if (model_.SignalWaiting()) ::SetTimer(Handle(), kIdSignalTimer, ui::kSignalSettleMs, nullptr);
}

void GuardForm::OnChangeSignal(WPARAM watch) {
  std::string folder;
  // A posted signal can be handled before Create has made the watch or after WM_DESTROY has
  // released it.
  if (!changes_ || !changes_->Fired(watch, folder)) return;
  // The model is told first, even during a round, so that SignalWaiting can report it afterwards.
  // Starting a timer with the same ID restarts its countdown, so a burst of signals leads to one
  // round after the last of them.
  if (model_.OnChangeSignal(folder) && !inRound_) {
    ::SetTimer(Handle(), kIdSignalTimer, ui::kSignalSettleMs, nullptr);
  }
}

// With an alert open, the path is: mayClose_ turns true, RunModal ends, Tick returns, and RunRound
// destroys the window.
void GuardForm::Quit() {
  mayClose_ = true;
  // A running round ends the open alert and closes the window when it returns.
  if (!inRound_) DestroyWindow(Handle());
}

void GuardForm::OnControlMessage(UINT msg) {
  if (!model_.AcceptsControlMessage(msg)) return;
  if (msg == kMsgStopGuard) {
    Quit();
  } else if (msg == kMsgEntriesEdited) {
    std::string error;
    if (!model_.TakeSnapshot(error)) win::ui::ShowErrorBox(Handle(), error);
    // The watched places are armed again even if the snapshot failed. During a round this is left
    // to the end of RunRound.
    if (!inRound_) changes_->Arm(model_.WatchedPlaces());
  }
}

void GuardForm::OnCommand(int id, int code) {
  switch (id) {
    case kIdMinimizeLbl:
      if (code == STN_CLICKED) ShowWindow(Handle(), SW_MINIMIZE);
      break;
    case kIdSurvASChk:
    case kIdSurvProcChk:
      if (code == BN_CLICKED && ready_) {
        win::ui::MessageBoxPrompts prompts(Handle());
        // An automatic check box has already changed its state when BN_CLICKED arrives, so both
        // reads give the new values.
        model_.WriteSwitches(SurvAutostartOn(), SurvProcessesOn(), prompts);
      }
      break;
    case kIdAutostartChk:
      if (code == BN_CLICKED && ready_) {
        win::ui::MessageBoxPrompts prompts(Handle());
        HWND box = Item(kIdAutostartChk);
        // The box is set to what the model returns, which may differ from what the click asked
        // for.
        win::ui::SetChecked(box, model_.SetStartWithWindows(win::ui::IsChecked(box), prompts));
      }
      break;
    case kIdShowMenu:
      // Straight back, not through the tray: the icon stays.
      ShowWindow(Handle(), SW_SHOW);
      // SW_SHOW leaves a minimized window minimized; SW_RESTORE brings it back to its normal size.
      ShowWindow(Handle(), SW_RESTORE);
      SetForegroundWindow(Handle());
      break;
    case kIdOpenKVMenu:
      platform_.shell.Open(model_.AppPath() + kKv6File);
      break;
    case kIdQuitMenu:
      Quit();
      break;
    default:
      break;
  }
}

LRESULT GuardForm::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The tray icon sees each message first, but its result does not stop the handling below. tray_
  // is still null for the messages sent while the window is being created.
  if (tray_) tray_->HandleMessage(msg, wParam, lParam);
  switch (msg) {
    case kMsgStopGuard:
    case kMsgDatabaseChanged:
    case kMsgReserved:
    case kMsgEntriesEdited:
      OnControlMessage(msg);
      return 0;
    case WM_TIMER:
      if (wParam == kIdSurvTimer || wParam == kIdSignalTimer) RunRound();
      return 0;
    case kMsgChangeSignal:
      OnChangeSignal(wParam);
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (id == kIdTitleLbl) SetTextColor(dc, RGB(128, 128, 128));
      if (id == kIdMinimizeLbl) SetTextColor(dc, RGB(0, 0, 255));
      return win::ui::ControlOnGround(dc, white_.Get());
    }
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == Item(kIdMinimizeLbl)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        // TRUE stops further processing, which would otherwise put the arrow back over the link.
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // Only the menu, 3024 and the end of the session end the guard.
      if (mayClose_ && !inRound_) DestroyWindow(Handle());
      return 0;
    case WM_QUERYENDSESSION:
      // Yes; the guard ends only when the session really ends.
      return TRUE;
    case WM_ENDSESSION:
      // wParam is zero when the session end was cancelled; the guard then keeps running.
      if (wParam) Quit();
      return 0;
    case WM_DESTROY:
      KillTimer(Handle(), kIdSurvTimer);
      KillTimer(Handle(), kIdSignalTimer);
      // Released while the window handle it posts to still exists.
      changes_.reset();
      // Ends the message loop in wWinMain, and with it the program.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return Window::OnMessage(msg, wParam, lParam);
}

}  // namespace kv::guard
