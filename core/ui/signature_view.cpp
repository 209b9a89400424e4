/*
 * Turns a signature's state into the words shown to the user. PublisherText makes the choice of
 * words and SignatureLine wraps its result, so lists and report agree. LookUpAddress stands apart
 * and builds a web address from a hash.
 */
#include "core/ui/signature_view.h"

#include "core/language.h"
#include "core/text.h"

namespace kv::ui {

std::string PublisherText(const LanguageStrings& language, const SignatureInfo& info) {
  using namespace signature_lines;
  // Each listed state returns from its own case; the empty text at the end is left for a value
  // outside them.
  switch (info.state) {
    case SignatureState::NotChecked: return language.At(kChecking);
    case SignatureState::Valid: return info.Signer();
    case SignatureState::Invalid: {
      const std::string signer = info.Signer();
      // The space is added only when a signer is named, so the mark alone has no trailing blank.
      return signer.empty() ? language.At(kInvalidMark) : language.At(kInvalidMark) + " " + signer;
    }
    case SignatureState::UntrustedRoot: return language.At(kUntrustedRoot);
    case SignatureState::Expired: return language.At(kExpired);
    case SignatureState::Unsigned: return language.At(kUnsigned);
    case SignatureState::Missing: return language.At(kMissing);
    case SignatureState::Unreadable: return language.At(kUnreadable);
  }
  return {};
}

std::string SignatureLine(const LanguageStrings& language, const SignatureInfo& info) {
  return FormatTemplate(language.At(signature_lines::kSignatureLine), {PublisherText(language, info)});
}

std::string HiddenCountText(const LanguageStrings& language, size_t hidden) {
  if (hidden == 0) return {};
  return FormatTemplate(language.At(signature_lines::kHiddenCount), {std::to_string(hidden)});
}

std::string LookUpAddress(std::string_view sha256Hex) {
  // A SHA-256 is 32 bytes, hence 64 hex digits; 63 digits or a file path give an empty address.
  if (sha256Hex.size() != 64) return {};
  for (const char c : sha256Hex) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return {};
  }
  return "https://www.virustotal.com/gui/file/" + AsciiLower(sha256Hex);
}

}  // namespace kv::ui
