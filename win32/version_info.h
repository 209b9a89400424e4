// What the process information dialog shows of a program file: size, last
// write, attributes and its version resource.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ui/proc_info_model.h"

namespace kv::win {

class Win32VersionBlock final : public kv::ui::IVersionBlock {
 public:
  // nullptr when the file has no version resource.
  static std::unique_ptr<Win32VersionBlock> Load(std::string_view path);

  bool Translation(uint16_t& language, uint16_t& codePage) override;
  // Every language and code page pair of "\VarFileInfo\Translation", in order.
  std::vector<std::pair<uint16_t, uint16_t>> Translations();
  bool Query(const std::string& subBlock, std::string& text) override;
  std::string LanguageName(uint16_t language) override;

 private:
  explicit Win32VersionBlock(std::vector<unsigned char> data) : data_(std::move(data)) {}
  std::vector<unsigned char> data_;
};

// Size of the file in bytes, low 32 bits; 0 when it cannot be opened. Opened
// for reading with read sharing.
uint32_t FileSizeOf(std::string_view path);

// The facts for the dialog; false when no file of that name exists (a bare
// name is looked up in the current folder). `version` receives the block that
// facts.version points to.
bool ReadProgramFileFacts(std::string_view path, kv::ui::ProgramFileFacts& facts,
                          std::unique_ptr<Win32VersionBlock>& version);

// The system's standard date-and-time text (short date, long time) of a file time in local time.
std::string DateTimeText(const FILETIME& utc);

}  // namespace kv::win
