/*
 * Downloads one address by GET into a file, so that the target name changes only once the whole
 * body has arrived. Get splits the address, sends the request and checks the status and announced
 * length before it opens a side file for the body. A deadline fixed at the start governs the
 * receiving loop. The handles and the side file belong to locals of Get, so an early return closes
 * the handles and removes the file.
 */
#include "win32/http.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "win32/error_text.h"
#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::win {

namespace {

struct InternetTraits {
  using Value = HINTERNET;
  static Value None() { return nullptr; }
  static void Close(Value v) { WinHttpCloseHandle(v); }
};
using UniqueInternet = UniqueHandle<InternetTraits>;

// The texts of WinHTTP's own error codes are in the message table of winhttp.dll, so ErrorText is
// given that module.
std::string SystemText(DWORD code) {
  return ErrorText(code, GetModuleHandleW(L"winhttp.dll")) + " (" + std::to_string(code) + ")";
}

// Must directly follow the failing call, before another system call replaces the thread's last
// error.
bool LastError(std::string& error) {
  error = SystemText(GetLastError());
  return false;
}

// Milliseconds left, but at least 1, because WinHTTP takes a timeout of 0 as no limit. With a
// deadline of 5000, a clock of 4200 gives 800 and a clock of 5000 or later gives 1.
DWORD Remaining(ULONGLONG deadline) {
  const ULONGLONG now = GetTickCount64();
  return now >= deadline ? 1 : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 0x7FFFFFFF));
}

// The body so far, removed unless it is handed over whole.
class PartFile {
 public:
  explicit PartFile(std::wstring path) : path_(std::move(path)) {}
  ~PartFile() {
    // The file is open without sharing, so it must be closed before it can be deleted.
    file_.Reset();
    if (!kept_) DeleteFileW(path_.c_str());
  }
  bool Open() {
    file_.Reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.Valid();
  }
  bool Write(const char* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file_.Get(), data, size, &written, nullptr) && written == size;
  }
  // Flushes and closes before the rename: the data is on disk before the target name refers to it,
  // and the unshared handle would block the move. kept_ is set last, so after a failed step the
  // destructor still removes the part file.
  bool MoveTo(const std::wstring& target) {
    if (!FlushFileBuffers(file_.Get())) return false;
    file_.Reset();
    if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return false;
    kept_ = true;
    return true;
  }

 private:
  std::wstring path_;
  UniqueFile file_;
  bool kept_ = false;
};

// The parts of an http or https address that a request needs.
struct Address {
  std::wstring host;
  std::wstring path;  // with the query
  INTERNET_PORT port = 0;
  bool secure = false;
};

bool ParseAddress(std::string_view url, Address& address, std::string& error) {
  const std::wstring wide = Widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // A length of -1 with a null pointer asks for pointers into wide instead of copies. The parts
  // are therefore not null-terminated and must be copied by length while wide lives.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) || parts.dwHostNameLength == 0) {
    error = "Not an HTTP address: " + std::string(url);
    return false;
  }
  address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  address.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The extra info begins with the question mark, so the path /a and the query ?v=2 join to
  // /a?v=2.
  if (parts.lpszExtraInfo) address.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (address.path.empty()) address.path = L"/";
  address.port = parts.nPort;
  address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return true;
}

// A GET sent and its answer's header received; the three handles live as long as it.
struct OpenRequest {
  // Destroyed in reverse order, so each handle closes before the one it was made from.
  UniqueInternet session;
  UniqueInternet connection;
  UniqueInternet request;
};

bool SendGet(const Address& address, uint32_t timeLimitMs, OpenRequest& open, std::string& error) {
  open.session.Reset(WinHttpOpen(L"Kelvane6", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
  if (!open.session) return LastError(error);
  // The timeouts are signed ints, hence the cap. They are set on the session first because the
  // handles made from it later inherit them.
  const int limit = static_cast<int>(std::min<uint32_t>(timeLimitMs, 0x7FFFFFFF));
  WinHttpSetTimeouts(open.session.Get(), limit, limit, limit, limit);
  open.connection.Reset(WinHttpConnect(open.session.Get(), address.host.c_str(), address.port, 0));
  if (!open.connection) return LastError(error);
  open.request.Reset(WinHttpOpenRequest(open.connection.Get(), L"GET", address.path.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        address.secure ? WINHTTP_FLAG_SECURE : 0));
  if (!open.request) return LastError(error);
  if (!WinHttpSendRequest(open.request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(open.request.Get(), nullptr))
    return LastError(error);
  return true;
}

// The answer's status is not an error and its announced length (when there is
// one, in `total`) is within the limit.
bool CheckAnswer(HINTERNET request, uint64_t maxBytes, std::optional<uint64_t>& total, std::string& error) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return LastError(error);
  if (status >= 400) {
    error = "The server answered with status " + std::to_string(status) + ".";
    return false;
  }
  // A missing length header is no error: total stays empty, and ReceiveBody finds an overlong body
  // by counting.
  wchar_t lengthText[32] = {};
  DWORD lengthSize = sizeof(lengthText);
  if (WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, lengthText,
                          &lengthSize, WINHTTP_NO_HEADER_INDEX)) {
    total = wcstoull(lengthText, nullptr, 10);
  }
  if (total && *total > maxBytes) {
    error = "The answer is larger than allowed (" + std::to_string(*total) + " bytes).";
    return false;
  }
  return true;
}

// The body into `part`, within the size limit and by the deadline; a body
// shorter than announced is a broken connection.
bool ReceiveBody(HINTERNET request, PartFile& part, uint64_t maxBytes, std::optional<uint64_t> total,
                 ULONGLONG deadline, uint32_t timeLimitMs, const HttpProgress& progress, std::string& error) {
  std::vector<char> buffer(64 * 1024);
  uint64_t received = 0;
  for (;;) {
    // One byte past the limit shows an overlong body; nothing further is read.
    const uint64_t room = maxBytes - received + 1;
    // Set anew each round, so a wait late in the transfer gets only the time that is left.
    DWORD remaining = Remaining(deadline);
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &remaining, sizeof(remaining));
    // Waits for some data only, so a slow sender meets the time limit between pieces.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) return LastError(error);
    if (available == 0) break;
    // With maxBytes 100 and 100 bytes received, room is 1; one more byte makes received 101 and
    // fails the check below. Each round starts with received at most maxBytes, so the subtraction
    // for room cannot go below zero.
    const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(std::min<uint64_t>(buffer.size(), room), available));
    DWORD got = 0;
    if (!WinHttpReadData(request, buffer.data(), chunk, &got)) return LastError(error);
    if (got == 0) break;
    received += got;
    if (received > maxBytes) {
      error = "The answer is larger than allowed (more than " + std::to_string(maxBytes) + " bytes).";
      return false;
    }
    if (!part.Write(buffer.data(), got)) return LastError(error);
    if (progress) progress(received, total.value_or(0));
    // A sender that trickles data would satisfy each receive timeout, so the total time is checked
    // after every piece too.
    if (GetTickCount64() >= deadline) {
      error = "The transfer took longer than " + std::to_string(timeLimitMs / 1000) + " seconds.";
      return false;
    }
  }
  if (total && received != *total) {
    error = "The connection broke after " + std::to_string(received) + " of " + std::to_string(*total) + " bytes.";
    return false;
  }
  return true;
}

}  // namespace

bool WinHttpClient::Get(std::string_view url, std::string_view file, uint64_t maxBytes, uint32_t timeLimitMs,
                        const HttpProgress& progress, std::string& error) {
  const ULONGLONG deadline = GetTickCount64() + timeLimitMs;
  Address address;
  if (!ParseAddress(url, address, error)) return false;
  OpenRequest open;
  if (!SendGet(address, timeLimitMs, open, error)) return false;
  std::optional<uint64_t> total;
  if (!CheckAnswer(open.request.Get(), maxBytes, total, error)) return false;
  // Made only after the answer has passed its checks, so a refused one leaves the disk alone. The
  // name lies beside the target, so the final move stays within one folder.
  PartFile part(Widen(file) + L".part");
  if (!part.Open()) return LastError(error);
  if (!ReceiveBody(open.request.Get(), part, maxBytes, total, deadline, timeLimitMs, progress, error)) return false;
  if (!part.MoveTo(Widen(file))) return LastError(error);
  return true;
}

}  // namespace kv::win
