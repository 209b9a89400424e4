// The delimited-text rule of the file list: fields separated by a delimiter,
// double-quoted fields with doubled quotes inside, blanks and control
// characters between fields skipped, and a blank ending an unquoted field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

std::vector<std::string> SplitDelimited(std::string_view text, char delimiter = '|', char quote = '"');

}  // namespace kv
