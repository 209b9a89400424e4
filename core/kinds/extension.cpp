// Kinds 12 and 13: a browser's extension, listed only. Kind 12 is installed in
// a browser profile (core/places/user_file_places.cpp) and removed by the
// browser itself; kind 13 is installed by Firefox's policy file, which is
// changed by hand. Delete and the check mark are refused with the same text.
#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/ui/prompts.h"

namespace kv {

bool IsListedOnlyExtension(const TAutostartEntry& entry) {
  return entry.Kind == kBrowserExtension || entry.Kind == kPolicyFileExtension;
}

std::string ExtensionRefusal(const LanguageStrings& language, const TAutostartEntry& entry) {
  if (entry.Kind == kPolicyFileExtension) {
    return FormatTemplate(language.At(entry_lines::kExtensionInPolicyFile), {entry.FileName.View()});
  }
  return FormatTemplate(language.At(entry_lines::kExtensionInBrowser), {entry.Caption.View()});
}

namespace kinds {
namespace {

DeleteResult Delete(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  if (!silent) context.prompts.Inform(ExtensionRefusal(context.language, e));
  return DeleteResult::Refused;
}

// An installed extension is its profile and id: its manifest's folder changes with each update.
bool SameInstalled(const TAutostartEntry& a, const TAutostartEntry& b) {
  return SameText(a.KeyPath, b.KeyPath) && SameText(a.ValueName, b.ValueName);
}

}  // namespace

extern const KindOps kBrowserExtensionOps{
    .name = "browser extension",
    .deleteEntry = Delete,
    .checkRefusal = ExtensionRefusal,
    .sameLocation = SameInstalled,
};

extern const KindOps kPolicyFileExtensionOps{
    .name = "extension of Firefox's policy file",
    .deleteEntry = Delete,
    .checkRefusal = ExtensionRefusal,
};

}  // namespace kinds
}  // namespace kv
