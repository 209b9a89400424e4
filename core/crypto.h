// SHA-256 and Ed25519 for authenticated releases, by libgcrypt (linked
// statically into the Windows programs). Keys and signatures are raw bytes:
// a 32-byte private seed, a 32-byte public key, a 64-byte signature.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kv::crypto {

constexpr size_t kSeedSize = 32;
constexpr size_t kPublicKeySize = 32;
constexpr size_t kSignatureSize = 64;

// SHA-256 fed in pieces; Finish gives the digest as 64 lower-case hex digits.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(std::string_view data);
  std::string FinishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string Sha256Hex(std::string_view data);

// False for a bad signature, a key or signature of the wrong size, or any library failure.
bool Ed25519Verify(std::string_view message, std::string_view signature, std::string_view publicKey);

// Fails (outputs untouched) when the seed has the wrong size.
bool Ed25519Sign(std::string_view message, std::string_view seed, std::string& signature);
bool Ed25519PublicKey(std::string_view seed, std::string& publicKey);
// A new random key pair.
bool Ed25519NewKey(std::string& seed, std::string& publicKey);

std::string ToHex(std::string_view bytes);
// False when the text is not an even number of hex digits (output untouched).
bool FromHex(std::string_view hex, std::string& bytes);

}  // namespace kv::crypto
