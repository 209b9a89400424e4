// TProcInfoForm without the window: the rows of its lists, the program
// file's (folder, name, size, date, version block, attributes), the process's
// (six fields of its row as it was listed) and the file's signature with its
// whole certificate chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/language_lines.h"
#include "core/process_table.h"
#include "core/signatures.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

// The string entries of a version block, in the order they are shown.
inline constexpr const char* kVersionStringNames[] = {
    "InternalName", "OriginalFilename", "CompanyName",    "LegalCopyright", "LegalTrademarks", "ProductName",
    "ProductVersion", "FileDescription", "FileVersion",   "PrivateBuild",   "SpecialBuild",    "Comments"};

inline constexpr size_t kMaxLanguageNameChars = 50;

struct InfoRow {
  std::string caption;
  std::string value;
  bool operator==(const InfoRow&) const = default;
};

// A program file's version resource.
class IVersionBlock {
 public:
  virtual ~IVersionBlock() = default;
  // The first entry of "\VarFileInfo\Translation"; false when there is none.
  virtual bool Translation(uint16_t& language, uint16_t& codePage) = 0;
  // A value such as "\StringFileInfo\040704B0\ProductName"; false when missing.
  virtual bool Query(const std::string& subBlock, std::string& text) = 0;
  // The system's name of a language.
  virtual std::string LanguageName(uint16_t language) = 0;
};

struct ProgramFileFacts {
  std::string path;        // the row's name
  uint32_t size = 0;       // the low 32 bits
  std::string modified;    // last write, as the system's date-and-time text
  uint32_t attributes = 0; // attr:: bits
  IVersionBlock* version = nullptr;  // none: the file has no version block
};

// "040704B0": the language, then the code page, as upper-case hexadecimal.
std::string VersionKey(uint16_t language, uint16_t codePage);

std::vector<InfoRow> FileInfoRows(const LanguageStrings& language, const ProgramFileFacts& file);
std::vector<InfoRow> ProcessInfoRows(const LanguageStrings& language, const ProcessRow& row);
// The state, the signer, whether it is Windows' own, then each certificate of
// the chain (subject, issuer, thumbprint), the leaf first.
std::vector<InfoRow> SignatureInfoRows(const LanguageStrings& language, const SignatureInfo& info,
                                       const WindowsSigners& windowsSigners = ShippedWindowsSigners());

}  // namespace kv::ui
