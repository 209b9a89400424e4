/*
 * Renames files, holds a file while it is read and moved, and brings file names into forms that
 * can be compared. Hold opens the file and gives its handle to a Win32HeldFile, which reads and
 * renames through that handle without looking up the source path again. The name functions stand
 * apart: one checks that an ANSI name converts exactly, the other makes a key that is equal for
 * different spellings of one path.
 */
#include "win32/file_moves.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "win32/handles.h"
#include "win32/program_watch.h"
#include "win32/strconv.h"

namespace kv::win {

namespace {

// Owns the handle, so the hold lasts until this object is destroyed, even after MoveTo.
class Win32HeldFile final : public IHeldFile {
 public:
  explicit Win32HeldFile(UniqueFile file) : file_(std::move(file)) {}

  bool ReadAll(std::string& data) override {
    LARGE_INTEGER size{};
    LARGE_INTEGER start{};
    // Rewinds first, so a second call reads the whole file again.
    if (!GetFileSizeEx(file_.Get(), &size) || size.QuadPart < 0 ||
        !SetFilePointerEx(file_.Get(), start, nullptr, FILE_BEGIN))
      return false;
    std::string out;
    // The size only reserves memory; the loop reads until ReadFile delivers nothing.
    out.reserve(static_cast<size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file_.Get(), buffer, sizeof(buffer), &got, nullptr)) return false;
      if (got == 0) break;
      out.append(buffer, got);
    }
    data = std::move(out);
    return true;
  }

  bool MoveTo(std::string_view to) override {
    const std::wstring target = Widen(to);
    const size_t bytes = target.size() * sizeof(wchar_t);
    // FILE_RENAME_INFO already has room for one character, so the zero-filled block ends in a
    // terminator. The length counts bytes without it: "C:\a" is 4 characters, 8 bytes.
    std::vector<unsigned char> block(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, target.c_str(), bytes);
    return SetFileInformationByHandle(file_.Get(), FileRenameInfo, info, static_cast<DWORD>(block.size())) != 0;
  }

 private:
  UniqueFile file_;
};

}  // namespace

// Copying is not allowed by the flags, so a move to another volume fails.
bool Win32FileMoves::Move(std::string_view from, std::string_view to) {
  return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A symbolic link is opened as the link itself, not its target. Null when the file is missing or
// is open elsewhere in a way that conflicts with this sharing.
std::unique_ptr<IHeldFile> Win32FileMoves::Hold(std::string_view path) {
  // DELETE access to rename it; shared with readers only: nobody writes,
  // deletes or renames it while it is held.
  UniqueFile file(CreateFileW(Widen(path).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return nullptr;
  return std::make_unique<Win32HeldFile>(std::move(file));
}

// `utf8` changes only on success. The strict result must also equal what Widen gives, so the name
// approved here is the one later opened.
bool Win32FileNames::OpenedForm(std::string_view ansi, std::string& utf8) {
  if (ansi.empty()) {
    utf8.clear();
    return true;
  }
  // The conversion Widen makes, but failing where it would replace a byte.
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), static_cast<int>(ansi.size()),
                                    nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n) !=
          n ||
      wide != Widen(ansi))
    return false;
  utf8 = NarrowUtf8(wide);
  return true;
}

std::string Win32FileNames::SameFileKey(std::string_view utf8) {
  std::wstring path = WidenUtf8(utf8);
  // The long form of what exists (its folder at least), so 8.3 spellings compare equal.
  if (const std::wstring whole = LongPath(path); whole != path) {
    path = whole;
  } else if (const size_t slash = path.find_last_of(L'\\'); slash != std::wstring::npos && slash > 0) {
    // For a file that does not exist yet only the folder can be expanded: "C:\PROGRA~1\new.exe" is
    // split before "\new.exe", and the folder may become "C:\Program Files".
    path = LongPath(path.substr(0, slash)) + path.substr(slash);
  }
  // Upper case over all of Unicode with the invariant mapping, as the file
  // system compares names (no language's special rules).
  if (!path.empty()) {
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(), static_cast<int>(path.size()),
                                nullptr, 0, nullptr, nullptr, 0);
    // If the mapping fails, the key keeps the path's own case.
    if (n > 0) {
      std::wstring upper(static_cast<size_t>(n), L'\0');
      if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(), static_cast<int>(path.size()),
                        upper.data(), n, nullptr, nullptr, 0) == n)
        path = std::move(upper);
    }
  }
  return NarrowUtf8(path);
}

}  // namespace kv::win
