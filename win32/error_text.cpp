/*
 * Looks up the text of an error code and trims its end, falling back to the number.
 */
#include "win32/error_text.h"

#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::win {

std::string ErrorText(DWORD code, HMODULE module) {
  wchar_t* buffer = nullptr;
  // No arguments are passed, so placeholders such as %1 must stay in the text as they are.
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if (module) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  // With ALLOCATE_BUFFER the function stores a pointer, so it gets the address of `buffer`, cast
  // to the declared type.
  const DWORD length = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const UniqueLocalMemory owned(buffer);  // the system's allocation, freed on every way out
  std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return text.empty() ? "Error " + std::to_string(code) : Narrow(text);
}

}  // namespace kv::win
