#include "win32/files.h"

#include <windows.h>

#include "core/paths.h"
#include "win32/handles.h"
#include "win32/real_names.h"
#include "win32/strconv.h"

namespace kv::win {
namespace {

WriteFaultHook g_writeFault = nullptr;

bool Faulted(WriteStep step) { return g_writeFault != nullptr && g_writeFault(step); }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Shared with writers and deleters, so files that others hold open still read.
UniqueFile OpenForReading(const std::wstring& path) {
  return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

bool ReadSome(HANDLE file, void* buffer, size_t capacity, size_t& got) {
  const DWORD ask = capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
  DWORD read = 0;
  if (!ReadFile(file, buffer, ask, &read, nullptr)) return false;
  got = read;
  return true;
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD ask = data.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (Faulted(WriteStep::Write)) {
      // A refused write may still have put part of the data into the file.
      WriteFile(file, data.data(), ask / 2, &written, nullptr);
      return false;
    }
    if (!WriteFile(file, data.data(), ask, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

class Win32ReadStream final : public IReadStream {
 public:
  explicit Win32ReadStream(UniqueFile file) : file_(std::move(file)) {}
  bool Read(void* buffer, size_t capacity, size_t& got) override {
    return ReadSome(file_.Get(), buffer, capacity, got);
  }

 private:
  UniqueFile file_;
};

}  // namespace

bool Win32FileSystem::FileExists(std::string_view path) {
  const DWORD a = GetFileAttributesW(RealFilePath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32FileSystem::FolderExists(std::string_view path) {
  const DWORD a = GetFileAttributesW(RealFilePath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32FileSystem::ListFolder(std::string_view folder, std::vector<FolderItem>& items) {
  std::wstring pattern = RealFilePath(folder);
  if (pattern.empty() || !IsSeparator(pattern.back())) pattern.push_back(L'\\');
  pattern += L"*.*";
  WIN32_FIND_DATAW found{};
  UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  std::vector<FolderItem> listed;
  if (!find) {
    // A drive root has no "." entry, so an empty one reports no match at all.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    items = std::move(listed);
    return true;
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    FolderItem item;
    item.name = Narrow(name);
    item.attributes = found.dwFileAttributes;
    item.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    listed.push_back(std::move(item));
  } while (FindNextFileW(find.Get(), &found));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  // A listing cut short keeps what it found: each entry is one to show.
  if (complete || !listed.empty()) items = std::move(listed);
  return complete;
}

bool Win32FileSystem::GetAttributes(std::string_view path, uint32_t& attributes) {
  const DWORD a = GetFileAttributesW(RealFilePath(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  attributes = a;
  return true;
}

bool Win32FileSystem::SetAttributes(std::string_view path, uint32_t attributes) {
  // "No attributes" is spelled NORMAL for the API.
  const DWORD a = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return SetFileAttributesW(RealFilePath(path).c_str(), a) != FALSE;
}

bool Win32FileSystem::CopyNew(std::string_view from, std::string_view to) {
  return CopyFileW(RealFilePath(from).c_str(), RealFilePath(to).c_str(), TRUE) != FALSE;
}

bool RealFullPathUtf8(std::string_view path, std::string& utf8) {
  const std::wstring wide = RealFilePath(path);
  const DWORD a = GetFileAttributesW(wide.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return false;
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return false;
  full.resize(got);
  utf8 = NarrowUtf8(full);
  return true;
}

bool CopyNewToUtf8(std::string_view from, std::string_view toUtf8) {
  return CopyFileW(RealFilePath(from).c_str(), WidenUtf8(toUtf8).c_str(), TRUE) != FALSE;
}

bool Win32FileSystem::Delete(std::string_view path) { return DeleteFileW(RealFilePath(path).c_str()) != FALSE; }

bool Win32FileSystem::CreateFolders(std::string_view path) {
  std::wstring full = RealFilePath(path);
  while (full.size() > 1 && IsSeparator(full.back())) full.pop_back();
  if (full.empty()) return false;
  // Create each prefix that ends before a separator; existing ones fail harmlessly.
  for (size_t i = 1; i < full.size(); ++i) {
    if (!IsSeparator(full[i]) || IsSeparator(full[i - 1]) || full[i - 1] == L':') continue;
    CreateDirectoryW(full.substr(0, i).c_str(), nullptr);
  }
  CreateDirectoryW(full.c_str(), nullptr);
  return FolderExists(path);
}

bool Win32FileSystem::ReadWhole(std::string_view path, std::string& data) {
  UniqueFile file = OpenForReading(RealFilePath(path));
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return false;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(size.QuadPart));
  // Read to the end rather than to the size: the file may change while we read.
  char chunk[65536];
  for (;;) {
    size_t got = 0;
    if (!ReadSome(file.Get(), chunk, sizeof chunk, got)) return false;
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  data = std::move(bytes);
  return true;
}

bool Win32FileSystem::WriteWhole(std::string_view path, std::string_view data) {
  const std::wstring target = RealFilePath(path);
  std::wstring folder(FolderOf(target));
  if (folder.empty()) folder = L".";

  // The temporary file lies beside the target, so the final move stays on one
  // volume and replaces the old file in one step.
  wchar_t temp[MAX_PATH];
  if (Faulted(WriteStep::CreateTemp) || !GetTempFileNameW(folder.c_str(), L"kv", 0, temp)) return false;
  bool written = false;
  {
    UniqueFile file(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    written = file && WriteAll(file.Get(), data) && !Faulted(WriteStep::Flush) && FlushFileBuffers(file.Get());
  }
  if (written && !Faulted(WriteStep::Replace) &&
      MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  DeleteFileW(temp);
  return false;
}

void SetWriteFaultHook(WriteFaultHook hook) { g_writeFault = hook; }

std::unique_ptr<IReadStream> Win32FileSystem::OpenRead(std::string_view path) {
  UniqueFile file = OpenForReading(RealFilePath(path));
  if (!file) return nullptr;
  return std::make_unique<Win32ReadStream>(std::move(file));
}

std::unique_ptr<IReadStream> Win32FileSystem::OpenReadHeld(std::string_view path) {
  // Shared with readers only: no one may open it for writing or deleting (a
  // rename over it needs that too) until the handle is closed, and an open
  // that would find a writer already there fails.
  UniqueFile file(CreateFileW(RealFilePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return nullptr;
  return std::make_unique<Win32ReadStream>(std::move(file));
}

bool Win32FileSystem::Identity(std::string_view path, FileIdentity& identity) {
  // Attribute rights only: a file that another program holds open for writing still answers.
  UniqueFile file(CreateFileW(RealFilePath(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr));
  if (!file) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  const auto join = [](DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; };
  identity.volume = info.dwVolumeSerialNumber;
  identity.fileId = join(info.nFileIndexHigh, info.nFileIndexLow);
  identity.size = join(info.nFileSizeHigh, info.nFileSizeLow);
  identity.lastWrite = join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  return true;
}

}  // namespace kv::win
