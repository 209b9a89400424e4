// How a file's signature is shown: the publisher column of kv6's lists, the
// state line of the report and the guard's alert, the hidden count, and the
// address of the online look-up of a file's SHA-256.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/language_lines.h"
#include "core/signatures.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

// The verified signer, or a short word for any other state; an invalid
// signature gets the mark in front of whatever signer it names.
std::string PublisherText(const LanguageStrings& language, const SignatureInfo& info);
// The row gets the mark that stands out: signed, but changed after signing.
inline bool StandsOut(const SignatureInfo& info) { return info.state == SignatureState::Invalid; }
// "Signature: <publisher text>", for the report and the guard's alert.
std::string SignatureLine(const LanguageStrings& language, const SignatureInfo& info);
// The status line's "n of Windows' own entries hidden"; empty for none.
std::string HiddenCountText(const LanguageStrings& language, size_t hidden);

// The page of a public malware-scanning site for a SHA-256. Only the hash
// leaves the machine, so only 64 hex digits are accepted; empty otherwise.
std::string LookUpAddress(std::string_view sha256Hex);

}  // namespace kv::ui
