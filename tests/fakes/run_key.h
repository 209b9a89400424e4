// The current user's and the machine's Run key, below their roots, as the
// tests plant values in it.
#pragma once

namespace kv::fake {

inline constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace kv::fake
