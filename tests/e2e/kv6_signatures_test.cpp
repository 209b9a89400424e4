// kv6's publisher column driven from outside: programs signed for this run by
// an authority of its own (tests/win/with-signed-files) are listed in the Run
// key; the column fills in once the worker has verified them.
#include <gtest/gtest.h>

#include <windows.h>

#include <wincrypt.h>

#include <cstdlib>

#include "main/control_ids.h"
#include "tests/e2e/harness.h"

namespace kv::e2e {
namespace {

constexpr wchar_t kMainCaption[] = L"Kelvane 6";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr int kPublisherColumn = 2;

// The test's own authority, trusted as a root of this machine (its name is
// new for each run: a prefix's Root store cannot forget it).
bool TrustRoot(const std::wstring& cerPath) {
  const auto der = ReadWholeFile(cerPath);
  if (!der) return false;
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) return false;
  const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                      reinterpret_cast<const BYTE*>(der->data()),
                                                      static_cast<DWORD>(der->size()),
                                                      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(store, 0);
  return added != FALSE;
}

TEST(Kv6SignaturesTest, ThePublisherOfASignedProgramAndTheMarkOnAChangedOne) {
  const char* signedFiles = std::getenv("KV_SIGNED_FILES");
  if (!signedFiles || !*signedFiles) GTEST_SKIP() << "run through tests/win/with-signed-files";
  const std::wstring folder = WindowsPathOf(signedFiles);
  ASSERT_TRUE(TrustRoot(folder + L"\\root.cer"));
  auto install = ProgramFolder::CopyOf(WindowsPathOf(KV_DIST));
  ASSERT_TRUE(install) << "cannot copy the install folder";
  auto valid = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, L"KvSig valid", folder + L"\\valid.exe");
  auto changed = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, L"KvSig changed", folder + L"\\changed.exe");
  ASSERT_TRUE(valid && changed);

  auto kv6 = Process::Start(install->File(L"kv6.exe"), L"", install->Path());
  ASSERT_TRUE(kv6) << "cannot start kv6.exe";
  HWND window = WaitForWindow(kMainCaption, kv6->Id());
  ASSERT_TRUE(window);
  HWND list = FindControl(window, kIdASList);
  ASSERT_TRUE(list);

  // The Run key is the first group; the column shows "checking" until the worker is done.
  std::wstring validText, changedText;
  const bool filled = WaitUntil([&] {
    const auto rows = ListViewRows(list);
    if (!rows) return false;
    for (const ListRow& row : *rows) {
      if (row.columns.size() <= kPublisherColumn) continue;
      if (row.columns[0] == L"KvSig valid") validText = row.columns[kPublisherColumn];
      if (row.columns[0] == L"KvSig changed") changedText = row.columns[kPublisherColumn];
    }
    return validText == L"Kelvane Test Maker" && changedText.rfind(L"!! UNG", 0) == 0;
  });
  EXPECT_TRUE(filled) << "valid: \"" << std::string(validText.begin(), validText.end()) << "\", changed: \""
                      << std::string(changedText.begin(), changedText.end()) << "\"";
}

}  // namespace
}  // namespace kv::e2e
