// One autostart entry as a JSON object, for tools and scripts that read entries.
#pragma once

#include <string>
#include <string_view>

#include "core/entry.h"

namespace kv {

// Turns a record's ANSI text into UTF-8 (the platform knows the code page).
using TextToUtf8 = std::string (*)(std::string_view ansi);

// Quotes, backslashes and control characters escaped; other bytes unchanged.
std::string JsonEscape(std::string_view utf8);

// {"Kind":0,"FileName":"...",...} with the record's fields in record order, on
// one line. Flags, group and checksum are numbers; texts go through toUtf8.
std::string EntryToJson(const TAutostartEntry& entry, TextToUtf8 toUtf8);

}  // namespace kv
