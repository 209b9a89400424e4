/*
 * Builds caption and value rows for a program file, its process and its signature from facts
 * handed in; the version block is queried on the way. Each function returns its own list. Captions
 * come from the language file, except the names of the version entries, which are shown as they
 * stand with a colon.
 */
#include "core/ui/proc_info_model.h"

#include <cstdio>

#include "core/language.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/ui/signature_view.h"

namespace kv::ui {

std::string VersionKey(uint16_t language, uint16_t codePage) {
  // Nine bytes hold eight digits and the NUL. Each 16-bit number fills exactly four digits, so
  // 0x0407 and 0x04B0 give "040704B0".
  char key[9];
  std::snprintf(key, sizeof key, "%04X%04X", static_cast<unsigned>(language), static_cast<unsigned>(codePage));
  return key;
}

std::vector<InfoRow> FileInfoRows(const LanguageStrings& language, const ProgramFileFacts& file) {
  const std::string folder(FolderOf(file.path));
  const std::string name(FileNameOf(file.path));

  std::vector<InfoRow> rows;
  rows.push_back({language.At(kLineFolder), folder});
  rows.push_back({language.At(kLineFileName), name});
  rows.push_back({language.At(kLineSize), std::to_string(file.size) + " bytes"});
  rows.push_back({language.At(kLineModified), file.modified});
  rows.push_back({});

  // A null version is an expected case and leads to the kLineNoVersion row.
  if (file.version) {
    uint16_t lang = 0;
    uint16_t codePage = 0;
    if (file.version->Translation(lang, codePage)) {
      rows.push_back({language.At(kLineLanguage), file.version->LanguageName(lang).substr(0, kMaxLanguageNameChars)});
      const std::string key = VersionKey(lang, codePage);
      // The key picks the string table of the first translation. An entry that table lacks adds no
      // row, so the number of rows varies from file to file.
      for (const char* entry : kVersionStringNames) {
        std::string text;
        if (file.version->Query("\\StringFileInfo\\" + key + "\\" + entry, text)) {
          rows.push_back({std::string(entry) + ":", text});
        }
      }
    } else {
      // Without a translation table no key names a string table.
      rows.push_back({language.At(kLineLanguage), ""});
    }
  } else {
    rows.push_back({"", language.At(kLineNoVersion)});
  }
  rows.push_back({});

  struct AttributeRow {
    uint32_t bit;
    size_t line;
  };
  constexpr AttributeRow kAttributes[] = {
      {attr::Archive, kLineArchive}, {attr::Hidden, kLineHidden}, {attr::ReadOnly, kLineReadOnly},
      {attr::System, kLineSystem}};
  for (const AttributeRow& a : kAttributes) {
    // Only attributes that are set get a row; a cleared one is left out, not shown as a "no".
    if (file.attributes & a.bit) rows.push_back({language.At(a.line), language.At(kLineYes)});
  }
  return rows;
}

std::vector<InfoRow> ProcessInfoRows(const LanguageStrings& language, const ProcessRow& row) {
  return {
      {language.At(kLineUsageCount), std::to_string(row.cntUsage)},
      {language.At(kLineProcessId), Hex8(row.th32ProcessID)},
      {language.At(kLineParentId), Hex8(row.th32ParentProcessID)},
      {language.At(kLineModuleId), Hex8(row.th32ModuleID)},
      {language.At(kLineThreadCount), std::to_string(row.cntThreads)},
      {language.At(kLineBasePriority), std::to_string(row.pcPriClassBase)},
  };
}

std::vector<InfoRow> SignatureInfoRows(const LanguageStrings& language, const SignatureInfo& info,
                                       const WindowsSigners& windowsSigners) {
  using namespace signature_lines;
  const auto caption = [&](size_t line) { return language.At(line) + ":"; };
  // Valid and Invalid have lines of their own; any other state is worded by PublisherText.
  const std::string state = info.state == SignatureState::Valid     ? language.At(kLineSignatureValid)
                            : info.state == SignatureState::Invalid ? language.At(kInvalidMark)
                                                                    : PublisherText(language, info);
  std::vector<InfoRow> rows{{caption(kSignatureHeading), state}};
  if (!info.Signer().empty()) rows.push_back({caption(kPublisherColumn), info.Signer()});
  if (IsWindowsOwn(info, windowsSigners)) rows.push_back({caption(kWindowsOwn), language.At(kLineYes)});
  // An empty chain ends the list after the summary rows, without the heading for certificates.
  if (info.chain.empty()) return rows;
  rows.push_back({});
  rows.push_back({caption(kCertificateChain), ""});
  for (size_t i = 0; i < info.chain.size(); ++i) {
    const SignerCertificate& certificate = info.chain[i];
    // Separates certificates from each other, not the first one from its heading: two certificates
    // give 3 + 1 + 3 = 7 rows.
    if (i > 0) rows.push_back({});
    rows.push_back({language.At(kLineCertSubject), certificate.subject});
    rows.push_back({language.At(kLineCertIssuer), certificate.issuer});
    rows.push_back({language.At(kLineCertThumbprint), certificate.thumbprint});
  }
  return rows;
}

}  // namespace kv::ui
