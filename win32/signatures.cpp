/*
 * Checks Authenticode signatures, either embedded in a file or held in a system catalog, and
 * collects the signer's certificates and the names in a file's version block. Both checks fill a
 * WINTRUST_DATA and meet in RunVerifier, which turns the verifier's status into a TrustResult and
 * copies the signer's chain before closing the verifier's state. The catalog route first hashes
 * the file, finds a catalog listing that hash and passes both on. File handles, paths and catalog
 * contexts are passed to the verifier by pointer or handle, so they must outlive the call.
 */
#include "win32/signatures.h"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
#include <mscat.h>
// clang-format on

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "win32/handles.h"
#include "win32/real_names.h"
#include "win32/strconv.h"
#include "win32/version_info.h"

namespace kv::win {
namespace {

// WinVerifyTrust returns a signed LONG, so these codes are cast to the negative numbers it really
// yields: 0x80096010 becomes -2146869232. Without the cast they would not match the type the
// switch below works on.
constexpr LONG kBadDigest = static_cast<LONG>(0x80096010);        // TRUST_E_BAD_DIGEST
constexpr LONG kNoSignature = static_cast<LONG>(0x800B0100);      // TRUST_E_NOSIGNATURE
constexpr LONG kFormUnknown = static_cast<LONG>(0x800B0003);      // TRUST_E_SUBJECT_FORM_UNKNOWN
constexpr LONG kProviderUnknown = static_cast<LONG>(0x800B0001);  // TRUST_E_PROVIDER_UNKNOWN
constexpr LONG kUntrustedRoot = static_cast<LONG>(0x800B0109);    // CERT_E_UNTRUSTEDROOT
constexpr LONG kChaining = static_cast<LONG>(0x800B010A);         // CERT_E_CHAINING
constexpr LONG kExpired = static_cast<LONG>(0x800B0101);          // CERT_E_EXPIRED

// Folds the verifier's many codes into the few results the core knows. An unknown file form or
// provider counts as no signature, and RunVerifier relies on that result to skip reading a signer.
TrustResult ResultOf(LONG status) {
  switch (status) {
    case 0: return TrustResult::Good;
    case kBadDigest: return TrustResult::BadDigest;
    case kNoSignature:
    case kFormUnknown:
    case kProviderUnknown: return TrustResult::NoSignature;
    case kUntrustedRoot:
    case kChaining: return TrustResult::UntrustedRoot;
    case kExpired: return TrustResult::Expired;
    default: break;
  }
  // Failures to open the file arrive as wrapped Win32 errors: access denied, error 5, comes as
  // 0x80070005. They say nothing about the signature, so they get a result of their own.
  if (status == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) || status == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) ||
      status == HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION)) {
    return TrustResult::CannotOpen;
  }
  return TrustResult::OtherError;
}

std::string CertName(PCCERT_CONTEXT cert, DWORD flags) {
  wchar_t name[512] = {};
  const DWORD got = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, name, 512);
  // The count includes the closing NUL, so 1 means an empty name and "Abc" gives 4.
  return got > 1 ? Narrow(name) : std::string();
}

// The certificate's SHA-1 hash as 40 lowercase hex digits, high half of each byte first: 0xA3
// gives "a3". Empty when the property cannot be read.
std::string Thumbprint(PCCERT_CONTEXT cert) {
  BYTE hash[20] = {};
  DWORD size = sizeof(hash);
  if (!CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &size)) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (DWORD i = 0; i < size; ++i) {
    hex += kHex[hash[i] >> 4];
    hex += kHex[hash[i] & 15];
  }
  return hex;
}

SignerCertificate CertificateOf(PCCERT_CONTEXT cert) {
  return SignerCertificate{CertName(cert, 0), CertName(cert, CERT_NAME_ISSUER_FLAG), Thumbprint(cert)};
}

// The signer's chain and its trust status, read from the verifier's state.
void ReadSigner(HANDLE state, SignatureFacts& facts) {
  // The provider data, the signer and the certificates belong to the verifier's state and vanish
  // when it is closed. Everything kept in `facts` is therefore copied here.
  CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
  if (!data) return;
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(data, 0, FALSE, 0);
  if (!signer) return;
  facts.timeStamped = signer->csCounterSigners > 0;
  // The chain the system built is preferred, since it carries the trust status and runs from the
  // signer's certificate towards the root.
  if (signer->pChainContext && signer->pChainContext->cChain > 0) {
    facts.chainErrors = signer->pChainContext->TrustStatus.dwErrorStatus;
    const CERT_SIMPLE_CHAIN* chain = signer->pChainContext->rgpChain[0];
    for (DWORD i = 0; i < chain->cElement; ++i) {
      facts.chain.push_back(CertificateOf(chain->rgpElement[i]->pCertContext));
    }
    return;
  }
  // Without a built chain the certificates the provider gathered are listed instead, and
  // `chainErrors` keeps its initial value.
  for (DWORD i = 0; i < signer->csCertChain; ++i) {
    if (signer->pasCertChain[i].pCert) facts.chain.push_back(CertificateOf(signer->pasCertChain[i].pCert));
  }
}

// One call of the verifier with the generic verify action: no window, no
// revocation checks and no network fetches.
bool RunVerifier(WINTRUST_DATA& data, SignatureFacts& facts) {
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  SignatureFacts found;
  found.result = ResultOf(status);
  if (data.hWVTStateData) {
    // The signer has to be read between the two calls, while the state is still open.
    if (found.result != TrustResult::NoSignature) ReadSigner(data.hWVTStateData, found);
    // A verify call that leaves state behind must be matched by a close call with the same action
    // and data, or the state leaks. The close status is ignored, as the result is already stored.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  }
  // The whole object is replaced, so nothing from an earlier check survives. The return value is
  // true whatever the verdict; the outcome is in `facts.result`.
  facts = std::move(found);
  return true;
}

// The file opened for reading, shared with every other user: a file that
// another program holds exclusively fails at once instead of waiting.
UniqueHandle<FileHandleTraits> OpenShared(const std::wstring& path) {
  return UniqueHandle<FileHandleTraits>(CreateFileW(path.c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// ---- Catalogs ----

// The SHA-256 forms exist from Windows 8 on and not at all in some systems:
// looked up at run time so the programs start everywhere.
using AcquireContext2 = BOOL(WINAPI*)(HCATADMIN*, const GUID*, PCWSTR, PCCERT_STRONG_SIGN_PARA, DWORD);
using CalcHash2 = BOOL(WINAPI*)(HCATADMIN, HANDLE, DWORD*, BYTE*, DWORD);

// Owns one catalog admin context. Copying is disabled because two copies would release the same
// context twice.
struct CatalogAdmin {
  HCATADMIN admin = nullptr;
  CatalogAdmin() = default;
  CatalogAdmin(const CatalogAdmin&) = delete;
  CatalogAdmin& operator=(const CatalogAdmin&) = delete;
  ~CatalogAdmin() {
    if (admin) CryptCATAdminReleaseContext(admin, 0);
  }
};

// Expects a fresh `out`: the handle in it is overwritten without being released. The context must
// be opened for the same hash kind that FileHash is later given.
bool OpenCatalogs(CatalogHash hash, CatalogAdmin& out) {
  GUID driverAction = DRIVER_ACTION_VERIFY;
  if (hash == CatalogHash::Sha1) return CryptCATAdminAcquireContext(&out.admin, &driverAction, 0) != FALSE;
  // GetModuleHandleW adds no reference to the module, so there is nothing to free afterwards.
  const HMODULE wintrust = GetModuleHandleW(L"wintrust.dll");
  if (!wintrust) return false;
  const auto acquire = reinterpret_cast<AcquireContext2>(
      reinterpret_cast<void*>(GetProcAddress(wintrust, "CryptCATAdminAcquireContext2")));
  return acquire && acquire(&out.admin, &driverAction, L"SHA256", nullptr, 0) != FALSE;
}

// Computes the hash under which catalogs list the file, 20 bytes for SHA-1 and 32 for SHA-256.
// `admin` is used only for SHA-256, where the context determines the algorithm.
bool FileHash(CatalogHash hash, HCATADMIN admin, HANDLE file, std::vector<BYTE>& bytes) {
  DWORD size = 0;
  if (hash == CatalogHash::Sha1) {
    bytes.assign(20, 0);
    size = 20;
    if (!CryptCATAdminCalcHashFromFileHandle(file, &size, bytes.data(), 0)) return false;
  } else {
    const HMODULE wintrust = GetModuleHandleW(L"wintrust.dll");
    const auto calc = wintrust ? reinterpret_cast<CalcHash2>(reinterpret_cast<void*>(
                                     GetProcAddress(wintrust, "CryptCATAdminCalcHashFromFileHandle2")))
                               : nullptr;
    if (!calc) return false;
    bytes.assign(32, 0);
    size = 32;
    if (!calc(admin, file, &size, bytes.data(), 0)) return false;
  }
  // The function writes back the length it really used, and the lookup and the member tag both go
  // by this size.
  bytes.resize(size);
  return true;
}

std::wstring UpperHex(const std::vector<BYTE>& bytes) {
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring hex;
  for (const BYTE b : bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// The catalog that lists this hash; empty when none does.
std::wstring CatalogOf(HCATADMIN admin, std::vector<BYTE>& hash) {
  // The null last argument starts a new search, and only its first match is used. The catalog
  // context returned must be released through `admin`, which therefore has to be still open.
  HCATINFO info = CryptCATAdminEnumCatalogFromHash(admin, hash.data(), static_cast<DWORD>(hash.size()), 0, nullptr);
  if (!info) return {};
  CATALOG_INFO catalog{};
  catalog.cbStruct = sizeof(catalog);
  std::wstring path;
  if (CryptCATCatalogInfoFromContext(info, &catalog, 0)) path = catalog.wszCatalogFile;
  CryptCATAdminReleaseCatalogContext(admin, info, 0);
  return path;
}

}  // namespace

// Returns true even when the file is missing or locked, with the reason in `facts.result`.
// VerifyByCatalog differs: it returns false when it cannot get as far as a catalog.
bool Win32Signatures::VerifyEmbedded(std::string_view path, SignatureFacts& facts) {
  const std::wstring wide = RealFilePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    const DWORD error = GetLastError();
    SignatureFacts found;
    // A directory counts as not found. For a directory the attribute call succeeded and `error`
    // means nothing, so that case is tested before the error codes are looked at.
    found.result = (attributes != INVALID_FILE_ATTRIBUTES || error == ERROR_FILE_NOT_FOUND ||
                    error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
                       ? TrustResult::NotFound
                       : TrustResult::CannotOpen;
    facts = std::move(found);
    return true;
  }
  UniqueHandle<FileHandleTraits> file = OpenShared(wide);
  if (!file) {
    SignatureFacts found;
    found.result = TrustResult::CannotOpen;
    facts = std::move(found);
    return true;
  }
  WINTRUST_FILE_INFO info{};
  info.cbStruct = sizeof(info);
  info.pcwszFilePath = wide.c_str();
  info.hFile = file.Get();
  WINTRUST_DATA data{};
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &info;
  return RunVerifier(data, facts);
}

// False, with `facts` untouched, means that the file could not be opened or hashed or that no
// catalog lists it. Once a catalog is found the answer is true even if the verifier rejects it, so
// callers must look at `facts.result`.
bool Win32Signatures::VerifyByCatalog(std::string_view path, CatalogHash hash, SignatureFacts& facts) {
  const std::wstring wide = RealFilePath(path);
  UniqueHandle<FileHandleTraits> file = OpenShared(wide);
  if (!file) return false;
  CatalogAdmin admin;
  if (!OpenCatalogs(hash, admin)) return false;
  std::vector<BYTE> bytes;
  if (!FileHash(hash, admin.admin, file.Get(), bytes)) return false;
  const std::wstring catalogPath = CatalogOf(admin.admin, bytes);
  if (catalogPath.empty()) return false;
  // The member tag is the hash in uppercase hex with leading zeros kept, so 20 bytes give 40
  // characters and 32 give 64.
  const std::wstring tag = UpperHex(bytes);
  // The Windows 8 form, which also names the catalog context (and so its hash
  // algorithm); the headers show it only to builds for Windows 8 and later.
  struct CatalogInfoWithAdmin : WINTRUST_CATALOG_INFO {
    HCATADMIN hCatAdmin;
  };
  CatalogInfoWithAdmin catalog{};
  // The size tells the verifier which form of the structure it has. For SHA-1 it is the base size,
  // which leaves `hCatAdmin` outside the part declared valid.
  catalog.cbStruct = hash == CatalogHash::Sha1 ? sizeof(WINTRUST_CATALOG_INFO) : sizeof(catalog);
  catalog.pcwszCatalogFilePath = catalogPath.c_str();
  catalog.pcwszMemberTag = tag.c_str();
  catalog.pcwszMemberFilePath = wide.c_str();
  catalog.hMemberFile = file.Get();
  catalog.pbCalculatedFileHash = bytes.data();
  catalog.cbCalculatedFileHash = static_cast<DWORD>(bytes.size());
  catalog.hCatAdmin = admin.admin;
  WINTRUST_DATA data{};
  data.dwUnionChoice = WTD_CHOICE_CATALOG;
  data.pCatalog = &catalog;
  SignatureFacts found;
  RunVerifier(data, found);
  // Set only after RunVerifier, which replaces the whole object and would wipe an earlier value.
  found.byCatalog = true;
  facts = std::move(found);
  return true;
}

bool Win32Signatures::VersionNames(std::string_view path, std::vector<std::string>& names) {
  const std::unique_ptr<Win32VersionBlock> block = Win32VersionBlock::Load(path);
  if (!block) return false;
  // The listed languages, then the usual ones: a string table that the list leaves out is read too.
  std::vector<std::pair<uint16_t, uint16_t>> languages = block->Translations();
  languages.insert(languages.end(), {{0x0409, 0x04B0}, {0x0409, 0x04E4}, {0x0000, 0x04B0}});
  std::vector<std::string> found;
  for (const auto& [language, codePage] : languages) {
    for (const char* name : {"OriginalFilename", "InternalName"}) {
      std::string text;
      // A language that is both listed and among the usual ones is queried twice, and the two
      // fields often hold the same text, so each text is kept once, in the order first met. A
      // block without these fields gives true with an empty list.
      if (block->Query("\\StringFileInfo\\" + ui::VersionKey(language, codePage) + "\\" + name, text) &&
          !text.empty() && std::find(found.begin(), found.end(), text) == found.end()) {
        found.push_back(text);
      }
    }
  }
  names = std::move(found);
  return true;
}

bool CatalogLookupWorks() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // A length of MAX_PATH or more is the size the function would have needed, in which case
  // `folder` does not hold the path.
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring probe = std::wstring(folder) + L"\\kernel32.dll";
  UniqueHandle<FileHandleTraits> file = OpenShared(probe);
  if (!file) return false;
  // Either hash kind is enough. The admin context is declared inside the loop so that it is
  // released before the next kind is tried, also on `continue`.
  for (const CatalogHash hash : {CatalogHash::Sha256, CatalogHash::Sha1}) {
    CatalogAdmin admin;
    std::vector<BYTE> bytes;
    if (!OpenCatalogs(hash, admin) || !FileHash(hash, admin.admin, file.Get(), bytes)) continue;
    if (!CatalogOf(admin.admin, bytes).empty()) return true;
  }
  return false;
}

}  // namespace kv::win
