#include "win32/file_moves.h"

#include <windows.h>

#include "win32/strconv.h"

namespace kv::win {

bool Win32FileMoves::Move(std::string_view from, std::string_view to) {
  return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace kv::win
