// End-to-end test harness: drives the real programs from another process.
// Copies an install folder to a private program folder, starts programs in it,
// finds their windows and reads or operates standard controls across the
// process boundary (Wine or Windows). Every function returns its status and
// leaves its outputs untouched when it fails.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::e2e {

// How long a test waits for a program to react, in milliseconds. Wine starts
// processes slowly, so this is generous.
constexpr DWORD kWaitMs = 15000;

// Polls until done() holds or the time is up; done() is checked once more at the end.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = kWaitMs);

// Waits until the thread of a visible window has handled everything posted or
// typed to it before the call, and what that handling posted in turn: a
// repaint is asked for, and the system hands it over only when no posted
// message and no input waits. The ground for a check that an input changed
// nothing (a fixed sleep proves nothing on a slow Wine). It does not wait for
// timers. False for a hidden or empty window (never painted) and on timeout.
bool WaitForQueueHandled(HWND window, DWORD timeoutMs = kWaitMs);

// A click made again because the window ignored the one before: reported on
// stderr at once, and counted; the count is printed when the test program
// ends, so that a window that needs a second click does not go unseen.
void CountRepeatedClick(std::string_view what);
int RepeatedClicks();

// A path handed over by the build (a Unix path under Wine) as a Windows path.
std::wstring WindowsPathOf(std::string_view buildPath);

// The folder for kept screenshots, created on first use.
std::wstring ArtifactsFolder();

// ---- Program folder ------------------------------------------------------------

// A fresh copy of an install folder under the temporary folder, removed again
// when the object goes.
class ProgramFolder {
 public:
  // leaveOut: file names (relative to the install folder) not copied.
  static std::unique_ptr<ProgramFolder> CopyOf(const std::wstring& installFolder,
                                               const std::vector<std::wstring>& leaveOut = {});
  // A copy at a path of the caller's choosing (where a user would install it);
  // fails when that folder already exists, so that only our own copy is removed.
  static std::unique_ptr<ProgramFolder> CopyTo(const std::wstring& installFolder, const std::wstring& target);
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::wstring& Path() const { return path_; }       // no trailing backslash
  std::wstring File(std::wstring_view relative) const;  // Path() + '\' + relative

 private:
  explicit ProgramFolder(std::wstring path) : path_(std::move(path)) {}
  std::wstring path_;
};

// A whole file's bytes; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::wstring& fileName);

// When the file was last written; nullopt when it is not there. A program that
// rewrites a file with the same bytes still changes this.
std::optional<ULONGLONG> LastWriteTime(const std::wstring& fileName);

// A text file in the given code page split at CR LF, as UTF-16 lines.
std::optional<std::vector<std::wstring>> ReadLines(const std::wstring& fileName, UINT codePage);

// ---- Processes -----------------------------------------------------------------

// A started program. Stopped (WM_CLOSE, then terminated) when the object goes.
class Process {
 public:
  // Starts exe with args (already quoted as needed) in workFolder; output is not piped.
  // nullptr when it cannot be started; LastStartFailure() then says why.
  static std::unique_ptr<Process> Start(const std::wstring& exe, const std::wstring& args,
                                        const std::wstring& workFolder);
  // Takes charge of a process another program started (stopped when the object goes).
  static std::unique_ptr<Process> Attach(DWORD processId);
  // The last failed Start of this thread: the program, GetLastError's code and its text.
  static std::string LastStartFailure();
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  DWORD Id() const { return id_; }
  bool WaitForExit(DWORD timeoutMs) const;
  bool HasExited() const { return WaitForExit(0); }
  // The exit code once the program has ended.
  std::optional<DWORD> ExitCode() const;
  // Posts WM_CLOSE to every top-level window and waits; terminates after the timeout.
  // Returns true when the program ended by itself.
  bool Stop(DWORD closeTimeoutMs = 5000);

 private:
  Process(HANDLE process, DWORD id) : process_(process), id_(id) {}
  HANDLE process_;
  DWORD id_;
};

// Ids of the running processes whose program file is imagePath (any case).
std::vector<DWORD> ProcessesOfProgram(const std::wstring& imagePath);
// Waits until a process runs imagePath; 0 on timeout.
DWORD WaitForProcessOfProgram(const std::wstring& imagePath, DWORD timeoutMs = kWaitMs);

// Visible top-level windows of a process (0: of every process).
std::vector<HWND> TopLevelWindows(DWORD processId);

// Visible top-level windows with exactly this caption (processId 0: any process).
std::vector<HWND> WindowsWithCaption(std::wstring_view caption, DWORD processId = 0);

// Waits for a visible top-level window with this caption; nullptr on timeout.
HWND WaitForWindow(std::wstring_view caption, DWORD processId = 0, DWORD timeoutMs = kWaitMs);

// The same for hidden windows too (a program that lives in the notification area).
HWND WaitForAnyWindow(std::wstring_view caption, DWORD processId = 0, DWORD timeoutMs = kWaitMs);

// Waits until no window (hidden or not) of the process has this caption.
bool WaitForWindowGone(std::wstring_view caption, DWORD processId, DWORD timeoutMs = kWaitMs);

// Waits until this very window is destroyed (another with its caption may
// already stand in its place).
bool WaitForWindowDestroyed(HWND window, DWORD timeoutMs = kWaitMs);

// ---- Reading controls ----------------------------------------------------------

struct ControlInfo {
  HWND window = nullptr;
  std::wstring className;
  int id = 0;
  std::wstring text;
  bool visible = false;
  RECT screenRect{};
};

// Every descendant of parent, depth first.
std::vector<ControlInfo> ListControls(HWND parent);

// The first descendant with this control ID, or nullptr.
HWND FindControl(HWND parent, int id);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);

std::optional<std::vector<std::wstring>> ComboItems(HWND combo);
int ComboSelection(HWND combo);  // CB_ERR when nothing is selected

struct ListRow {
  std::vector<std::wstring> columns;  // column 0 is the caption
  bool checked = false;
  int image = -1;  // the row's small image index
};
// Rows of a report-style list view in another process.
std::optional<std::vector<ListRow>> ListViewRows(HWND list);

// A row's rectangle in the list's client coordinates (LVIR_BOUNDS, LVIR_LABEL, ...).
std::optional<RECT> ListViewRowRect(HWND list, int row, int part);
// The first selected row of a list view; -1 when none is (or it cannot be asked).
int ListViewSelection(HWND list);

int TabSelection(HWND tab);
std::optional<std::vector<std::wstring>> TabTexts(HWND tab);

// ---- Operating controls --------------------------------------------------------

// BM_CLICK, posted so that a modal box the click opens does not block us.
bool ClickButton(HWND button);
// A real left click at a point of the window's client area (default: its centre).
bool ClickAt(HWND window, std::optional<POINT> clientPoint = std::nullopt);
// Real clicks on a list view row: on its label (selects it) or on its check box.
bool ClickListRow(HWND list, int row);
bool ClickListCheckBox(HWND list, int row);
// A real drag with the left button: pressed at a point of `from`, moved in
// steps (past the system's drag threshold) and released at a point of `to`.
bool DragTo(HWND from, POINT fromClient, HWND to, POINT toClient);
// WM_SETTEXT to a control of another process (an edit box of a dialog).
bool SetControlText(HWND control, const std::wstring& text);
// Clicks the tab's header and waits until the tab control reports it selected;
// clicks again (counted, see CountRepeatedClick) when a click is not taken.
bool SelectTab(HWND tab, int index);
// The same for a list view row: a click on its label until the list reports it selected.
bool SelectListRow(HWND list, int row);
// CB_SETCURSEL, then CBN_SELCHANGE to the combo's parent as the user's choice would.
bool SelectComboItem(HWND combo, int index);
// A menu item or accelerator command to a window.
bool PostCommand(HWND window, int commandId);
// Makes window the foreground window and control the focus of its thread.
bool FocusControl(HWND control);
// A key press through the system input queue (goes to the focused control),
// optionally while a modifier key (VK_MENU, VK_CONTROL, VK_SHIFT) is held.
bool PressKey(WORD virtualKey, WORD modifier = 0);
// WM_KEYDOWN/WM_KEYUP posted straight to a window.
bool PostKey(HWND window, WORD virtualKey);

// ---- Message boxes -------------------------------------------------------------

struct MessageBoxInfo {
  HWND window = nullptr;
  std::wstring caption;
  std::vector<std::wstring> texts;    // non-empty static texts
  std::vector<std::wstring> buttons;  // button captions, in window order
};

// Waits for a dialog box (class #32770) of the process; nullopt on timeout.
std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, DWORD timeoutMs = kWaitMs);
// Presses the box's button with this control ID (IDOK, IDCANCEL, ...).
bool PressMessageBoxButton(const MessageBoxInfo& box, int buttonId);

// ---- Screenshots ---------------------------------------------------------------

// Brings the window to the front and saves what the screen shows of it as a
// 24-bit BMP named fileName in ArtifactsFolder(); returns the full path.
std::optional<std::wstring> SaveScreenshot(HWND window, std::wstring_view fileName);

// ---- Registry ------------------------------------------------------------------

// A string value that exists for the lifetime of the object; the value is
// deleted afterwards (the key is left as it was found).
class ScopedRegistryValue {
 public:
  static std::unique_ptr<ScopedRegistryValue> Set(HKEY root, const std::wstring& subKey,
                                                  const std::wstring& name, const std::wstring& data);
  ~ScopedRegistryValue();
  ScopedRegistryValue(const ScopedRegistryValue&) = delete;
  ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

 private:
  ScopedRegistryValue(HKEY root, std::wstring subKey, std::wstring name)
      : root_(root), subKey_(std::move(subKey)), name_(std::move(name)) {}
  HKEY root_;
  std::wstring subKey_;
  std::wstring name_;
};

// A number or binary value set for the lifetime of the object; deleted afterwards.
class ScopedRawValue {
 public:
  static std::unique_ptr<ScopedRawValue> Dword(HKEY root, const std::wstring& subKey, const std::wstring& name,
                                               DWORD data);
  static std::unique_ptr<ScopedRawValue> Binary(HKEY root, const std::wstring& subKey, const std::wstring& name,
                                                const std::vector<BYTE>& data);
  ~ScopedRawValue();
  ScopedRawValue(const ScopedRawValue&) = delete;
  ScopedRawValue& operator=(const ScopedRawValue&) = delete;

 private:
  static std::unique_ptr<ScopedRawValue> Set(HKEY root, const std::wstring& subKey, const std::wstring& name,
                                             DWORD type, const void* data, DWORD size);
  ScopedRawValue(HKEY root, std::wstring subKey, std::wstring name)
      : root_(root), subKey_(std::move(subKey)), name_(std::move(name)) {}
  HKEY root_;
  std::wstring subKey_;
  std::wstring name_;
};

// The bytes of a binary value; nullopt when it is not there or not binary.
std::optional<std::vector<BYTE>> BinaryValue(HKEY root, const std::wstring& subKey, const std::wstring& name);

// A key that did not exist before, removed with its whole tree afterwards.
class ScopedRegistryKey {
 public:
  // Fails when the key already exists: we only remove what we made.
  static std::unique_ptr<ScopedRegistryKey> Create(HKEY root, const std::wstring& subKey);
  ~ScopedRegistryKey();
  ScopedRegistryKey(const ScopedRegistryKey&) = delete;
  ScopedRegistryKey& operator=(const ScopedRegistryKey&) = delete;

  // Sets a string value in the key or in a subkey of it (created as needed).
  bool SetString(const std::wstring& relativeKey, const std::wstring& name, const std::wstring& data);

 private:
  ScopedRegistryKey(HKEY root, std::wstring subKey) : root_(root), subKey_(std::move(subKey)) {}
  HKEY root_;
  std::wstring subKey_;
};

// A file type of the current user (HKCU\Software\Classes) whose "open"
// command is openCommand; the keys are removed afterwards. Fails when the
// extension or the ProgID is already registered for the user.
class ScopedFileType {
 public:
  static std::unique_ptr<ScopedFileType> Register(const std::wstring& extension, const std::wstring& progId,
                                                  const std::wstring& openCommand);

 private:
  explicit ScopedFileType(std::vector<std::unique_ptr<ScopedRegistryKey>> keys) : keys_(std::move(keys)) {}
  std::vector<std::unique_ptr<ScopedRegistryKey>> keys_;
};

// ---- Recorder ------------------------------------------------------------------

// An open command that runs the recorder program, which writes the opened
// file's path (and any further arguments) to outputFile, one per line.
std::wstring RecorderCommand(const std::wstring& outputFile);
// Waits until the recorder has written outputFile and returns its lines.
std::optional<std::vector<std::wstring>> WaitForRecording(const std::wstring& outputFile,
                                                          DWORD timeoutMs = kWaitMs);

}  // namespace kv::e2e
