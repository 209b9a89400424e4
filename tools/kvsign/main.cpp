// kvsign: the maker's release tool. Makes an Ed25519 key pair, and makes the
// signed release description (manifest.txt + manifest.sig) for a folder that
// holds filelist.txt and the files it names. The private key is read from the
// file named on the command line and never stored anywhere else.
//
//   kvsign keygen <private-key-file> <public-key-file>
//   kvsign public <private-key-file>
//   kvsign sign <release-folder> <private-key-file> <version> [--expires-days N | --expires <UTC time> | --no-expiry]
//
// Key files hold 64 hex digits; the private one is made new, for its owner
// only. The public keys are what kv6 and the updater are built with (CMake
// option KV_UPDATE_PUBLIC_KEY). A release description expires 30 days after
// signing unless told otherwise (docs/release-keys.md).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "core/crypto.h"
#include "core/delimited_text.h"
#include "core/language.h"
#include "core/release.h"
#include "tools/kvsign/key_file.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary, so sizes and hashes are those of the bytes on disk. On failure data keeps its
// old value.
bool ReadFile(const fs::path& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  data = buffer.str();
  return true;
}

// Replaces what the file held. The stream is closed before the check because buffered bytes may
// reach the disk only then; a failed open or write also leaves the fail state set.
bool WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  return !out.fail();
}

// Reads a hex key file into size raw bytes. Trailing blanks and control characters go first, since
// KeyGen ends its files with a newline; the cast keeps bytes above 127 from counting as negative.
// key is set only when the text decodes to exactly the wanted length.
bool ReadKey(const fs::path& path, size_t size, std::string& key) {
  std::string text;
  if (!ReadFile(path, text)) return false;
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  std::string bytes;
  if (!kv::crypto::FromHex(text, bytes) || bytes.size() != size) return false;
  key = std::move(bytes);
  return true;
}

int Fail(const std::string& message) {
  std::cerr << "kvsign: " << message << "\n";
  return 1;
}

int KeyGen(const fs::path& privateFile, const fs::path& publicFile) {
  std::error_code error;
  // Checked before any key is made, so a refusal leaves no new private file behind. symlink_status
  // looks at the link itself, so a dangling link counts as existing too.
  if (fs::exists(fs::symlink_status(publicFile, error))) return Fail("will not overwrite " + publicFile.string());
  std::string seed, publicKey;
  if (!kv::crypto::Ed25519NewKey(seed, publicKey)) return Fail("cannot make a key pair");
  // The private file is written before the public one: if the second write fails, the public key
  // can still be derived from the seed with Public.
  if (!kv::kvsign::WriteNewPrivateFile(privateFile, kv::crypto::ToHex(seed) + "\n"))
    return Fail("cannot make " + privateFile.string() + " (it must not exist yet)");
  if (!WriteFile(publicFile, kv::crypto::ToHex(publicKey) + "\n"))
    return Fail("cannot write " + publicFile.string() + "; kvsign public " + privateFile.string() + " shows the key");
  std::cout << kv::crypto::ToHex(publicKey) << "\n";
  return 0;
}

int Public(const fs::path& privateFile) {
  std::string seed, publicKey;
  if (!ReadKey(privateFile, kv::crypto::kSeedSize, seed)) return Fail("no private key in " + privateFile.string());
  if (!kv::crypto::Ed25519PublicKey(seed, publicKey)) return Fail("cannot derive the public key");
  std::cout << kv::crypto::ToHex(publicKey) << "\n";
  return 0;
}

constexpr int64_t kDefaultExpiryDays = 30;

int Sign(const fs::path& folder, const fs::path& privateFile, const std::string& version,
         std::optional<int64_t> expires) {
  std::string seed;
  if (!ReadKey(privateFile, kv::crypto::kSeedSize, seed)) return Fail("no private key in " + privateFile.string());
  // Compared with itself, the version can only show whether it is accepted as one; the order does
  // not matter here.
  if (!kv::CompareVersions(version, version)) return Fail("not a version: " + version);
  std::string list;
  if (!ReadFile(folder / kv::kFileListName, list)) return Fail("no " + std::string(kv::kFileListName) + " in the folder");

  kv::ReleaseManifest manifest;
  manifest.product = kv::kProductName;
  manifest.version = version;
  manifest.expires = expires;
  // The file list gets its own size and hash entry, which is why the loop below leaves it out of
  // manifest.files.
  manifest.list = {list.size(), kv::crypto::Sha256Hex(list)};
  std::error_code error;
  // The error code covers opening the folder and is checked after the loop; a failure while
  // stepping through the entries throws instead and is reported by main.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // Subfolders are not entered. A manifest and signature from an earlier run are skipped too, so
    // signing the same folder again does not describe its own output.
    if (!entry.is_regular_file() || name == kv::kFileListName || name == kv::kManifestName ||
        name == kv::kSignatureName)
      continue;
    std::string data;
    if (!ReadFile(entry.path(), data)) return Fail("cannot read " + entry.path().string());
    manifest.files[name] = {data.size(), kv::crypto::Sha256Hex(data)};
  }
  if (error) return Fail("cannot list " + folder.string());
  // The updater refuses such a list; say so now.
  for (const std::string& line : kv::SplitLines(list)) {
    const auto fields = kv::SplitDelimited(line);
    // Lines without exactly two fields are passed over. The checks below only warn, and signing
    // goes on.
    if (fields.size() != 2) continue;
    if (!kv::IsPlainFileName(fields[0])) std::cerr << "kvsign: warning: not a plain file name: " << fields[0] << "\n";
    else if (!manifest.files.count(fields[0])) std::cerr << "kvsign: warning: not in the folder: " << fields[0] << "\n";
  }

  const std::string text = kv::WriteManifest(manifest);
  std::string signature;
  // The signature covers the exact bytes of text, and WriteFile stores them in binary, so no
  // newline conversion can make the file differ from what was signed.
  if (!kv::crypto::Ed25519Sign(text, seed, signature)) return Fail("cannot sign");
  if (!WriteFile(folder / kv::kManifestName, text) || !WriteFile(folder / kv::kSignatureName, signature))
    return Fail("cannot write the release description");
  std::cout << "signed " << manifest.files.size() << " files, version " << version
            << (expires ? ", expires " + kv::FormatUtcTime(*expires) : std::string(", no expiry")) << "\n";
  return 0;
}

int Usage() {
  std::cerr << "usage: kvsign keygen <private-key-file> <public-key-file>\n"
               "       kvsign public <private-key-file>\n"
               "       kvsign sign <release-folder> <private-key-file> <version>\n"
               "                   [--expires-days N | --expires YYYY-MM-DDTHH:MM:SSZ | --no-expiry]\n";
  return 2;
}

// The expiry of `sign` from its options; false for anything else.
bool ExpiryOption(int argc, char** argv, std::optional<int64_t>& expires) {
  // Seconds since 1970. With no option argc is 5 (program, command, folder, key file, version),
  // and the expiry is now + 30 * 86400, that is 2592000 seconds ahead.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (argc == 5) {
    expires = now + kDefaultExpiryDays * 86400;
    return true;
  }
  const std::string option = argv[5];
  if (argc == 6 && option == "--no-expiry") {
    // An empty expiry together with true means that the release never expires; an empty one with
    // false is a usage error.
    expires.reset();
    return true;
  }
  if (argc != 7) return false;
  const std::string value = argv[6];
  if (option == "--expires") {
    // If ParseUtcTime gives no value, the return at the end becomes false and main shows the
    // usage.
    expires = kv::ParseUtcTime(value);
  } else if (option == "--expires-days") {
    char* end = nullptr;
    const long long days = std::strtoll(value.c_str(), &end, 10);
    // end must have reached the end of the text, so "30d" fails at the d. A number too large for
    // strtoll comes back as its limit and fails the 3650 check, which also keeps the
    // multiplication below small.
    if (value.empty() || *end != '\0' || days < 1 || days > 3650) return false;
    expires = now + days * 86400;
  } else {
    return false;
  }
  // A past time given with --expires is only warned about and still signed; --expires-days cannot
  // get here with one, as it needs at least 1.
  if (expires && *expires <= now) std::cerr << "kvsign: warning: this release description has expired already\n";
  return expires.has_value();
}

}  // namespace

// Exit codes are 0 for success, 1 for a failed command and 2 for wrong usage. An unknown command,
// a wrong argument count or a bad expiry option falls through to Usage, while exceptions become an
// ordinary failure message.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "keygen" && argc == 4) return KeyGen(argv[2], argv[3]);
    if (command == "public" && argc == 3) return Public(argv[2]);
    std::optional<int64_t> expires;
    if (command == "sign" && argc >= 5 && ExpiryOption(argc, argv, expires)) return Sign(argv[2], argv[3], argv[4], expires);
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
  return Usage();
}
