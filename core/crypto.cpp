/*
 * Wraps libgcrypt for SHA-256 digests and Ed25519 keys and signatures, and converts bytes to and
 * from hex. The Ed25519 functions pack raw byte strings into the library's S-expressions, run the
 * operation and unpack the result into raw bytes again. EnsureInitialised has to come before other
 * library calls; Update and FinishHex rely on the constructor having made it. Output strings are
 * assigned only once everything has succeeded, so a failure leaves the caller's values as they
 * were.
 */
#include "core/crypto.h"

#include <gcrypt.h>

#include <mutex>

namespace kv::crypto {

namespace {

// The library wants one initialisation before any other call.
void EnsureInitialised() {
  static std::once_flag once;
  // Threads that arrive during the first call wait here until the setup is complete.
  std::call_once(once, [] {
    gcry_check_version(nullptr);
    // Public keys and digests only; no secure memory pool needed.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    // Comes last: it declares the setup finished, so settings such as the one above must already
    // be made.
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

// Releases an S-expression on every way out of a function, early returns included. It starts null
// because the library fills value through its address, and a build that failed leaves nothing to
// release.
struct SexpOwner {
  gcry_sexp_t value = nullptr;
  ~SexpOwner() {
    if (value) gcry_sexp_release(value);
  }
};

// %b takes an int length and then a pointer, so a message with NUL bytes goes in whole. The
// message itself is passed, not a digest: EdDSA does its own SHA-512 hashing.
bool BuildData(std::string_view message, SexpOwner& data) {
  return gcry_sexp_build(&data.value, nullptr, "(data(flags eddsa)(hash-algo sha512)(value %b))",
                         static_cast<int>(message.size()), message.data()) == 0;
}

// The size test runs first, so a seed of the wrong length never reaches the library; signing and
// key derivation both rely on it.
bool BuildPrivate(std::string_view seed, SexpOwner& key) {
  return seed.size() == kSeedSize &&
         gcry_sexp_build(&key.value, nullptr, "(private-key(ecc(curve Ed25519)(flags eddsa)(d %b)))",
                         static_cast<int>(seed.size()), seed.data()) == 0;
}

// The 32-byte value of token `name` in a signature, left-padded as the library
// may drop leading zero bytes.
bool Part(gcry_sexp_t sig, const char* name, std::string& out) {
  SexpOwner token;
  token.value = gcry_sexp_find_token(sig, name, 0);
  if (!token.value) return false;
  size_t length = 0;
  // Element 0 of the token is its name, element 1 the value. The pointer leads into the token, so
  // the bytes are copied out before token is released.
  const char* data = gcry_sexp_nth_data(token.value, 1, &length);
  if (!data || length > 32) return false;
  // A 30-byte value gets two zero bytes in front. Lengths above 32 were refused above, as 32 -
  // length would wrap round.
  out = std::string(32 - length, '\0') + std::string(data, length);
  return true;
}

}  // namespace

struct Sha256::State {
  gcry_md_hd_t handle = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  EnsureInitialised();
  // While the handle is null, Update does nothing and FinishHex returns an empty string.
  gcry_md_open(&state_->handle, GCRY_MD_SHA256, 0);
}

Sha256::~Sha256() {
  if (state_->handle) gcry_md_close(state_->handle);
}

void Sha256::Update(std::string_view data) {
  if (state_->handle) gcry_md_write(state_->handle, data.data(), data.size());
}

std::string Sha256::FinishHex() {
  if (!state_->handle) return {};
  // Reading finalises the hash. The digest buffer belongs to the handle, so ToHex turns it into a
  // string of its own.
  const unsigned char* digest = gcry_md_read(state_->handle, GCRY_MD_SHA256);
  return digest ? ToHex(std::string_view(reinterpret_cast<const char*>(digest), 32)) : std::string();
}

std::string Sha256Hex(std::string_view data) {
  Sha256 hash;
  hash.Update(data);
  return hash.FinishHex();
}

bool Ed25519Verify(std::string_view message, std::string_view signature, std::string_view publicKey) {
  if (signature.size() != kSignatureSize || publicKey.size() != kPublicKeySize) return false;
  EnsureInitialised();
  SexpOwner key, sig, data;
  if (gcry_sexp_build(&key.value, nullptr, "(public-key(ecc(curve Ed25519)(flags eddsa)(q %b)))",
                      static_cast<int>(publicKey.size()), publicKey.data()) != 0)
    return false;
  // The first 32 bytes are r, the last 32 s; the size check at the top keeps both halves in range.
  if (gcry_sexp_build(&sig.value, nullptr, "(sig-val(eddsa(r %b)(s %b)))", 32, signature.data(), 32,
                      signature.data() + 32) != 0)
    return false;
  if (!BuildData(message, data)) return false;
  return gcry_pk_verify(sig.value, data.value, key.value) == 0;
}

bool Ed25519Sign(std::string_view message, std::string_view seed, std::string& signature) {
  EnsureInitialised();
  SexpOwner key, data, sig;
  if (!BuildPrivate(seed, key) || !BuildData(message, data)) return false;
  if (gcry_pk_sign(&sig.value, data.value, key.value) != 0) return false;
  std::string r, s;
  if (!Part(sig.value, "r", r) || !Part(sig.value, "s", s)) return false;
  // Part makes each half exactly 32 bytes, so the result has the 64 bytes that Ed25519Verify
  // demands.
  signature = r + s;
  return true;
}

bool Ed25519PublicKey(std::string_view seed, std::string& publicKey) {
  EnsureInitialised();
  SexpOwner key;
  if (!BuildPrivate(seed, key)) return false;
  gcry_ctx_t context = nullptr;
  if (gcry_mpi_ec_new(&context, key.value, nullptr) != 0) return false;
  bool ok = false;
  // "q@eddsa" asks for the public point in EdDSA's compact encoding, derived from the secret d.
  // The final 1 requests a copy, which is why q is released here separately from the context.
  if (gcry_mpi_t q = gcry_mpi_ec_get_mpi("q@eddsa", context, 1)) {
    unsigned int bits = 0;
    const void* bytes = gcry_mpi_get_opaque(q, &bits);
    // The length comes in bits: 32 bytes are 256.
    if (bytes && bits == 8 * kPublicKeySize) {
      publicKey.assign(static_cast<const char*>(bytes), kPublicKeySize);
      ok = true;
    }
    gcry_mpi_release(q);
  }
  gcry_ctx_release(context);
  return ok;
}

bool Ed25519NewKey(std::string& seed, std::string& publicKey) {
  EnsureInitialised();
  std::string newSeed(kSeedSize, '\0');
  gcry_randomize(newSeed.data(), newSeed.size(), GCRY_VERY_STRONG_RANDOM);
  std::string newPublic;
  if (!Ed25519PublicKey(newSeed, newPublic)) return false;
  // Both halves are handed over together, so the caller never holds a seed without its matching
  // public key.
  seed = std::move(newSeed);
  publicKey = std::move(newPublic);
  return true;
}

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Unsigned, because a negative char would index outside kDigits. Byte 0xAF gives 'a' (10), then
  // 'f' (15).
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

bool FromHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    // "4f" gives 4 * 16 + 15 = 79. Bytes collect in out, so a bad digit late in the text leaves
    // the caller's string alone.
    out.push_back(static_cast<char>(high * 16 + low));
  }
  bytes = std::move(out);
  return true;
}

}  // namespace kv::crypto
