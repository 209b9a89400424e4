// The name of the single-instance object, derived from the program's path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::ui {

// 64-bit FNV-1a over the UTF-16 code units of the path, each as two bytes,
// low byte first.
uint64_t Fnv1a64Utf16(std::u16string_view text);

// prefix + 16 lower-case hex digits of the hash of the already upper-cased
// path. The path itself never goes into the name: object names must not hold
// backslashes beyond the namespace prefix, and a path may be longer than a name.
std::u16string InstanceObjectName(std::u16string_view prefix, std::u16string_view upperCasedPath);

}  // namespace kv::ui
