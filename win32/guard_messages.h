// kv6's side of the messages to the guard: the guard's window is found by its
// caption, whatever its class.
#pragma once

#include <cstdint>

namespace kv::win {

// Posts `message` with both parameters 0 to the top-level window captioned
// "Kelvane 6 Guard", without waiting; false when there is no such window.
bool PostToGuard(uint32_t message);

}  // namespace kv::win
