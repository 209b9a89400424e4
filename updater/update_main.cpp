// update.exe: without update.ini beside it there is nothing to do.
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::wstring ProgramFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return {};
    if (got < buffer.size()) {
      std::wstring path(buffer.data(), got);
      const size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring ini = ProgramFolder() + L"update.ini";
  const DWORD attributes = GetFileAttributesW(ini.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  MessageBoxW(nullptr, L"Das Update-Programm ist in dieser Version noch nicht verf\u00FCgbar.", L"Kelvane 6",
              MB_ICONINFORMATION | MB_OK);
  return 0;
}
