/*
 * Builds the process page's controls and links them with the page model in both directions. Button
 * clicks and drops collect the selection and ticks from the list views and pass them to the model,
 * which answers through the view methods at the end. Publisher checks run on a worker:
 * VerifyInBackground starts it, it posts kMsgPublishersReady to the process list, and the list's
 * subclass procedure hands the verdicts to the model on the window's thread. The worker and the
 * process info dialog share the cache signatures_, so the worker has to stop before the page goes.
 */
#include "main/process_page.h"

#include <commctrl.h>

#include <exception>

#include "core/platform.h"
#include "core/ui/main_form_model.h"
#include "main/control_ids.h"
#include "main/form_styles.h"
#include "main/proc_info_form.h"
#include "win32/collation.h"
#include "win32/error_text.h"
#include "win32/shell.h"
#include "win32/ui/file_dialog.h"
#include "win32/ui/window.h"

namespace kv {

using namespace form;
using win::ui::kPanelClass;

namespace {

constexpr int kSurvBoxHeight = 132;
constexpr int kSplitterHeight = 4;
// The subclass is identified by its procedure together with this number, so removing it takes the
// same pair as installing it.
constexpr UINT_PTR kProcListSubclassId = 1;
// Posted to the process list by the publisher worker when its verdicts are stored.
constexpr UINT kMsgPublishersReady = WM_APP + 1;
constexpr COLORREF kStandsOutColor = RGB(192, 0, 0);

// The file dialog's fixed texts; they are not taken from the language file.
constexpr wchar_t kOpenDialogTitle[] = L"Datei(en) angeben, die \u00FCberwacht werden sollen";
// Each filter is a caption and a pattern, both ended by a zero. The written last \0 and the
// literal's own end together make the double zero that closes the list.
constexpr wchar_t kOpenDialogFilter[] = L"Anwendungen (*.EXE)\0*.exe\0Alle Dateien (*.*)\0*.*\0";

}  // namespace

ProcessPage::~ProcessPage() {
  // The worker holds references to signatures_ and to the platform's services, so it ends before
  // any member is destroyed. The subclass carries a bare pointer to this page and is taken off for
  // the same reason.
  verifier_.Stop();
  if (HWND list = host_.Item(kIdProcList)) RemoveWindowSubclass(list, &ProcessPage::ProcListSubclass, kProcListSubclassId);
}

ui::ProcessPageModel& ProcessPage::Model() {
  // Made on first use: the program folder is known only once the start has run.
  if (!model_) {
    // Has to come before the model, which is given *prompts_.
    prompts_ = std::make_unique<win::ui::MessageBoxPrompts>(host_.Frame());
    const Platform& platform = host_.PlatformBundle();
    ui::IProcessPageView& view = *this;
    model_ = std::make_unique<ui::ProcessPageModel>(platform.processes, platform.ownPriority, platform.files, *prompts_, host_.Language(),
                                                    view, host_.AppPath(), &win::CompareTextNoCase);
  }
  return *model_;
}

// The surveillance part is hidden until it is switched on.
void ProcessPage::CreateControls(HWND panel) {
  HWND main1 = host_.Add(panel, kIdPage1MainPnl, kPanelClass, "", kPanel);
  HWND procList = host_.Add(main1, kIdProcList, WC_LISTVIEWW, "",
                            LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL | WS_TABSTOP | kVisible,
                            WS_EX_CLIENTEDGE);
  win::ui::ListViewInit(procList, 2, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  // Icons have the system's small icon size, the same size the list is told to use with
  // LVSIL_SMALL below.
  iconList_.Reset(ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                   ILC_COLOR32 | ILC_MASK, 64, 64));
  SendMessageW(procList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(iconList_.Get()));
  // Mouse moves during a drag and the worker's message go to the list itself, not to its parent,
  // so the page has to sit in front of the list's window procedure. The last argument comes back
  // in ProcListSubclass as `data`.
  SetWindowSubclass(procList, &ProcessPage::ProcListSubclass, kProcListSubclassId, reinterpret_cast<DWORD_PTR>(this));
  host_.Add(main1, kIdProcBox, L"Button", "", kGroup | WS_CLIPSIBLINGS);
  host_.Add(main1, kIdSurvSplitter, kPanelClass, "", WS_CLIPSIBLINGS);
  // A check-list: a one-column list view with check boxes, in the model's sorted order.
  HWND survList = host_.Add(main1, kIdProcSurvList, WC_LISTVIEWW, "",
                            LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL | WS_TABSTOP,
                            WS_EX_CLIENTEDGE);
  win::ui::ListViewInit(survList, 1, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  // The literal is split because a hex escape swallows all hex digits that follow: in
  // "\xDCberwachung" the letters b and e would become part of the escape. "\xFCgen" needs no
  // split, since g is no hex digit.
  host_.Add(main1, kIdProcSurvBox, L"Button", "\xDC" "berwachung", BS_GROUPBOX | WS_CLIPSIBLINGS);
  HWND menu1 = host_.Add(panel, kIdPage1MenuPnl, kPanelClass, "", kPanel);
  host_.Add(menu1, kIdProcRefreshBtn, L"Button", kRefreshCaption, kButton);
  host_.Add(menu1, kIdProcKillBtn, L"Button", "Prozesse beenden", kButton);
  host_.Add(menu1, kIdProcInfoBtn, L"Button", "Prozessinfo", kButton);
  host_.Add(menu1, kIdSwitchSurvBtn, L"Button", "\xDC" "berwachung", kToggle);
  // The shared styles are used without WS_VISIBLE here. A control created hidden in this way must
  // also be in the list in SwitchSurvBtnClick, or it will not appear.
  host_.Add(menu1, kIdAddSurvBtn, L"Button", "Hinzuf\xFCgen", (kButton & ~WS_VISIBLE));
  host_.Add(menu1, kIdFinishSurvBtn, L"Button", "Entfernen", (kButton & ~WS_VISIBLE));
  host_.Add(menu1, kIdSurvSelectAllChk, L"Button", "Alle w\xE4hlen", (kCheck & ~WS_VISIBLE));
}

void ProcessPage::Layout(int width, int height) {
  // Kept so that SwitchSurvBtnClick can lay the page out again without a size change of the
  // window.
  width_ = width;
  height_ = height;
  const int mainWidth = width - 2 * kPageBorder - kMenuColumnWidth;
  const int mainHeight = height - 2 * kPageBorder;
  host_.PlaceIn(kIdPage1MainPnl, kPageBorder, kPageBorder, mainWidth, mainHeight);
  host_.PlaceIn(kIdPage1MenuPnl, kPageBorder + mainWidth, kPageBorder, kMenuColumnWidth, mainHeight);

  // The process list takes the height the surveillance box leaves.
  const int procBoxHeight = survShown_ ? mainHeight - kSurvBoxHeight - kSplitterHeight : mainHeight;
  // With mainHeight 400 and the surveillance part shown, the process box gets 400 - 132 - 4 = 264,
  // the splitter lies from 264 to 268 and the surveillance box from 268 to 400. With the part
  // hidden the process box takes all 400 and covers the place of the hidden controls.
  host_.PlaceIn(kIdProcBox, 0, 0, mainWidth, procBoxHeight);
  host_.PlaceIn(kIdProcList, 8, 18, mainWidth - 16, procBoxHeight - 26);
  host_.PlaceIn(kIdSurvSplitter, 0, procBoxHeight, mainWidth, kSplitterHeight);
  host_.PlaceIn(kIdProcSurvBox, 0, mainHeight - kSurvBoxHeight, mainWidth, kSurvBoxHeight);
  host_.PlaceIn(kIdProcSurvList, 8, mainHeight - kSurvBoxHeight + 18, mainWidth - 16, kSurvBoxHeight - 26);
  ui::ResizeInput in;
  // ComputeResize works in logical pixels like the rest of this method, so its column widths are
  // scaled before they go to the list.
  in.procBoxClientWidth = mainWidth;
  const ui::ResizeLayout sizes = ui::ComputeResize(in);
  win::ui::ListViewSetColumnWidth(host_.Item(kIdProcList), 0, host_.Scaling().Scale(sizes.procListColumn0Width));
  win::ui::ListViewSetColumnWidth(host_.Item(kIdProcList), 1, host_.Scaling().Scale(sizes.procListPublisherWidth));
  RECT survClient{};
  // Read only after PlaceIn has sized the list. The result is in device pixels already and is not
  // scaled again.
  GetClientRect(host_.Item(kIdProcSurvList), &survClient);
  win::ui::ListViewSetColumnWidth(host_.Item(kIdProcSurvList), 0, survClient.right);

  host_.PlaceIn(kIdProcRefreshBtn, 16, 12, 117, 29);
  host_.PlaceIn(kIdProcKillBtn, 16, 48, 117, 29);
  host_.PlaceIn(kIdProcInfoBtn, 16, 84, 117, 29);
  host_.PlaceIn(kIdSwitchSurvBtn, 16, 132, 117, 29);
  host_.PlaceIn(kIdAddSurvBtn, 16, 168, 117, 29);
  host_.PlaceIn(kIdFinishSurvBtn, 16, 204, 117, 29);
  host_.PlaceIn(kIdSurvSelectAllChk, 16, 240, 117, 17);
}

void ProcessPage::Refresh(bool force) { Model().Refresh(force); }

bool ProcessPage::OnCommand(int id, int code) {
  // Any other notification code of a control is reported as not handled.
  if (code != BN_CLICKED) return false;
  switch (id) {
    case kIdProcKillBtn:
      ProcKillBtnClick();
      return true;
    case kIdProcInfoBtn:
      ProcInfoBtnClick();
      return true;
    case kIdSwitchSurvBtn:
      SwitchSurvBtnClick();
      return true;
    case kIdAddSurvBtn:
      // The ticks exist only in the list view, so the current ones go along with the call;
      // ShowSurvEntries rebuilds the rows and sets the ticks it is given.
      Model().AddFiles(Ticks(kIdProcSurvList));
      return true;
    case kIdFinishSurvBtn:
      Model().RemoveTicked(Ticks(kIdProcSurvList));
      return true;
    case kIdSurvSelectAllChk:
      SurvSelectAllChkClick();
      return true;
    // The refresh button also ends here: its click is left to the caller, and the page is
    // refreshed through Refresh.
    default:
      return false;
  }
}

bool ProcessPage::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.idFrom != static_cast<UINT_PTR>(kIdProcList)) return false;
  if (header.code == NM_CUSTOMDRAW) {
    // A program file changed after signing: its row in the colour that stands out.
    // The frame hands notifications on as const; the list's own record may be written.
    auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
    // The list asks for single rows only after the answer CDRF_NOTIFYITEMDRAW. The row stage tests
    // model_ instead of calling Model(), so that painting never creates the model too early.
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
      result = CDRF_NOTIFYITEMDRAW;
    } else if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && model_ &&
               model_->PublisherStandsOut(static_cast<size_t>(draw.nmcd.dwItemSpec))) {
      draw.clrText = kStandsOutColor;
      result = CDRF_NEWFONT;
    } else {
      result = CDRF_DODEFAULT;
    }
    return true;
  }
  if (header.code != LVN_BEGINDRAG) return false;
  // The list holds the mouse until the button is released; see ProcListMessage.
  dragging_ = true;
  // With the capture the list gets the mouse moves and the button release even when the pointer is
  // over another window.
  SetCapture(header.hwndFrom);
  result = 0;
  return true;
}

void ProcessPage::ProcKillBtnClick() { Model().KillTicked(Ticks(kIdProcList)); }

void ProcessPage::ProcInfoBtnClick() {
  // SelectedProcess gives -1 when no row is selected; without an item from the model there is
  // nothing to show.
  const auto item = Model().Item(SelectedProcess());
  if (!item) return;
  // The dialog uses the same cache as the publisher worker, which may still be running while the
  // dialog checks its file.
  ProcInfoForm form(host_.Language(), host_.PlatformBundle(), signatures_, item->row);
  form.ShowModal(host_.Frame());
}

void ProcessPage::SwitchSurvBtnClick() {
  // The toggle button holds the state; survShown_ follows it, and Layout reads it for the height
  // of the process box.
  survShown_ = win::ui::IsChecked(host_.Item(kIdSwitchSurvBtn));
  for (int id : {kIdProcSurvBox, kIdSurvSplitter, kIdProcSurvList, kIdAddSurvBtn, kIdFinishSurvBtn,
                 kIdSurvSelectAllChk}) {
    ShowWindow(host_.Item(id), survShown_ ? SW_SHOW : SW_HIDE);
  }
  // Runs with the last known size, because showing or hiding the part changes the process list's
  // height.
  Layout(width_, height_);
}

void ProcessPage::SurvSelectAllChkClick() {
  HWND list = host_.Item(kIdProcSurvList);
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  if (count == 0) return;
  const bool checked = win::ui::IsChecked(host_.Item(kIdSurvSelectAllChk));
  // Holds back repainting until the loop is done, instead of drawing after every row.
  win::ui::RedrawOff redraw(list);
  for (int i = 0; i < count; ++i) win::ui::ListViewSetChecked(list, i, checked);
}

LRESULT CALLBACK ProcessPage::ProcListSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                               DWORD_PTR data) {
  return reinterpret_cast<ProcessPage*>(data)->ProcListMessage(hwnd, msg, wParam, lParam);
}

LRESULT ProcessPage::ProcListMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgPublishersReady) {
    PublishersReady();
    return 0;
  }
  // The worker ends before the list it posts to.
  if (msg == WM_DESTROY) verifier_.Stop();
  if (dragging_) {
    switch (msg) {
      case WM_MOUSEMOVE:
      case WM_LBUTTONUP: {
        // The position is relative to the list and can be negative while the mouse is captured, so
        // each half is read as signed: 0xFFF6 means -10, ten pixels left of the list, and not
        // 65526.
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // WindowFromPoint expects screen coordinates. It passes over hidden windows, so there is
        // no drop target while the surveillance part is switched off.
        ClientToScreen(hwnd, &at);
        // Only the watched programs accept a process.
        const bool overTarget = WindowFromPoint(at) == host_.Item(kIdProcSurvList);
        if (msg == WM_MOUSEMOVE) {
          // Set on every move, because Windows sends no WM_SETCURSOR while the mouse is captured.
          // The move is not passed on to the list.
          SetCursor(LoadCursorW(nullptr, overTarget ? IDC_ARROW : IDC_NO));
          return 0;
        }
        // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED straight back into this
        // procedure. The drop comes after the release, so that a message box it may open gets the
        // mouse.
        dragging_ = false;
        ReleaseCapture();
        if (overTarget) ProcSurvListDragDrop();
        break;
      }
      // Reached during a drag when something else takes the capture: the drag ends without a drop.
      case WM_CAPTURECHANGED:
        dragging_ = false;
        break;
      default:
        break;
    }
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

void ProcessPage::ProcSurvListDragDrop() {
  // A system callback: no exception may leave it.
  try {
    // The dragged process is read as the selected row: pressing the button on a row selects it
    // before the drag begins, and the list allows one selection.
    Model().DropProcess(SelectedProcess(), Ticks(kIdProcSurvList));
  } catch (const std::exception& error) {
    host_.ShowError(error.what());
  }
}

void ProcessPage::PublishersReady() {
  // A system callback: no exception may leave it.
  try {
    auto verdicts = verifier_.Take();
    // The first part is the table number that VerifyInBackground was given, so the model learns
    // which table the verdicts belong to. Without verdicts or a model nothing happens.
    if (verdicts && model_) model_->AcceptPublishers(verdicts->first, std::move(verdicts->second));
  } catch (const std::exception& error) {
    host_.ShowError(error.what());
  }
}

int ProcessPage::SelectedProcess() const {
  // Starting at -1 searches from the first row; the answer is the row's index, or -1 when none is
  // selected.
  return static_cast<int>(SendMessageW(host_.Item(kIdProcList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

std::vector<bool> ProcessPage::Ticks(int listId) const { return win::ui::ListViewCheckedRows(host_.Item(listId)); }

// IProcessPageView

void ProcessPage::ShowProcesses(const std::vector<ui::ProcessItem>& items, std::optional<size_t> selected) {
  HWND list = host_.Item(kIdProcList);
  win::ui::ListRefill refill(list);
  // Emptied with each refill, or the icons of earlier tables would pile up in the image list.
  ImageList_RemoveAll(iconList_.Get());
  for (const ui::ProcessItem& item : items) {
    win::UniqueIcon icon = win::GetFileIcon(item.caption);
    // The image list keeps its own copy of the icon, so `icon` may be released at the end of each
    // round. The publisher column starts empty and is filled by ShowPublishers.
    refill.Add(item.caption, {}, icon ? ImageList_AddIcon(iconList_.Get(), icon.Get()) : -1);
  }
  if (selected) win::ui::ListViewSelect(list, static_cast<int>(*selected));
}

void ProcessPage::ShowPublishers(const std::vector<std::string>& texts) {
  HWND list = host_.Item(kIdProcList);
  win::ui::RedrawOff redraw(list);
  // Texts are matched to rows by position alone, so they must be in the order of the items last
  // given to ShowProcesses.
  for (size_t i = 0; i < texts.size(); ++i) win::ui::ListViewSetSubItem(list, static_cast<int>(i), 1, texts[i]);
}

void ProcessPage::VerifyInBackground(uint64_t table, std::vector<std::string> files) {
  const Platform& platform = host_.PlatformBundle();
  // The services are looked up here, on the calling thread, so that the worker never touches
  // host_. It holds them and the cache by reference but owns its list of files, which is moved
  // into the lambda.
  ISignatures& signatures = platform.signatures;
  IFileSystem& fileSystem = platform.files;
  SignatureCache& cache = signatures_;
  // Without a thread the column keeps its "checking" texts.
  verifier_.Start(host_.Item(kIdProcList), kMsgPublishersReady,
                  [table, files = std::move(files), &signatures, &fileSystem, &cache](const std::atomic<bool>& stop) {
                    return std::make_pair(table, ui::VerifyProgramFiles(files, signatures, fileSystem, cache, stop));
                  });
}

void ProcessPage::SetProcBoxCaption(const std::string& text) { win::ui::SetText(host_.Item(kIdProcBox), text); }

void ProcessPage::ShowSurvEntries(const std::vector<std::string>& entries, const std::vector<bool>& ticks) {
  HWND list = host_.Item(kIdProcSurvList);
  win::ui::ListRefill refill(list);
  for (size_t i = 0; i < entries.size(); ++i) {
    const int row = refill.Add(entries[i]);
    // There may be fewer ticks than entries; rows beyond the end of `ticks` are left without a
    // tick.
    if (i < ticks.size() && ticks[i]) win::ui::ListViewSetChecked(list, row, true);
  }
}

void ProcessPage::SetSurvBoxCaption(const std::string& text) { win::ui::SetText(host_.Item(kIdProcSurvBox), text); }

void ProcessPage::Status(const std::string& text) { host_.Status(text); }

// Blocks the calling thread: when called from one of this page's handlers, the window handles no
// messages until the time is over.
void ProcessPage::Pause(uint32_t milliseconds) { Sleep(milliseconds); }

bool ProcessPage::ChooseFiles(std::vector<std::string>& answer) {
  auto chosen = win::ui::AskOpenFileNames(host_.Frame(), {kOpenDialogTitle, kOpenDialogFilter, L"exe"});
  // On a cancelled dialog `answer` keeps what it held.
  if (!chosen) return false;
  answer = std::move(*chosen);
  return true;
}

// Reads the calling thread's last error, which a later system call may overwrite, so it has to be
// asked for directly after the call that failed.
std::string ProcessPage::LastErrorText() { return win::ErrorText(GetLastError()); }

}  // namespace kv
