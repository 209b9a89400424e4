// Just enough of a file system for the checksum benchmarks: real reads through
// POSIX, everything else refused.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace kv::bench {

class PosixReadFiles : public IFileSystem {
 public:
  // The largest read any stream was asked for: the buffer the reader holds.
  size_t largestRead = 0;

  std::unique_ptr<IReadStream> OpenRead(std::string_view path) override;

  bool FileExists(std::string_view) override { return false; }
  bool FolderExists(std::string_view) override { return false; }
  bool ListFolder(std::string_view, std::vector<FolderItem>&) override { return false; }
  bool GetAttributes(std::string_view, uint32_t&) override { return false; }
  bool SetAttributes(std::string_view, uint32_t) override { return false; }
  bool CopyNew(std::string_view, std::string_view) override { return false; }
  bool Delete(std::string_view) override { return false; }
  bool CreateFolders(std::string_view) override { return false; }
  bool ReadWhole(std::string_view, std::string&) override { return false; }
  bool WriteWhole(std::string_view, std::string_view) override { return false; }
  bool Identity(std::string_view, FileIdentity&) override { return false; }
};

}  // namespace kv::bench
