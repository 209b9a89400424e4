// Stands in for the user's browser: the test registers it as the open command
// of a file type. Usage: e2e_recorder OUTPUT [ARGS...]. Writes ARGS to OUTPUT
// as UTF-8, one per line (CR LF), so the test sees what the program under test opened.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::string text;
  for (int i = 2; i < argc; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string line(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, line.data(), size, nullptr, nullptr);
    text += line + "\r\n";
  }
  // Written under a temporary name first so the test never reads half a file.
  const std::wstring temp = std::wstring(argv[1]) + L".tmp";
  FILE* file = _wfopen(temp.c_str(), L"wb");
  if (!file) return 1;
  const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  fclose(file);
  if (!written) return 1;
  return MoveFileExW(temp.c_str(), argv[1], MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
