/*
 * Lets a test drive another Windows program from outside: copy its folder, start it, find its
 * windows, read and operate their controls, take screenshots and prepare the registry. Reading
 * uses messages with a time limit; where a control fills in a structure, RemoteBuffer supplies
 * memory in the control's own process. Operating uses posted messages or real mouse and keyboard
 * input, whose success says nothing about the program's reaction, so callers wait for the effect
 * by polling through WaitUntil. Folders, processes and registry entries come from factories that
 * return null on failure, and their destructors undo the setup.
 */
#include "tests/e2e/harness.h"

#include <tlhelp32.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace kv::e2e {
namespace {

// Pause between two checks in WaitUntil, so a condition that comes true is noticed about this much
// later at worst, plus the time the check itself takes.
constexpr DWORD kPollMs = 50;
// Limit for one message, not for a whole read: ListViewRows sends several messages per row and can
// take a multiple of this.
constexpr UINT kSendTimeoutMs = 5000;

// SendMessage that cannot hang the test on a stuck program.
bool SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  DWORD_PTR answer = 0;
  // Zero means timeout or failure. The result is left untouched then, so a caller's starting value
  // survives, such as the column count of 1 in ListViewRows.
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer)) {
    return false;
  }
  result = static_cast<LRESULT>(answer);
  return true;
}

// For handles whose failure value is null, as from OpenProcess. INVALID_HANDLE_VALUE is not null
// and would be passed on to CloseHandle.
struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// HKEY is a pointer type that needs RegCloseKey instead of CloseHandle, hence a deleter of its
// own.
struct KeyCloser {
  void operator()(HKEY key) const {
    if (key) RegCloseKey(key);
  }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// Memory in another process, for messages whose lParam points at a buffer the
// control writes into.
class RemoteBuffer {
 public:
  // Allocates in the process that owns the window, and returns null when that process cannot be
  // opened or has no memory to give. Fresh pages from VirtualAllocEx are filled with zeros.
  static std::unique_ptr<RemoteBuffer> For(HWND window, size_t size) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // VM_OPERATION is needed to allocate and free, VM_READ and VM_WRITE for Read and Write.
    UniqueHandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process) return nullptr;
    void* address = VirtualAllocEx(process.get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!address) return nullptr;
    return std::unique_ptr<RemoteBuffer>(new RemoteBuffer(std::move(process), address));
  }
  // MEM_RELEASE demands a size of 0 and frees the whole block. The members are destroyed after
  // this body, so the process handle is still open here.
  ~RemoteBuffer() { VirtualFreeEx(process_.get(), address_, 0, MEM_RELEASE); }

  // Valid in the other process only: pass it in messages or structures, but never dereference it
  // here.
  char* Address() const { return static_cast<char*>(address_); }
  bool Write(size_t offset, const void* data, size_t size) const {
    SIZE_T written = 0;
    // A transfer that stops short counts as failure, so callers never work with half a structure.
    return WriteProcessMemory(process_.get(), Address() + offset, data, size, &written) && written == size;
  }
  bool Read(size_t offset, void* data, size_t size) const {
    SIZE_T read = 0;
    return ReadProcessMemory(process_.get(), Address() + offset, data, size, &read) && read == size;
  }

 private:
  RemoteBuffer(UniqueHandle process, void* address) : process_(std::move(process)), address_(address) {}
  UniqueHandle process_;
  void* address_;
};

// Room for one list cell or tab title, counted in characters with the terminator. Longer texts
// arrive cut off.
constexpr size_t kTextChars = 1024;

// Gives 0 for a window that no longer exists, so a window destroyed during an enumeration does not
// match a process filter.
DWORD ProcessOf(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return processId;
}

// Passed through EnumWindows to CollectTopLevel. A processId of 0 accepts the windows of every
// process.
struct EnumState {
  DWORD processId;
  std::vector<HWND> windows;
};

// Returns TRUE in all cases, because FALSE would end the enumeration. Hidden windows are left out;
// FindAnyWindow is the search that includes them.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  if (state->processId != 0 && ProcessOf(window) != state->processId) return TRUE;
  state->windows.push_back(window);
  return TRUE;
}

std::vector<HWND> AllTopLevel(DWORD processId) {
  EnumState state{processId, {}};
  // EnumWindows makes all its callbacks before it returns, so the state can live on the stack.
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&state));
  return state.windows;
}

// Clicks wherever the cursor is, so the caller must place it first. Press and release go in one
// SendInput call, which keeps other input from getting between them.
bool SendMouseButton(DWORD downFlag, DWORD upFlag) {
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = downFlag;
  inputs[1].type = INPUT_MOUSE;
  inputs[1].mi.dwFlags = upFlag;
  return SendInput(2, inputs, sizeof(INPUT)) == 2;
}

// Writes an uncompressed 24-bit bitmap. The pixel rows must already be padded to a multiple of
// four bytes, as SaveScreenshot does, because they are written out unchanged.
bool WriteBmp(const std::wstring& fileName, int width, int height, const std::vector<BYTE>& pixels) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as GetDIBits delivers
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(pixels.size());
  file.bfType = 0x4D42;  // "BM"
  // 14 + 40 = 54 bytes: a 24-bit bitmap has no colour table between the headers and the pixels.
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::ofstream out(fs::path(fileName), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&file), sizeof(file));
  out.write(reinterpret_cast<const char*>(&info), sizeof(info));
  out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  // A failed open or write leaves the stream in an error state that later writes do not clear, so
  // this one check covers them.
  return static_cast<bool>(out);
}

// Repeated clicks of this test program, printed when it ends.
struct RepeatedClickCount {
  int count = 0;
  ~RepeatedClickCount() {
    std::fprintf(stderr, "e2e harness: %d click(s) repeated because a window ignored the one before\n", count);
    std::fflush(stderr);
  }
};
// Static storage makes the destructor print at a normal program end. The line appears with a count
// of 0 too.
RepeatedClickCount repeatedClicks;

}  // namespace

// Checks before it sleeps, so a condition that already holds returns at once, and checks once more
// after the deadline, so a timeout of 0 still asks once. With 200 ms and a quick check it asks at
// about 0, 50, 100 and 150 ms and then a last time. The condition must bear being called
// repeatedly, and a slow one can carry the wait past the timeout, as it is not interrupted.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (GetTickCount64() < end) {
    if (done()) return true;
    Sleep(kPollMs);
  }
  return done();
}

// Marks the client area as needing paint and waits until that mark is gone, which shows that the
// window's thread has worked through what was queued before. The window must be visible, not
// minimised and not empty; otherwise there is nothing to paint and the result is false at once.
bool WaitForQueueHandled(HWND window, DWORD timeoutMs) {
  RECT client{};
  if (!IsWindowVisible(window) || IsIconic(window) || !GetClientRect(window, &client) || IsRectEmpty(&client)) {
    return false;
  }
  // WM_PAINT comes after every posted message and every input of the thread's queue.
  if (!InvalidateRect(window, nullptr, FALSE)) return false;
  // GetUpdateRect returns zero once no update region is left. FALSE keeps the query from erasing
  // the background.
  return WaitUntil([&] { return !GetUpdateRect(window, nullptr, FALSE); }, timeoutMs);
}

void CountRepeatedClick(std::string_view what) {
  ++repeatedClicks.count;
  // A string_view need not end in a null character, so the length is passed along with the
  // pointer.
  std::fprintf(stderr, "e2e harness: clicking again: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
}

int RepeatedClicks() { return repeatedClicks.count; }

// Turns a path from the build into one Windows calls accept: /build/out becomes \build\out and
// then Z:\build\out, while D:/out only becomes D:\out. Each byte is widened on its own, so the
// path must be plain ASCII.
std::wstring WindowsPathOf(std::string_view buildPath) {
  std::wstring path(buildPath.begin(), buildPath.end());
  std::replace(path.begin(), path.end(), L'/', L'\\');
  // Wine maps the Unix root to drive Z:.
  if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
  return path;
}

std::wstring ArtifactsFolder() {
  const std::wstring folder = WindowsPathOf(KV_E2E_ARTIFACTS);
  std::error_code error;
  // The error is not reported here. If the folder could not be made, writing a file into it fails,
  // and SaveScreenshot passes that on.
  fs::create_directories(fs::path(folder), error);
  return folder;
}

// ---- Program folder ------------------------------------------------------------

std::unique_ptr<ProgramFolder> ProgramFolder::CopyOf(const std::wstring& installFolder,
                                                     const std::vector<std::wstring>& leaveOut) {
  // Copies the installation into a new folder below the temp folder, then deletes the leaveOut
  // entries from the copy. Those names are relative to the copy and may be files or whole folders;
  // one that does not exist is no error, because remove_all then just removes nothing.
  wchar_t temp[MAX_PATH + 1] = {};
  if (!GetTempPathW(MAX_PATH, temp)) return nullptr;
  // Tells apart several copies made by one process, while the process id tells apart test programs
  // running side by side: process 4120 makes kve2e-4120-1, then kve2e-4120-2.
  static unsigned counter = 0;
  fs::path target;
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    target = fs::path(temp) / (L"kve2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(++counter));
    // create_directory returns false for a folder that already exists, such as a leftover from an
    // earlier process with the same id. The loop then tries the next number instead of mixing two
    // copies.
    if (fs::create_directory(target, error)) break;
    target.clear();
  }
  if (target.empty()) return nullptr;
  // The object owns the folder before anything is copied, so the early returns below also delete a
  // half-finished copy.
  auto folder = std::unique_ptr<ProgramFolder>(new ProgramFolder(target.wstring()));

  const fs::path source(installFolder);
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  if (error) return nullptr;
  for (const auto& name : leaveOut) {
    fs::remove_all(target / name, error);
    if (error) return nullptr;
  }
  return folder;
}

// Copies to exactly the path the caller names, creating missing parents, which stay behind
// afterwards. The target itself must not exist: no ProgramFolder is made for an existing one,
// since its destructor would delete what was there before.
std::unique_ptr<ProgramFolder> ProgramFolder::CopyTo(const std::wstring& installFolder, const std::wstring& target) {
  const fs::path path(target);
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error || !fs::create_directory(path, error)) return nullptr;
  auto folder = std::unique_ptr<ProgramFolder>(new ProgramFolder(path.wstring()));
  fs::copy(fs::path(installFolder), path, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  if (error) return nullptr;
  return folder;
}

ProgramFolder::~ProgramFolder() {
  // A program that just ended may still hold its file for a moment.
  WaitUntil([&] {
    std::error_code error;
    // Repeating is harmless: what an earlier round deleted stays deleted, and a folder that is
    // already gone gives no error. After the time is up the rest is left in place without a
    // message.
    fs::remove_all(fs::path(path_), error);
    return !error;
  }, 3000);
}

std::wstring ProgramFolder::File(std::wstring_view relative) const {
  return path_ + L"\\" + std::wstring(relative);
}

// An empty file gives an empty string; nullopt means it could not be opened or read. Binary mode
// keeps the \r\n pairs that ReadLines looks for.
std::optional<std::string> ReadWholeFile(const std::wstring& fileName) {
  std::ifstream in(fs::path(fileName), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<ULONGLONG> LastWriteTime(const std::wstring& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // Joins the two 32-bit halves into one count of 100-nanosecond steps, so times compare as plain
  // numbers. The high half is widened first, because shifting a 32-bit value by 32 is undefined.
  return (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Splits at \r\n; a lone \n stays inside its line. The last \r\n does not start another line:
// "a\r\n\r\nb" gives a, an empty line and b, while "a\r\n" gives just a. One line that cannot be
// converted makes the whole result nullopt.
std::optional<std::vector<std::wstring>> ReadLines(const std::wstring& fileName, UINT codePage) {
  const auto bytes = ReadWholeFile(fileName);
  if (!bytes) return std::nullopt;
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < bytes->size()) {
    size_t end = bytes->find("\r\n", start);
    if (end == std::string::npos) end = bytes->size();
    const int length = static_cast<int>(end - start);
    std::wstring line(static_cast<size_t>(length), L'\0');
    // MultiByteToWideChar fails for a length of 0, so without this check an empty line would look
    // like a conversion error.
    if (length > 0) {
      // As many wide characters as bytes are enough for UTF-8 and for single-byte code pages,
      // where no byte yields more than one. The resize then cuts the surplus.
      const int wide = MultiByteToWideChar(codePage, 0, bytes->data() + start, length, line.data(), length);
      if (wide <= 0) return std::nullopt;
      line.resize(static_cast<size_t>(wide));
    }
    lines.push_back(std::move(line));
    // After a last line without \r\n this is size + 2, which ends the loop.
    start = end + 2;
  }
  return lines;
}

// ---- Processes -----------------------------------------------------------------

namespace {
// One text per thread: ask for it on the thread that called Start, and only after Start returned
// null, since a successful start does not clear it.
thread_local std::string lastStartFailure;

// The first call measures and the second converts. Text that is empty or cannot be converted gives
// an empty string.
std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string narrow(static_cast<size_t>(std::max(size, 0)), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
  }
  return narrow;
}

std::string SystemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the function allocates the text itself and stores its address in buffer,
  // hence the cast of the pointer's address and the LocalFree below. IGNORE_INSERTS is needed
  // because some system texts hold placeholders such as %1, for which no arguments are given.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : L"no text";
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return Narrow(text);
}
}  // namespace

std::string Process::LastStartFailure() { return lastStartFailure; }

std::unique_ptr<Process> Process::Start(const std::wstring& exe, const std::wstring& args,
                                        const std::wstring& workFolder) {
  // Quotes keep a program path with spaces together as the first argument. The args are appended
  // as they are, so the caller has to quote inside them.
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!args.empty()) commandLine += L" " + args;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets the string's writable buffer.
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workFolder.c_str(), &startup, &info)) {
    // Fetched before anything else, since a later system call could overwrite it.
    const DWORD error = GetLastError();
    lastStartFailure = "cannot start " + Narrow(exe) + ": CreateProcessW failed with error " +
                       std::to_string(error) + " (" + SystemMessage(error) + ")";
    // Also in the test's output, for a caller that does not pass it on.
    std::fprintf(stderr, "%s\n", lastStartFailure.c_str());
    std::fflush(stderr);
    return nullptr;
  }
  // Only the process handle is kept. Closing the thread's handle does not stop the thread.
  CloseHandle(info.hThread);
  return std::unique_ptr<Process>(new Process(info.hProcess, info.dwProcessId));
}

// The rights cover waiting, terminating and reading the exit code. The returned object treats the
// process like one it started itself, so its destructor ends the program.
std::unique_ptr<Process> Process::Attach(DWORD processId) {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return nullptr;
  return std::unique_ptr<Process>(new Process(process, processId));
}

// Compares the full image path without regard to case, so a program of the same name in another
// folder does not match. Processes that cannot be opened are passed over, and a failed snapshot
// gives an empty list, just like no match.
std::vector<DWORD> ProcessesOfProgram(const std::wstring& imagePath) {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is filled in.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (!process) continue;
    wchar_t image[MAX_PATH * 4];
    // Goes in as the buffer's capacity and comes back as the path's length without the terminator,
    // which the comparison below relies on.
    DWORD length = MAX_PATH * 4;
    if (QueryFullProcessImageNameW(process, 0, image, &length) &&
        CompareStringOrdinal(image, static_cast<int>(length), imagePath.c_str(), static_cast<int>(imagePath.size()),
                             TRUE) == CSTR_EQUAL) {
      ids.push_back(entry.th32ProcessID);
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return ids;
}

// Returns 0 when the time runs out. Looks at least once, even with a timeout of 0, and takes the
// first id of the snapshot when several processes match.
DWORD WaitForProcessOfProgram(const std::wstring& imagePath, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    const std::vector<DWORD> ids = ProcessesOfProgram(imagePath);
    if (!ids.empty()) return ids.front();
    if (GetTickCount64() >= end) return 0;
    Sleep(100);
  }
}

Process::~Process() {
  // Must come before CloseHandle, because Stop waits on the handle and may terminate the process
  // through it. A program that ignores the request to close therefore holds up this destructor.
  Stop();
  CloseHandle(process_);
}

// A timeout of 0 just asks for the present state. False stands for a timeout as well as for a
// failed wait.
bool Process::WaitForExit(DWORD timeoutMs) const {
  return WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
}

std::optional<DWORD> Process::ExitCode() const {
  DWORD code = 0;
  // GetExitCodeProcess also succeeds for a running process, with the code STILL_ACTIVE (259), so
  // the exit has to be established first.
  if (!HasExited() || !GetExitCodeProcess(process_, &code)) return std::nullopt;
  return code;
}

// Asks every visible top-level window to close and terminates the process with exit code 1 if it
// has not ended in time. True means it ended without force; after a forced end the answer is false
// although the process is gone. Without a visible window nobody receives the request, and the full
// timeout passes first. The two waits together can take twice closeTimeoutMs.
bool Process::Stop(DWORD closeTimeoutMs) {
  if (HasExited()) return true;
  // Posted and not sent, so a stuck program cannot block the loop.
  for (HWND window : AllTopLevel(id_)) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForExit(closeTimeoutMs)) return true;
  TerminateProcess(process_, 1);
  // TerminateProcess returns before the process is really gone. Waiting gives it time to let go of
  // its files, which ProgramFolder's destructor has to delete.
  WaitForExit(closeTimeoutMs);
  return false;
}

std::vector<HWND> TopLevelWindows(DWORD processId) { return AllTopLevel(processId); }

// The caption must match exactly, including case, and hidden windows are left out. Each candidate
// is asked for its text by message, so an unresponsive window slows the search down.
std::vector<HWND> WindowsWithCaption(std::wstring_view caption, DWORD processId) {
  std::vector<HWND> found;
  for (HWND window : AllTopLevel(processId)) {
    if (WindowText(window) == caption) found.push_back(window);
  }
  return found;
}

// Returns null when no visible window with this caption turned up in time. With several, the first
// one enumerated is taken.
HWND WaitForWindow(std::wstring_view caption, DWORD processId, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] {
    const auto windows = WindowsWithCaption(caption, processId);
    if (!windows.empty()) found = windows.front();
    return found != nullptr;
  }, timeoutMs);
  return found;
}

namespace {
HWND FindAnyWindow(std::wstring_view caption, DWORD processId) {
  // FindWindowExW needs a null-terminated string, which a string_view does not promise.
  const std::wstring text(caption);
  HWND window = nullptr;
  // Passing the last window found continues the search behind it, so windows of other processes
  // with the same caption are passed over. Hidden windows are found too.
  while ((window = FindWindowExW(nullptr, window, nullptr, text.c_str())) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (processId == 0 || owner == processId) return window;
  }
  return nullptr;
}
}  // namespace

HWND WaitForAnyWindow(std::wstring_view caption, DWORD processId, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindAnyWindow(caption, processId)) != nullptr; }, timeoutMs);
  return found;
}

// A window that is merely hidden still counts as present, because FindAnyWindow sees it as well.
bool WaitForWindowGone(std::wstring_view caption, DWORD processId, DWORD timeoutMs) {
  return WaitUntil([&] { return FindAnyWindow(caption, processId) == nullptr; }, timeoutMs);
}

bool WaitForWindowDestroyed(HWND window, DWORD timeoutMs) {
  return WaitUntil([&] { return IsWindow(window) == FALSE; }, timeoutMs);
}

// ---- Reading controls ----------------------------------------------------------

std::wstring WindowText(HWND window) {
  // Uses messages because GetWindowTextW does not fetch the text of a control in another process.
  // An empty result can mean no text, a timeout or a failure.
  LRESULT length = 0;
  if (!SendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0, length) || length <= 0) return {};
  // One more for the terminator that WM_GETTEXT writes. Its answer does not count the terminator,
  // so the resize below removes it.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  LRESULT copied = 0;
  if (!SendWithTimeout(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), copied)) return {};
  text.resize(static_cast<size_t>(std::max<LRESULT>(copied, 0)));
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<size_t>(std::max(length, 0)));
}

namespace {
// Records each control as it is at this moment; later changes in the program do not show in the
// entries. Reading the text sends messages to the control while the enumeration is running.
BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  auto* controls = reinterpret_cast<std::vector<ControlInfo>*>(param);
  ControlInfo info;
  info.window = window;
  info.className = ClassName(window);
  info.id = GetDlgCtrlID(window);
  info.text = WindowText(window);
  info.visible = IsWindowVisible(window) != FALSE;
  GetWindowRect(window, &info.screenRect);
  controls->push_back(std::move(info));
  return TRUE;
}
}  // namespace

std::vector<ControlInfo> ListControls(HWND parent) {
  std::vector<ControlInfo> controls;
  // EnumChildWindows already walks every level, parents before their children.
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&controls));
  return controls;
}

namespace {
struct ControlSearch {
  int id;
  HWND found;
};

BOOL CALLBACK MatchControlId(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ControlSearch*>(param);
  if (GetDlgCtrlID(window) != search->id) return TRUE;
  // Returning FALSE after this ends the enumeration, so of several controls with the same id the
  // first one enumerated wins.
  search->found = window;
  return FALSE;
}
}  // namespace

// Searches every level below the parent, whereas GetDlgItem looks at direct children only. Null
// means no control has the id.
HWND FindControl(HWND parent, int id) {
  ControlSearch search{id, nullptr};
  EnumChildWindows(parent, MatchControlId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// An empty list means a combo without items; nullopt means that it did not answer or reported an
// error, even if that happened after some items had been read.
std::optional<std::vector<std::wstring>> ComboItems(HWND combo) {
  LRESULT count = 0;
  if (!SendWithTimeout(combo, CB_GETCOUNT, 0, 0, count) || count < 0) return std::nullopt;
  std::vector<std::wstring> items;
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = 0;
    if (!SendWithTimeout(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0, length) || length < 0) {
      return std::nullopt;
    }
    // The system copies CB_GETLBTEXT across processes for combos that keep strings.
    std::wstring item(static_cast<size_t>(length) + 1, L'\0');
    LRESULT copied = 0;
    if (!SendWithTimeout(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()),
                         copied) ||
        copied < 0) {
      return std::nullopt;
    }
    item.resize(static_cast<size_t>(copied));
    items.push_back(std::move(item));
  }
  return items;
}

// CB_ERR stands both for no selection and for a combo that did not answer.
int ComboSelection(HWND combo) {
  LRESULT selection = CB_ERR;
  if (!SendWithTimeout(combo, CB_GETCURSEL, 0, 0, selection)) return CB_ERR;
  return static_cast<int>(selection);
}

// Reads the texts, the check state and the image row by row through a single remote buffer. Any
// failure gives nullopt and no partial rows. The row count is taken once at the start, so the list
// should have stopped changing.
std::optional<std::vector<ListRow>> ListViewRows(HWND list) {
  LRESULT rowCount = 0;
  if (!SendWithTimeout(list, LVM_GETITEMCOUNT, 0, 0, rowCount) || rowCount < 0) return std::nullopt;
  LRESULT header = 0;
  // Stays 1 for a list without a header, or one whose header does not answer: the item's own text
  // is there in any case.
  LRESULT columnCount = 1;
  if (SendWithTimeout(list, LVM_GETHEADER, 0, 0, header) && header != 0) {
    SendWithTimeout(reinterpret_cast<HWND>(header), HDM_GETITEMCOUNT, 0, 0, columnCount);
    columnCount = std::max<LRESULT>(columnCount, 1);
  }

  // The item structure followed by its text buffer, both in the list's process.
  const size_t textOffset = sizeof(LVITEMW);
  auto remote = RemoteBuffer::For(list, textOffset + kTextChars * sizeof(wchar_t));
  if (!remote) return std::nullopt;

  std::vector<ListRow> rows;
  for (LRESULT row = 0; row < rowCount; ++row) {
    ListRow result;
    for (LRESULT column = 0; column < columnCount; ++column) {
      LVITEMW item{};
      item.iSubItem = static_cast<int>(column);
      // The list writes the text itself, so this has to be an address in its process, just behind
      // the structure.
      item.pszText = reinterpret_cast<LPWSTR>(remote->Address() + textOffset);
      item.cchTextMax = static_cast<int>(kTextChars);
      const wchar_t empty = L'\0';
      // The text is emptied before each request, so that a cell for which the list writes nothing
      // does not repeat the text of the cell before.
      if (!remote->Write(0, &item, sizeof(item)) || !remote->Write(textOffset, &empty, sizeof(empty))) {
        return std::nullopt;
      }
      LRESULT length = 0;
      if (!SendWithTimeout(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                           reinterpret_cast<LPARAM>(remote->Address()), length)) {
        return std::nullopt;
      }
      std::wstring text(kTextChars, L'\0');
      if (!remote->Read(textOffset, text.data(), kTextChars * sizeof(wchar_t))) return std::nullopt;
      // The whole buffer was read, so the text is cut at its terminator. wcsnlen stays inside the
      // buffer even if there is none.
      text.resize(wcsnlen(text.c_str(), kTextChars));
      result.columns.push_back(std::move(text));
    }
    LRESULT state = 0;
    if (!SendWithTimeout(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK, state)) {
      return std::nullopt;
    }
    // State image 2 is the checked box, 1 the empty one.
    result.checked = ((static_cast<UINT>(state) & LVIS_STATEIMAGEMASK) >> 12) == 2;
    // The image needs a request of its own, as LVM_GETITEMTEXTW delivers just the text. It can
    // overwrite the start of the buffer because the row's texts have been copied out by now.
    LVITEMW imageItem{};
    imageItem.mask = LVIF_IMAGE;
    imageItem.iItem = static_cast<int>(row);
    LRESULT gotImage = 0;
    if (!remote->Write(0, &imageItem, sizeof(imageItem)) ||
        !SendWithTimeout(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote->Address()), gotImage) ||
        !remote->Read(0, &imageItem, sizeof(imageItem))) {
      return std::nullopt;
    }
    if (gotImage) result.image = imageItem.iImage;
    rows.push_back(std::move(result));
  }
  return rows;
}

// Gives the chosen part of a row, such as LVIR_LABEL, in the list's client coordinates, which
// ClickAt expects. Nullopt also covers a row that does not exist.
std::optional<RECT> ListViewRowRect(HWND list, int row, int part) {
  auto remote = RemoteBuffer::For(list, sizeof(RECT));
  if (!remote) return std::nullopt;
  RECT rect{};
  rect.left = part;  // LVM_GETITEMRECT takes the part in the rectangle
  LRESULT ok = 0;
  if (!remote->Write(0, &rect, sizeof(rect)) ||
      !SendWithTimeout(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote->Address()),
                       ok) ||
      !ok || !remote->Read(0, &rect, sizeof(rect))) {
    return std::nullopt;
  }
  return rect;
}

int ListViewSelection(HWND list) {
  LRESULT row = -1;
  // Starting at -1 searches from the first row on, so the first selected row is returned. The
  // answer -1 means that none is selected, the same value as for a failure.
  if (!SendWithTimeout(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED, row)) return -1;
  return static_cast<int>(row);
}

int TabSelection(HWND tab) {
  LRESULT selection = -1;
  if (!SendWithTimeout(tab, TCM_GETCURSEL, 0, 0, selection)) return -1;
  return static_cast<int>(selection);
}

// Works like ListViewRows: one remote buffer holds the structure and its text, and the text is
// emptied before each tab so that no title carries over. One tab that cannot be read makes the
// whole result nullopt.
std::optional<std::vector<std::wstring>> TabTexts(HWND tab) {
  LRESULT count = 0;
  if (!SendWithTimeout(tab, TCM_GETITEMCOUNT, 0, 0, count) || count < 0) return std::nullopt;
  const size_t textOffset = sizeof(TCITEMW);
  auto remote = RemoteBuffer::For(tab, textOffset + kTextChars * sizeof(wchar_t));
  if (!remote) return std::nullopt;
  std::vector<std::wstring> texts;
  for (LRESULT i = 0; i < count; ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<LPWSTR>(remote->Address() + textOffset);
    item.cchTextMax = static_cast<int>(kTextChars);
    const wchar_t empty = L'\0';
    LRESULT ok = 0;
    if (!remote->Write(0, &item, sizeof(item)) || !remote->Write(textOffset, &empty, sizeof(empty)) ||
        !SendWithTimeout(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote->Address()),
                         ok) ||
        !ok) {
      return std::nullopt;
    }
    std::wstring text(kTextChars, L'\0');
    if (!remote->Read(textOffset, text.data(), kTextChars * sizeof(wchar_t))) return std::nullopt;
    text.resize(wcsnlen(text.c_str(), kTextChars));
    texts.push_back(std::move(text));
  }
  return texts;
}

// ---- Operating controls --------------------------------------------------------

// A null window would post to our own thread and report success.
bool ClickButton(HWND button) { return button && PostMessageW(button, BM_CLICK, 0, 0); }

// Moves the real cursor to the given client point, or to the window's centre, and clicks. The
// click goes to whatever window lies on top there, so the target's main window is brought forward
// first. True says that the input was queued, not that the window reacted; SelectTab and
// SelectListRow therefore check the effect.
bool ClickAt(HWND window, std::optional<POINT> clientPoint) {
  POINT point{};
  if (clientPoint) {
    point = *clientPoint;
  } else {
    RECT client{};
    if (!GetClientRect(window, &client)) return false;
    point = {(client.right - client.left) / 2, (client.bottom - client.top) / 2};
  }
  if (!ClientToScreen(window, &point)) return false;
  SetForegroundWindow(GetAncestor(window, GA_ROOT));
  if (!SetCursorPos(point.x, point.y)) return false;
  return SendMouseButton(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
}

// Drags with the real mouse in small timed steps, because programs recognise a drag by the mouse
// moves that follow the press, and a target window reacts to moves above it.
bool DragTo(HWND from, POINT fromClient, HWND to, POINT toClient) {
  POINT start = fromClient;
  POINT end = toClient;
  // The two points may belong to different windows, so both are turned into screen coordinates,
  // where one path can join them.
  if (!ClientToScreen(from, &start) || !ClientToScreen(to, &end)) return false;
  SetForegroundWindow(GetAncestor(from, GA_ROOT));
  const auto moveTo = [](POINT at) {
    if (!SetCursorPos(at.x, at.y)) return false;
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;  // a zero move still reports the new position
    return SendInput(1, &move, sizeof(INPUT)) == 1;
  };
  if (!moveTo(start)) return false;
  INPUT press{};
  press.type = INPUT_MOUSE;
  press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  if (SendInput(1, &press, sizeof(INPUT)) != 1) return false;
  // Gives the program time to handle the press before the first move.
  Sleep(100);
  constexpr int kSteps = 10;
  for (int step = 1; step <= kSteps; ++step) {
    // From x = 100 to 250 the first step lands on 115 and the tenth exactly on 250. Multiplying
    // before dividing keeps short distances alive: 5 pixels at step 5 give 25 / 10 = 2, while 5 /
    // 10 alone would be 0.
    const POINT at{start.x + (end.x - start.x) * step / kSteps, start.y + (end.y - start.y) * step / kSteps};
    if (!moveTo(at)) return false;
    Sleep(50);
  }
  INPUT release{};
  release.type = INPUT_MOUSE;
  release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(1, &release, sizeof(INPUT)) == 1;
}

// The system carries the string of WM_SETTEXT into the other process, so no RemoteBuffer is
// needed. True means that the message was handled in time, not that the control took the text.
bool SetControlText(HWND control, const std::wstring& text) {
  DWORD_PTR result = 0;
  return control && SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                                        kWaitMs, &result) != 0;
}

// Aims at the middle of the label, which keeps the click away from the check box. The row must be
// in view, as nothing here scrolls to it.
bool ClickListRow(HWND list, int row) {
  const auto label = ListViewRowRect(list, row, LVIR_LABEL);
  return label && ClickAt(list, POINT{(label->left + label->right) / 2, (label->top + label->bottom) / 2});
}

bool ClickListCheckBox(HWND list, int row) {
  const auto bounds = ListViewRowRect(list, row, LVIR_BOUNDS);
  // The check box is the state image at the row's left edge, 16 pixels wide.
  constexpr int kStateImageCentre = 8;
  return bounds && ClickAt(list, POINT{bounds->left + kStateImageCentre, (bounds->top + bounds->bottom) / 2});
}

// Returns at once, without a click, when the tab is already selected. Otherwise it clicks the
// middle of the tab's header and waits for the control to report the new selection.
bool SelectTab(HWND tab, int index) {
  if (TabSelection(tab) == index) return true;
  auto remote = RemoteBuffer::For(tab, sizeof(RECT));
  if (!remote) return false;
  LRESULT ok = 0;
  // The answer is zero for an index that does not exist, which ends the attempt before anything is
  // clicked.
  if (!SendWithTimeout(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote->Address()),
                       ok) ||
      !ok) {
    return false;
  }
  RECT header{};
  if (!remote->Read(0, &header, sizeof(header))) return false;
  const POINT centre{(header.left + header.right) / 2, (header.top + header.bottom) / 2};
  // Under a busy Wine a click now and then never reaches the tab; click again
  // rather than fail the test on it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) CountRepeatedClick("tab " + std::to_string(index) + " was not selected by the click before");
    if (!ClickAt(tab, centre)) return false;
    // Each of the three attempts waits a third of kWaitMs, so together they take about as long as
    // one ordinary wait.
    if (WaitUntil([&] { return TabSelection(tab) == index; }, kWaitMs / 3)) return true;
  }
  return false;
}

bool SelectListRow(HWND list, int row) {
  // ListViewSelection answers -1 when nothing is selected, so a negative row could pass for a
  // selected one.
  if (row < 0) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) CountRepeatedClick("row " + std::to_string(row) + " was not selected by the click before");
    if (!ClickListRow(list, row)) return false;
    // ListViewSelection reports the first selected row, so with several selected the wait succeeds
    // only if this row is the topmost of them.
    if (WaitUntil([&] { return ListViewSelection(list) == row; }, kWaitMs / 3)) return true;
  }
  return false;
}

// CB_SETCURSEL changes the selection without sending CBN_SELCHANGE, so the notification is posted
// to the parent as if the user had chosen. Without it the program would show the new item but not
// act on it. An index past the end is answered with CB_ERR and gives false.
bool SelectComboItem(HWND combo, int index) {
  LRESULT selected = CB_ERR;
  if (!SendWithTimeout(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0, selected) || selected != index) {
    return false;
  }
  // The control's id goes in the low word and the notification code in the high word: id 1005 with
  // CBN_SELCHANGE (1) gives 0x000103ED.
  const WPARAM notification = MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE);
  return PostMessageW(GetParent(combo), WM_COMMAND, notification, reinterpret_cast<LPARAM>(combo)) != FALSE;
}

// A high word and an lParam of 0 are what a menu choice looks like. The command is posted, so this
// returns before it runs and is not held up by a dialog the command opens.
bool PostCommand(HWND window, int commandId) {
  return window && PostMessageW(window, WM_COMMAND, MAKEWPARAM(commandId, 0), 0);
}

bool FocusControl(HWND control) {
  const DWORD targetThread = GetWindowThreadProcessId(control, nullptr);
  const DWORD ownThread = GetCurrentThreadId();
  // Sharing the input state lets SetFocus reach a window of another thread.
  const bool attached = AttachThreadInput(ownThread, targetThread, TRUE) != FALSE;
  SetForegroundWindow(GetAncestor(control, GA_ROOT));
  SetFocus(control);
  if (attached) AttachThreadInput(ownThread, targetThread, FALSE);
  return WaitUntil([&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    // GetFocus would tell only about this thread's input, so the target thread's focus is asked
    // for. This works without shared input, which has already been ended by now.
    return GetGUIThreadInfo(targetThread, &info) && info.hwndFocus == control;
  }, 2000);
}

// Sends real keyboard input to whatever window has the focus, so call FocusControl first. A
// modifier of 0 means none; with Ctrl and S the order is Ctrl down, S down, S up, Ctrl up, all in
// one call so that no other input gets in between.
bool PressKey(WORD virtualKey, WORD modifier) {
  const auto key = [](WORD vk, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    return input;
  };
  std::vector<INPUT> inputs;
  if (modifier) inputs.push_back(key(modifier, 0));
  inputs.push_back(key(virtualKey, 0));
  inputs.push_back(key(virtualKey, KEYEVENTF_KEYUP));
  if (modifier) inputs.push_back(key(modifier, KEYEVENTF_KEYUP));
  const auto count = static_cast<UINT>(inputs.size());
  return SendInput(count, inputs.data(), sizeof(INPUT)) == count;
}

// Posts the key straight to the window, which needs no focus. The keyboard state does not change,
// so a modifier cannot be expressed this way.
bool PostKey(HWND window, WORD virtualKey) {
  if (!window) return false;
  const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  // The low word is the repeat count, 1, and the scan code starts at bit 16. Enter, with scan code
  // 0x1C, gives 0x001C0001.
  const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
  // A release also sets bit 30, the key was down before, and bit 31, the key is going up:
  // 0xC01C0001 for Enter.
  const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
  return PostMessageW(window, WM_KEYDOWN, virtualKey, down) && PostMessageW(window, WM_KEYUP, virtualKey, up);
}

// ---- Message boxes -------------------------------------------------------------

std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, DWORD timeoutMs) {
  HWND box = nullptr;
  WaitUntil([&] {
    for (HWND window : AllTopLevel(processId)) {
      // #32770 is the system's class for dialogs in general, so any visible dialog of the process
      // matches, not only message boxes.
      if (ClassName(window) == L"#32770") {
        box = window;
        return true;
      }
    }
    return false;
  }, timeoutMs);
  if (!box) return std::nullopt;
  MessageBoxInfo info;
  info.window = box;
  info.caption = WindowText(box);
  for (const auto& control : ListControls(box)) {
    // The icon of a message box is a Static control without text, so empty ones are skipped. Class
    // names are not case-sensitive in Windows, hence the comparison.
    if (_wcsicmp(control.className.c_str(), L"Static") == 0 && !control.text.empty()) {
      info.texts.push_back(control.text);
    } else if (_wcsicmp(control.className.c_str(), L"Button") == 0) {
      info.buttons.push_back(control.text);
    }
  }
  return info;
}

// Takes the standard ids such as IDOK or IDYES. The click is posted, so the box may still be open
// on return; false means that it has no such button or is already gone.
bool PressMessageBoxButton(const MessageBoxInfo& box, int buttonId) {
  HWND button = GetDlgItem(box.window, buttonId);
  return button && ClickButton(button);
}

// ---- Screenshots ---------------------------------------------------------------

std::optional<std::wstring> SaveScreenshot(HWND window, std::wstring_view fileName) {
  // The picture is copied from the screen, so anything in front of the window would be in it. That
  // is why the window is raised and redrawn first.
  SetForegroundWindow(window);
  BringWindowToTop(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);  // let the program paint
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return std::nullopt;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return std::nullopt;

  HDC screen = GetDC(nullptr);
  if (!screen) return std::nullopt;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  bool ok = memory && bitmap;
  std::vector<BYTE> pixels;
  if (ok) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
    // GetDIBits requires that the bitmap is not selected into a device context, so the previous
    // one is put back first.
    SelectObject(memory, previous);
  }
  if (ok) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Bitmap rows are padded to a multiple of four bytes. A width of 101 needs 303 bytes: 303 + 3
    // = 306, rounded down to 304.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    pixels.resize(stride * static_cast<size_t>(height));
    // Returns the number of rows copied, so anything but the full height is a failure.
    ok = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) == height;
  }
  // From the first allocation on, failures are carried in ok and not returned early, so this
  // cleanup runs in every case.
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!ok) return std::nullopt;

  const std::wstring path = ArtifactsFolder() + L"\\" + std::wstring(fileName);
  if (!WriteBmp(path, width, height, pixels)) return std::nullopt;
  return path;
}

// ---- Registry ------------------------------------------------------------------

std::unique_ptr<ScopedRegistryValue> ScopedRegistryValue::Set(HKEY root, const std::wstring& subKey,
                                                              const std::wstring& name, const std::wstring& data) {
  // Creates the key if necessary and writes a string value. The destructor deletes the value but
  // leaves the key. An existing value is replaced and not put back later, so use a name that has
  // no value yet.
  HKEY raw = nullptr;
  if (RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  UniqueKey key(raw);
  // The size is in bytes and includes the terminator: "abc" takes (3 + 1) * 2 = 8.
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  if (RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return std::unique_ptr<ScopedRegistryValue>(new ScopedRegistryValue(root, subKey, name));
}

ScopedRegistryValue::~ScopedRegistryValue() { RegDeleteKeyValueW(root_, subKey_.c_str(), name_.c_str()); }

std::unique_ptr<ScopedRawValue> ScopedRawValue::Set(HKEY root, const std::wstring& subKey, const std::wstring& name,
                                                    DWORD type, const void* data, DWORD size) {
  // Creates a missing key as well. Type and bytes are stored as given, so a test can also write
  // values that do not fit their type.
  if (RegSetKeyValueW(root, subKey.c_str(), name.c_str(), type, data, size) != ERROR_SUCCESS) return nullptr;
  return std::unique_ptr<ScopedRawValue>(new ScopedRawValue(root, subKey, name));
}

std::unique_ptr<ScopedRawValue> ScopedRawValue::Dword(HKEY root, const std::wstring& subKey, const std::wstring& name,
                                                      DWORD data) {
  return Set(root, subKey, name, REG_DWORD, &data, sizeof(data));
}

std::unique_ptr<ScopedRawValue> ScopedRawValue::Binary(HKEY root, const std::wstring& subKey,
                                                       const std::wstring& name, const std::vector<BYTE>& data) {
  return Set(root, subKey, name, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}

ScopedRawValue::~ScopedRawValue() { RegDeleteKeyValueW(root_, subKey_.c_str(), name_.c_str()); }

std::optional<std::vector<BYTE>> BinaryValue(HKEY root, const std::wstring& subKey, const std::wstring& name) {
  DWORD size = 0;
  // Without a buffer the call only reports the size. The type filter turns a value of another type
  // into a failure, so it gives nullopt just like a missing one.
  if (RegGetValueW(root, subKey.c_str(), name.c_str(), RRF_RT_REG_BINARY, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<BYTE> data(size);
  if (RegGetValueW(root, subKey.c_str(), name.c_str(), RRF_RT_REG_BINARY, nullptr, data.data(), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The second call sets size to what it really delivered, which can be less if the value shrank
  // in between.
  data.resize(size);
  return data;
}

std::unique_ptr<ScopedRegistryKey> ScopedRegistryKey::Create(HKEY root, const std::wstring& subKey) {
  HKEY raw = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &raw, &disposition) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  UniqueKey key(raw);
  // The destructor deletes the key with everything below it, so a key that existed before must not
  // be taken over. Its contents would be lost.
  if (disposition != REG_CREATED_NEW_KEY) return nullptr;
  return std::unique_ptr<ScopedRegistryKey>(new ScopedRegistryKey(root, subKey));
}

// Removes the key itself together with everything below it.
ScopedRegistryKey::~ScopedRegistryKey() { RegDeleteTreeW(root_, subKey_.c_str()); }

// An empty relativeKey means this key itself, and an empty name means the key's default value.
// Missing keys on the way are created; they lie below this key, so the destructor removes them
// too.
bool ScopedRegistryKey::SetString(const std::wstring& relativeKey, const std::wstring& name,
                                  const std::wstring& data) {
  const std::wstring path = relativeKey.empty() ? subKey_ : subKey_ + L"\\" + relativeKey;
  HKEY raw = nullptr;
  if (RegCreateKeyExW(root_, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  UniqueKey key(raw);
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key.get(), name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(data.c_str()), bytes) == ERROR_SUCCESS;
}

namespace {
// Makes the two entries that open a file type: the extension's default value names progId, and
// progId's shell\open\command holds the command. The extension is used as given, so it must
// include its dot. On failure the result is empty, and keys made so far delete themselves as their
// pointers go out of scope.
std::vector<std::unique_ptr<ScopedRegistryKey>> RegisterFileTypeUnder(HKEY root, const std::wstring& extension,
                                                                     const std::wstring& progId,
                                                                     const std::wstring& openCommand) {
  const std::wstring classes = L"Software\\Classes\\";
  // The program entry comes first, so the extension never points to a type that is not there yet.
  auto progIdKey = ScopedRegistryKey::Create(root, classes + progId);
  if (!progIdKey || !progIdKey->SetString(L"shell\\open\\command", L"", openCommand)) return {};
  // Fails when the extension is already registered under this root, so an existing association is
  // left as it was.
  auto extensionKey = ScopedRegistryKey::Create(root, classes + extension);
  if (!extensionKey || !extensionKey->SetString(L"", L"", progId)) return {};
  std::vector<std::unique_ptr<ScopedRegistryKey>> keys;
  keys.push_back(std::move(extensionKey));
  keys.push_back(std::move(progIdKey));
  return keys;
}
}  // namespace

std::unique_ptr<ScopedFileType> ScopedFileType::Register(const std::wstring& extension, const std::wstring& progId,
                                                         const std::wstring& openCommand) {
  // The user's entry is required. The machine's entry below is optional: if it cannot be made, the
  // list that comes back is empty and nothing is added.
  auto keys = RegisterFileTypeUnder(HKEY_CURRENT_USER, extension, progId, openCommand);
  if (keys.empty()) return nullptr;
  // Wine's HKEY_CLASSES_ROOT shows only the machine's classes, so the type goes
  // there too when the machine does not have it yet (Windows prefers the
  // user's anyway).
  for (auto& key : RegisterFileTypeUnder(HKEY_LOCAL_MACHINE, extension, progId, openCommand)) {
    keys.push_back(std::move(key));
  }
  return std::unique_ptr<ScopedFileType>(new ScopedFileType(std::move(keys)));
}

// ---- Recorder ------------------------------------------------------------------

std::wstring RecorderCommand(const std::wstring& outputFile) {
  // The shell puts the opened file in place of %1. The quotes around all three parts keep paths
  // with spaces whole.
  return L"\"" + WindowsPathOf(KV_E2E_RECORDER) + L"\" \"" + outputFile + L"\" \"%1\"";
}

// A file left over from an earlier run would end the wait at once, so outputFile must not exist
// beforehand. Nullopt means either that nothing arrived in time or that the file could not be
// read.
std::optional<std::vector<std::wstring>> WaitForRecording(const std::wstring& outputFile, DWORD timeoutMs) {
  // The recorder moves its finished file into place, so existence means complete.
  if (!WaitUntil([&] { return GetFileAttributesW(outputFile.c_str()) != INVALID_FILE_ATTRIBUTES; }, timeoutMs)) {
    return std::nullopt;
  }
  return ReadLines(outputFile, CP_UTF8);
}

}  // namespace kv::e2e
