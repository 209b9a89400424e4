// TTextfileEditForm: a start-up text file (an ini file, a batch or
// configuration file) behind a write protection, saved whole.
#pragma once

#include <windows.h>

#include <string>

namespace kv {

struct Platform;
class LanguageStrings;

// Shows the file modally. After every successful save the guard is told
// (message 3027), so it takes kv6's own edit as the new state.
void ShowTextfileEditForm(HWND owner, const Platform& platform, const LanguageStrings& language,
                          const std::string& fileName);

}  // namespace kv
