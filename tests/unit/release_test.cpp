// The signed release description: Ed25519 and SHA-256, the manifest's format
// and expiry, the trusted keys and the plan made from a file list.
#include <gtest/gtest.h>

#include "core/crypto.h"
#include "core/release.h"
#include "tests/unit/update_fakes.h"
#include "core/trusted_keys.h"

namespace kv {
namespace {

// EXPECT_TRUE is used because a GoogleTest ASSERT works only in a function returning void. Bad hex
// therefore marks the test as failed but does not stop it.
std::string Bytes(std::string_view hex) {
  std::string bytes;
  EXPECT_TRUE(crypto::FromHex(hex, bytes));
  return bytes;
}

// Ed25519 signing uses no random input, so the same seed and message give the same 64 bytes each
// time, and the signature can be compared as a whole. The public key is derived from the seed too,
// which ties all three values together.
TEST(Crypto, MatchesTheEd25519AndSha256TestVectors) {
  // RFC 8032, section 7.1, test 1 (empty message).
  const std::string seed = Bytes("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  const std::string publicKey = Bytes("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const std::string expected = Bytes(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2"
      "4655141438e7a100b");
  std::string derived, signature;
  ASSERT_TRUE(crypto::Ed25519PublicKey(seed, derived));
  EXPECT_EQ(derived, publicKey);
  ASSERT_TRUE(crypto::Ed25519Sign("", seed, signature));
  EXPECT_EQ(signature, expected);
  EXPECT_TRUE(crypto::Ed25519Verify("", signature, publicKey));
  EXPECT_EQ(crypto::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(crypto::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Crypto, RefusesAnyChangeOfMessageSignatureOrKey) {
  std::string seed, publicKey, otherSeed, otherKey, signature;
  ASSERT_TRUE(crypto::Ed25519NewKey(seed, publicKey));
  ASSERT_TRUE(crypto::Ed25519NewKey(otherSeed, otherKey));
  // Two calls in a row must not give the same seed, or the check with otherKey below would prove
  // nothing.
  ASSERT_NE(seed, otherSeed);
  const std::string message = "product=Kelvane 6\nversion=6.03\n";
  ASSERT_TRUE(crypto::Ed25519Sign(message, seed, signature));
  EXPECT_TRUE(crypto::Ed25519Verify(message, signature, publicKey));
  EXPECT_FALSE(crypto::Ed25519Verify(message + " ", signature, publicKey));
  EXPECT_FALSE(crypto::Ed25519Verify(message, signature, otherKey));
  std::string flipped = signature;
  // One flipped bit in the eleventh byte is enough to make the signature invalid.
  flipped[10] ^= 1;
  EXPECT_FALSE(crypto::Ed25519Verify(message, flipped, publicKey));
  // Lengths are checked as strictly as content: a signature of 63 or 65 bytes and a key of 31
  // bytes are refused rather than cut or padded.
  EXPECT_FALSE(crypto::Ed25519Verify(message, signature.substr(0, 63), publicKey));
  EXPECT_FALSE(crypto::Ed25519Verify(message, signature + "x", publicKey));
  EXPECT_FALSE(crypto::Ed25519Verify(message, signature, publicKey.substr(1)));
  EXPECT_FALSE(crypto::Ed25519Verify(message, std::string(64, '\0'), publicKey));
  std::string untouched = "keep";
  // A seed of 31 bytes makes signing fail, and the output string must keep its old value then.
  EXPECT_FALSE(crypto::Ed25519Sign(message, seed.substr(1), untouched));
  EXPECT_EQ(untouched, "keep");
}

TEST(Crypto, HexRoundTripsAndRefusesNonHex) {
  // The length 3 is given because the text starts with a zero byte; built from the bare literal,
  // the string would be empty.
  EXPECT_EQ(crypto::ToHex(std::string("\x00\xff\x10", 3)), "00ff10");
  std::string bytes = "keep";
  // Three digits do not fill whole bytes, and z is no hex digit. Either way the output stays as it
  // was.
  EXPECT_FALSE(crypto::FromHex("abc", bytes));
  EXPECT_FALSE(crypto::FromHex("zz", bytes));
  EXPECT_EQ(bytes, "keep");
  // Reading takes capital digits, while ToHex writes small ones.
  EXPECT_TRUE(crypto::FromHex("00FF10", bytes));
  EXPECT_EQ(bytes, std::string("\x00\xff\x10", 3));
}

// A valid description that the tests below change in one point at a time. It has no expiry, its
// digests are 64 small hex digits, and it includes a file of 0 bytes and a name with a space.
ReleaseManifest SampleManifest() {
  ReleaseManifest manifest;
  manifest.product = "Kelvane 6";
  manifest.version = "6.03";
  manifest.list = {20, std::string(64, 'a')};
  manifest.files["kv6.exe"] = {1000, std::string(64, 'b')};
  manifest.files["my file.txt"] = {0, std::string(64, 'c')};
  return manifest;
}

TEST(Manifest, WritesAndParsesBack) {
  const std::string text = WriteManifest(SampleManifest());
  // The first line names the format and its number; a description starting with another number is
  // refused in RefusesAnythingMalformed.
  EXPECT_EQ(text.substr(0, text.find('\n')), "Kelvane release manifest 1");
  std::string error;
  const auto parsed = ParseManifest(text, error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->product, "Kelvane 6");
  EXPECT_EQ(parsed->version, "6.03");
  EXPECT_EQ(parsed->list.size, 20u);
  ASSERT_EQ(parsed->files.size(), 2u);
  // The name contains a space, so the parser must take the rest of the line after the digest as
  // the name and not stop at the next blank.
  EXPECT_EQ(parsed->files.at("my file.txt").sha256, std::string(64, 'c'));
  EXPECT_EQ(parsed->files.at("kv6.exe").size, 1000u);
  // CR LF line ends read the same.
  std::string crlf;
  // Each LF becomes CR LF, and the CR must not end up in a version, digest or file name.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(ParseManifest(crlf, error));
}

// An expiry is optional: descriptions from before it existed still parse.
TEST(Manifest, CarriesAnOptionalExpiry) {
  ReleaseManifest manifest = SampleManifest();
  std::string error;
  const auto plain = ParseManifest(WriteManifest(manifest), error);
  ASSERT_TRUE(plain) << error;
  EXPECT_FALSE(plain->expires);
  // Without an expiry the description does not run out, even at a time many decades ahead.
  EXPECT_FALSE(IsExpired(*plain, 4'000'000'000));

  manifest.expires = 1'800'000'000;
  const std::string text = WriteManifest(manifest);
  // 1,800,000,000 seconds is 20 hours after the 2027-01-14T12:00:00Z of the time table below
  // (1,799,928,000 + 72,000), hence 08:00 on the 15th.
  EXPECT_NE(text.find("\nexpires=2027-01-15T08:00:00Z\n"), std::string::npos) << text;
  const auto parsed = ParseManifest(text, error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->expires, 1'800'000'000);
  // The expiry second itself still counts as valid; one second later the description has expired.
  EXPECT_FALSE(IsExpired(*parsed, 1'800'000'000));
  EXPECT_TRUE(IsExpired(*parsed, 1'800'000'001));
}

TEST(UtcTime, ParsesOnlyRealTimesInTheOneForm) {
  struct Row {
    const char* text;
    std::optional<int64_t> seconds;
  };
  // Valid rows give seconds since 1970 in UTC. For example, 2000-03-01 is day 11,017, and 11,017 *
  // 86,400 - 1 = 951,868,799 for the last second of 29 February. The refused rows cover impossible
  // dates and times, years before 1970 and any departure from the fixed width and the closing Z.
  const Row rows[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2027-01-14T12:00:00Z", 1'799'928'000},
      {"2000-02-29T23:59:59Z", 951'868'799},  // leap day of a century divisible by 400
      {"2024-12-31T23:59:59Z", 1'735'689'599},
      {"9999-12-31T23:59:59Z", 253'402'300'799},
      {"1900-02-29T00:00:00Z", std::nullopt},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2027-04-31T00:00:00Z", std::nullopt},
      {"2027-13-01T00:00:00Z", std::nullopt},
      {"2027-00-01T00:00:00Z", std::nullopt},
      {"2027-01-00T00:00:00Z", std::nullopt},
      {"2027-01-14T24:00:00Z", std::nullopt},
      {"2027-01-14T12:60:00Z", std::nullopt},
      {"2027-01-14T12:00:60Z", std::nullopt},  // no leap seconds
      {"1969-12-31T23:59:59Z", std::nullopt},
      {"2027-01-14T12:00:00", std::nullopt},
      {"2027-01-14 12:00:00Z", std::nullopt},
      {"2027-01-14T12:00:00+01:00", std::nullopt},
      {"2027-1-14T12:00:00Z", std::nullopt},
      {"+027-01-14T12:00:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseUtcTime(row.text), row.seconds);
    if (row.seconds) {
      // Formatting must give back the very text that was parsed, so each valid time has one
      // spelling.
      EXPECT_EQ(FormatUtcTime(*row.seconds), row.text);
    }
  }
}

TEST(TrustedKeys, ParsesAListOfKeys) {
  const std::string a(64, 'a'), b = "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef";
  std::vector<std::string> keys{"untouched"};
  // An empty list is valid and means no keys; the old content of the vector is dropped.
  EXPECT_TRUE(ParseTrustedKeys("", keys));
  EXPECT_TRUE(keys.empty());
  // Semicolons, commas, blanks and line ends all separate keys, and several in a row count as one
  // gap. In the last list a comes twice but is kept once.
  for (const std::string& list : {a + ";" + b, a + "," + b, " " + a + " ,; " + b + "\n", a + ";" + b + ";" + a}) {
    SCOPED_TRACE(list);
    ASSERT_TRUE(ParseTrustedKeys(list, keys));
    // Keys are kept as raw bytes, not as hex, in the order they first appear. The mixed case of b
    // makes no difference.
    EXPECT_EQ(keys, (std::vector<std::string>{Bytes(a), Bytes(b)}));
  }
  // One bad item refuses the whole list, even after a good key. The rows are 63 digits, 65 digits,
  // a good key followed by junk, a letter beyond f, and two keys with no separator between them.
  for (const std::string& bad : {a.substr(1), a + "0", a + ";xyz", std::string(64, 'g'), a + b}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseTrustedKeys(bad, keys));
    EXPECT_EQ(keys.size(), 2u);  // untouched
  }
}

// A build without KV_UPDATE_PUBLIC_KEY (as this test program is built) trusts nothing.
TEST(TrustedKeys, ABuildWithoutAKeyVerifiesNothing) {
  EXPECT_TRUE(BuiltInTrustedKeys().empty());
  std::string seed, key, signature, error;
  ASSERT_TRUE(crypto::Ed25519NewKey(seed, key));
  const std::string text = WriteManifest(SampleManifest());
  ASSERT_TRUE(crypto::Ed25519Sign(text, seed, signature));
  // The signature is genuine, so the refusal comes from the empty key set alone, and the message
  // says so instead of blaming the signature.
  EXPECT_FALSE(VerifyReleaseManifest(text, signature, BuiltInTrustedKeys(), error));
  EXPECT_EQ(error, kNoUpdateKeyMessage);
}

TEST(TrustedKeys, EitherKeyOfTheSetVerifiesNoOtherAndOnlyOurProduct) {
  std::string oldSeed, oldKey, newSeed, newKey, otherSeed, otherKey;
  ASSERT_TRUE(crypto::Ed25519NewKey(oldSeed, oldKey));
  ASSERT_TRUE(crypto::Ed25519NewKey(newSeed, newKey));
  ASSERT_TRUE(crypto::Ed25519NewKey(otherSeed, otherKey));
  const std::vector<std::string> keys{oldKey, newKey};
  const std::string text = WriteManifest(SampleManifest());
  std::string signature, error;
  // A match with one key of the set is enough, whatever its place in the list.
  for (const std::string* seed : {&oldSeed, &newSeed}) {
    ASSERT_TRUE(crypto::Ed25519Sign(text, *seed, signature));
    const auto manifest = VerifyReleaseManifest(text, signature, keys, error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->version, "6.03");
  }
  ASSERT_TRUE(crypto::Ed25519Sign(text, otherSeed, signature));
  EXPECT_FALSE(VerifyReleaseManifest(text, signature, keys, error));
  EXPECT_NE(error.find("not the maker's"), std::string::npos);

  ReleaseManifest foreign = SampleManifest();
  // This description is signed with an accepted key, so it is the product name that gets it
  // refused. A good signature alone does not make a release usable here.
  foreign.product = "Kelvane 7";
  const std::string foreignText = WriteManifest(foreign);
  ASSERT_TRUE(crypto::Ed25519Sign(foreignText, newSeed, signature));
  EXPECT_FALSE(VerifyReleaseManifest(foreignText, signature, keys, error));
  EXPECT_NE(error.find("not one of"), std::string::npos);
}

TEST(Manifest, RefusesAnythingMalformed) {
  const std::string good = WriteManifest(SampleManifest());
  const std::string digest(64, 'd');
  // Each row breaks one rule, so a parser that let one slip would fail on that row by name.
  // Digests with capital digits are refused although FromHex reads them, and a blank line at the
  // end, an unknown line or a repeated field is an error and not skipped.
  const std::string rows[] = {
      "",
      "Kelvane release manifest 2\nproduct=Kelvane 6\nversion=6.03\nlist=1 " + digest + "\n",
      "Kelvane release manifest 1\nversion=6.03\nlist=1 " + digest + "\n",             // no product
      "Kelvane release manifest 1\nproduct=Kelvane 6\nlist=1 " + digest + "\n",        // no version
      "Kelvane release manifest 1\nproduct=Kelvane 6\nversion=6.03\n",                   // no list
      "Kelvane release manifest 1\nproduct=Kelvane 6\nversion=six\nlist=1 " + digest + "\n",
      "Kelvane release manifest 1\nproduct=Kelvane 6\nversion=6.03\nlist=-1 " + digest + "\n",
      "Kelvane release manifest 1\nproduct=Kelvane 6\nversion=6.03\nlist=1 " + digest.substr(1) + "\n",
      "Kelvane release manifest 1\nproduct=Kelvane 6\nversion=6.03\nlist=1 " + std::string(64, 'D') + "\n",
      good + "file=1 " + digest + " kv6.exe\n",  // a name twice
      good + "file=1 " + digest + "\n",          // no name
      good + "comment\n",
      good + "version=6.04\n",
      good + "\n",
      good + "expires=2027-02-30T00:00:00Z\n",
      good + "expires=\n",
      good + "expires=2027-01-14T12:00:00Z\nexpires=2027-01-14T12:00:00Z\n",  // twice
  };
  for (const std::string& text : rows) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseManifest(text, error));
    // A refusal must come with a reason for the user.
    EXPECT_FALSE(error.empty());
  }
}

TEST(FileListPlan, UsesTwoFieldLinesAndChecksEveryName) {
  const ReleaseManifest manifest = SampleManifest();
  const ListFolders folders{"C:\\Kelvane\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\system32\\", "http://host/update/"};
  test::FakeFileNames names;
  std::string error;
  // CR LF, LF and lone CR all end a line. The blank line, the one with three fields and the one
  // with a single field are passed over but still counted, which gives five lines and two files.
  const auto plan = PlanFileList(
      "kv6.exe|{apppath}\r\n\r\nmalformed line here|x|y\n\"my file.txt\"|D:\\Other\\\rjust-one-field\r\n",
      manifest, folders, names, error);
  ASSERT_TRUE(plan) << error;
  EXPECT_EQ(plan->lineCount, 5u);
  ASSERT_EQ(plan->files.size(), 2u);
  // The placeholder is matched without regard to case: {apppath} here and {APPPATH} below both
  // stand for the first folder.
  EXPECT_EQ(plan->files[0].localPath, "C:\\Kelvane\\kv6.exe");
  EXPECT_EQ(plan->files[0].url, "http://host/update/kv6.exe");
  EXPECT_EQ(plan->files[0].expected.size, 1000u);
  // The quotes around the name are dropped, and a folder written out in full is used as it is.
  EXPECT_EQ(plan->files[1].localPath, "D:\\Other\\my file.txt");
  EXPECT_EQ(plan->files[1].url, "http://host/update/my file.txt");

  for (const char* list : {"..\\x|{APPPATH}", "kv6.exe|{APPPATH}\r\nCON|{APPPATH}", "unknown.dll|{APPPATH}",
                           "kv6.exe|{APPPATH}\r\nkv6.exe|C:\\KELVANE\\", "\"sub\\kv6.exe\"|{APPPATH}"}) {
    SCOPED_TRACE(list);
    std::string reason;
    EXPECT_FALSE(PlanFileList(list, manifest, folders, names, reason));
    EXPECT_FALSE(reason.empty());
  }
  std::string huge;
  // Single-field lines are passed over in a short list, but 65,536 of them make the list fail.
  for (int i = 0; i < 65536; ++i) huge += "x\r\n";
  EXPECT_FALSE(PlanFileList(huge, manifest, folders, names, error));
}

TEST(FileListPlan, ChecksNamesInTheFormThatOpensThemAndComparesThemAsWindowsDoes) {
  ReleaseManifest manifest = SampleManifest();
  // Every name goes into the manifest first, so none of the refusals below can come from a file
  // the manifest does not know.
  for (const char* name : {"\xE9t\xE9.dll", "\xC9T\xC9.DLL", "COM\x83.txt", "x.dll\x81", "x.dll", "x.dll.kvnew",
                           "KV6.EXE.KVOLD", "kvrelease.txt", "KVSWAP.TXT", "update.ini", "Update.Dat"})
    manifest.files[name] = {1, std::string(64, 'd')};
  const ListFolders folders{"C:\\Kelvane\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\system32\\", "http://host/update/"};
  test::FakeFileNames names;
  // Windows treats COM followed by a superscript one as a device name. The raw byte 0x83 looks
  // harmless, so the name must be checked after conversion through the code page.
  names.mapped[0x83] = "\xC2\xB9";  // a code page where this byte is a superscript one
  // A lead byte needs a second byte after it; at the end of x.dll it leaves half a character.
  names.leadBytes = {0x81};          // and this one a lead byte
  std::string error;
  // These names are fine by themselves, so the rows below fail because of what they add.
  EXPECT_TRUE(PlanFileList("\xE9t\xE9.dll|{APPPATH}\r\nx.dll|{APPPATH}", manifest, folders, names, error)) << error;
  struct Row {
    const char* list;
    // A part of the expected message, which makes sure the list is refused for this reason and not
    // for another.
    const char* why;
  };
  for (const Row& row : {
           Row{"\xE9t\xE9.dll|{APPPATH}\r\n\xC9T\xC9.DLL|{APPPATH}", "named twice"},  // été and ÉTÉ
           Row{"\xE9t\xE9.dll|{APPPATH}\r\n\xC9T\xC9.DLL|c:\\kelvane\\", "named twice"},
           Row{"COM\x83.txt|{APPPATH}", "not a plain file name"},
           Row{"x.dll\x81|{APPPATH}", "not a plain file name"},
           Row{"x.dll|{APPPATH}\r\nx.dll.kvnew|{APPPATH}", "uses for its own files"},
           Row{"KV6.EXE.KVOLD|{APPPATH}", "uses for its own files"},
           Row{"kvrelease.txt|{APPPATH}", "uses for its own files"},
           Row{"KVSWAP.TXT|{SYSPATH}", "uses for its own files"},
           Row{"update.ini|{APPPATH}", "uses for its own files"},
           Row{"Update.Dat|{APPPATH}", "uses for its own files"},
       }) {
    SCOPED_TRACE(row.list);
    std::string reason;
    EXPECT_FALSE(PlanFileList(row.list, manifest, folders, names, reason));
    EXPECT_NE(reason.find(row.why), std::string::npos) << reason;
  }
}

TEST(InstalledRelease, IsTheHigherOfTheBuiltInVersionAndAVerifiedKeptDescription) {
  fake::FakeFileSystem files;
  files.AddFolder("C:\\Kelvane");
  std::string seed, publicKey, otherSeed, otherKey;
  ASSERT_TRUE(crypto::Ed25519NewKey(seed, publicKey));
  ASSERT_TRUE(crypto::Ed25519NewKey(otherSeed, otherKey));
  // Stores a description and its signature side by side, as a kept release would be. Passing
  // otherSeed as the key gives a pair that is well formed but signed by a stranger.
  const auto keep = [&](const std::string& version, const std::string& key) {
    ReleaseManifest manifest = SampleManifest();
    manifest.version = version;
    const std::string text = WriteManifest(manifest);
    std::string signature;
    ASSERT_TRUE(crypto::Ed25519Sign(text, key, signature));
    files.WriteWhole("C:\\Kelvane\\kvrelease.txt", text);
    files.WriteWhole("C:\\Kelvane\\kvrelease.sig", signature);
  };
  // Reads both files again on each call, so it sees whatever keep or Delete did last.
  const auto read = [&](const char* builtIn) { return ReadInstalledRelease(files, "C:\\Kelvane\\", {publicKey}, builtIn); };

  EXPECT_EQ(read("6.02").version, "6.02");  // none kept
  EXPECT_TRUE(read("6.02").note.empty());
  keep("6.04", seed);
  // With 6.04 kept, a built-in 6.02 gives way to it, while a built-in 6.10 wins on the next line.
  EXPECT_EQ(read("6.02").version, "6.04");
  EXPECT_EQ(read("6.10").version, "6.10");
  ASSERT_TRUE(read("6.02").manifest);
  keep("6.04", otherSeed);
  // A description that fails its check must not raise the version: the built-in one is used, no
  // manifest is returned, and the note tells why.
  EXPECT_EQ(read("6.02").version, "6.02");
  EXPECT_FALSE(read("6.02").manifest);
  EXPECT_NE(read("6.02").note.find("ignored"), std::string::npos);
  // The good pair is put back first, so that the missing signature is the only thing wrong.
  keep("6.04", seed);
  files.Delete("C:\\Kelvane\\kvrelease.sig");
  EXPECT_EQ(read("6.02").version, "6.02");
  EXPECT_NE(read("6.02").note.find("ignored"), std::string::npos);
}

}  // namespace
}  // namespace kv
