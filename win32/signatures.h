// Authenticode through the system's verifier (WinVerifyTrust) and catalogs.
#pragma once

#include "core/platform.h"

namespace kv::win {

class Win32Signatures final : public ISignatures {
 public:
  bool VerifyEmbedded(std::string_view path, SignatureFacts& facts) override;
  bool VerifyByCatalog(std::string_view path, CatalogHash hash, SignatureFacts& facts) override;
  bool VersionNames(std::string_view path, std::vector<std::string>& names) override;
};

// Whether the system's catalogs can be searched at all: the catalog admin
// context opens and a system file's hash is found in a catalog. Wine has none.
bool CatalogLookupWorks();

}  // namespace kv::win
