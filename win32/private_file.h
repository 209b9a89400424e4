// A new file that only the user who runs the program may open, for a secret
// such as the maker's release key.
#pragma once

#include <string>
#include <string_view>

namespace kv::win {

// Creates `path`, which must not exist (a link in its place counts as existing
// and is not followed), with an access list that names only the current user,
// then writes `data` and flushes it. The rights come with the creation, so at
// no moment may anyone else open the file. False when the name exists or a
// step fails; a file created but not written whole is removed.
bool WriteNewPrivateFile(const std::wstring& path, std::string_view data);

}  // namespace kv::win
