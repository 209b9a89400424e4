// Files and folders through the W API. Relative paths resolve against the
// current folder, as the system does.
#pragma once

#include "core/platform.h"

namespace kv::win {

class Win32FileSystem final : public IFileSystem {
 public:
  bool FileExists(std::string_view path) override;
  bool FolderExists(std::string_view path) override;
  bool ListFolder(std::string_view folder, std::vector<FolderItem>& items) override;
  bool GetAttributes(std::string_view path, uint32_t& attributes) override;
  bool SetAttributes(std::string_view path, uint32_t attributes) override;
  bool CopyNew(std::string_view from, std::string_view to) override;
  bool Delete(std::string_view path) override;
  bool CreateFolders(std::string_view path) override;
  bool ReadWhole(std::string_view path, std::string& data) override;
  bool WriteWhole(std::string_view path, std::string_view data) override;
  std::unique_ptr<IReadStream> OpenRead(std::string_view path) override;
  bool Identity(std::string_view path, FileIdentity& identity) override;
  // win32/file_access.cpp. A folder may be named with or without its last separator.
  bool AccessList(std::string_view path, FileAccessList& list) override;
  std::unique_ptr<IReadStream> OpenReadHeld(std::string_view path) override;
};

// The real full path of an existing file, in UTF-8 (IExactNames::RealPath).
bool RealFullPathUtf8(std::string_view path, std::string& utf8);
// Win32FileSystem::CopyNew to a target given in UTF-8 (IExactNames::CopyNewTo).
bool CopyNewToUtf8(std::string_view from, std::string_view toUtf8);

// The steps of WriteWhole, for tests that make one of them fail.
enum class WriteStep { CreateTemp, Write, Flush, Replace };
// Test hook: while set, a step for which it returns true fails as if the
// system had refused it. Not for use by the programs.
using WriteFaultHook = bool (*)(WriteStep step);
void SetWriteFaultHook(WriteFaultHook hook);

}  // namespace kv::win
