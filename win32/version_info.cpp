/*
 * Collects a program file's attributes, size, last write time and version resource for display.
 * ReadProgramFileFacts drives the rest: it checks the path, fills the facts, then loads the
 * version block, whose absence is no failure. The block holds the raw resource bytes, and its
 * queries hand out copies of what they find there. The facts carry only a plain pointer to the
 * block, so the caller must keep the block alive as long as it uses them.
 */
#include "win32/version_info.h"

#include <windows.h>

#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::win {

std::unique_ptr<Win32VersionBlock> Win32VersionBlock::Load(std::string_view path) {
  const std::wstring wide = Widen(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
  if (size == 0) return nullptr;
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(wide.c_str(), 0, size, data.data())) return nullptr;
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<Win32VersionBlock>(new Win32VersionBlock(std::move(data)));
}

bool Win32VersionBlock::Translation(uint16_t& language, uint16_t& codePage) {
  void* value = nullptr;
  UINT length = 0;
  // One pair is two 16-bit words, hence the minimum of 4 bytes. The value points into data_ and is
  // not freed.
  if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length) || !value || length < 4) {
    return false;
  }
  const auto* pair = static_cast<const WORD*>(value);
  language = pair[0];
  codePage = pair[1];
  return true;
}

std::vector<std::pair<uint16_t, uint16_t>> Win32VersionBlock::Translations() {
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  void* value = nullptr;
  UINT length = 0;  // in bytes
  if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length) || !value) return pairs;
  const auto* words = static_cast<const WORD*>(value);
  // An odd last word is dropped: 10 bytes are 5 words, giving pairs at 0 and 2.
  for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) pairs.emplace_back(words[i], words[i + 1]);
  return pairs;
}

bool Win32VersionBlock::Query(const std::string& subBlock, std::string& text) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data_.data(), Widen(subBlock).c_str(), &value, &length) || !value) return false;
  // length counts characters and may include the terminator.
  std::wstring_view wide(static_cast<const wchar_t*>(value), length);
  while (!wide.empty() && wide.back() == L'\0') wide.remove_suffix(1);
  text = Narrow(wide);
  return true;
}

std::string Win32VersionBlock::LanguageName(uint16_t language) {
  wchar_t name[256] = {};
  const DWORD length = VerLanguageNameW(language, name, 256);
  // A length of 256 or more is cut to 255, which keeps the view inside the buffer.
  return Narrow(std::wstring_view(name, length < 256 ? length : 255));
}

uint32_t FileSizeOf(std::string_view path) {
  // Opening fails while another process has the file open for writing, and the size is then 0.
  UniqueFile file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  return GetFileSize(file.Get(), nullptr);
}

std::string DateTimeText(const FILETIME& utc) {
  FILETIME local{};
  SYSTEMTIME time{};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return {};
  wchar_t date[128] = {};
  wchar_t clock[128] = {};
  // The zeroed buffers leave an empty part if formatting fails.
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, 128);
  return Narrow(std::wstring(date) + L" " + clock);
}

bool ReadProgramFileFacts(std::string_view path, kv::ui::ProgramFileFacts& facts,
                          std::unique_ptr<Win32VersionBlock>& version) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() || !GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  kv::ui::ProgramFileFacts out;
  out.path = std::string(path);
  out.size = FileSizeOf(path);
  out.modified = DateTimeText(data.ftLastWriteTime);
  out.attributes = data.dwFileAttributes;
  std::unique_ptr<Win32VersionBlock> block = Win32VersionBlock::Load(path);
  out.version = block.get();
  // The facts are replaced first, so they no longer point to the caller's old block when the next
  // line frees it. Moving the new block keeps its address.
  facts = std::move(out);
  version = std::move(block);
  return true;
}

}  // namespace kv::win
