// kvsign's private-key file: made new, readable by its owner only from the
// moment it exists, never through a link.
#pragma once

#include <filesystem>
#include <string_view>

namespace kv::kvsign {

// False when the name exists already (a file, folder or link, even a dangling
// one) or the file cannot be made or written whole; nothing is left behind then
// and an existing file is never touched. POSIX: mode 0600 at creation; Windows:
// an access list naming only the current user at creation.
bool WriteNewPrivateFile(const std::filesystem::path& path, std::string_view data);

}  // namespace kv::kvsign
