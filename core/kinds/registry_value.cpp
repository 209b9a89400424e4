// Kind 0: a registry value (RootOrSection the root's handle value, KeyPath,
// ValueName, Value its data as text).
#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/scanner.h"

namespace kv::kinds {
namespace {

// The system's number of a plain string value (REG_SZ).
constexpr uint32_t kPlainStringType = 1;

DeleteResult Delete(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  const auto texts = {e.Value.View(), e.ValueName.View(), e.KeyPath.View()};
  return AskAndDelete(
      context, silent, entry_lines::kAskDeleteRegistry, texts,
      [&]() {
        auto key = OpenEntryKey(context.platform, e, RegAccess::ReadWrite);
        return key && key->DeleteValue(e.ValueName.View());
      },
      entry_lines::kRegistryNotDeleted, texts);
}

bool OfCurrentUser(const TAutostartEntry& e) {
  RootKey root{};
  return ParseRootKey(e.RootOrSection.View(), root) && root == RootKey::CurrentUser;
}

std::optional<ExactTexts> ReadExact(const Platform& platform, const TAutostartEntry& e) {
  ExactTexts texts;
  auto key = OpenExactEntryKey(platform, e, RegAccess::ReadOnly);
  if (!key || !key->Read(e.ValueName.View(), texts.name, texts.data)) return std::nullopt;
  // A value that is no plain string (an expandable path, a number) is kept
  // as stored, so it comes back with its type.
  RawRegValue raw;
  if (key->ReadRaw(e.ValueName.View(), raw) && raw.type != kPlainStringType) {
    texts.type = raw.type;
    texts.data = std::move(raw.bytes);
  }
  return texts;
}

bool TakeOut(const Platform& platform, const TAutostartEntry& e, const ExactTexts* exact) {
  if (exact) {
    auto key = OpenExactEntryKey(platform, e, RegAccess::ReadWrite);
    return key && key->DeleteValue(exact->name);
  }
  auto key = OpenEntryKey(platform, e, RegAccess::ReadWrite);
  return key && key->DeleteValue(e.ValueName.View());
}

bool WriteBack(const Platform& platform, const TAutostartEntry& e, const ExactTexts* exact) {
  if (exact) {
    auto key = OpenExactEntryKey(platform, e, RegAccess::Create);
    if (exact->type) return key && key->WriteRaw(exact->name, *exact->type, exact->data);
    return key && key->WriteString(exact->name, exact->data);
  }
  auto key = OpenEntryKey(platform, e, RegAccess::Create);
  if (!key) return false;
  key->WriteString(e.ValueName.View(), e.Value.View());
  return key->HasValue(e.ValueName.View());
}

bool CanRestore(const Platform&, std::string_view, const TAutostartEntry& e, const ExactValue* exact) {
  RootKey root{};
  if (!ParseRootKey(e.RootOrSection.View(), root)) return false;
  if (exact) return true;
  return !MayBeLossy(e.ValueName) && !MayBeLossy(e.Value) && e.Value.View().find('%') == std::string_view::npos;
}

bool Restore(const Platform& platform, std::string_view, const TAutostartEntry& e, const ExactValue* exact) {
  RootKey root{};
  if (!ParseRootKey(e.RootOrSection.View(), root)) return false;
  // A key path that may have lost characters reaches an existing key only:
  // created, it would be a new key under the lossy name.
  const RegAccess access = MayBeLossy(e.KeyPath) ? RegAccess::ReadWrite : RegAccess::Create;
  if (exact) {
    auto key = platform.exact.OpenKey(root, e.KeyPath.View(), access);
    return key && key->WriteRaw(exact->name, exact->type, exact->bytes);
  }
  auto key = platform.registry.Open(root, e.KeyPath.View(), access);
  return key && key->WriteString(e.ValueName.View(), e.Value.View());
}

// Changed since the scan, the record's own texts serve for it.
bool KeepsExactValue(const RawRegValue& raw, const TAutostartEntry& e) {
  ShortString rendered{};
  rendered.Assign(raw.rendered.text);
  return rendered.View() == e.Value.View();
}

bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b) {
  // A forced extension's manifest moves with each update of it; its policy value stays.
  if (a.Group == group::BrowserExtensions) {
    return SameText(a.RootOrSection, b.RootOrSection) && SameText(a.KeyPath, b.KeyPath) &&
           SameText(a.ValueName, b.ValueName);
  }
  return SameFilePlace(a, b);
}

}  // namespace

extern const KindOps kRegistryValueOps{
    .name = "registry value",
    .deleteEntry = Delete,
    .ofCurrentUser = OfCurrentUser,
    .readExact = ReadExact,
    .takeOut = TakeOut,
    .writeBack = WriteBack,
    .canRestore = CanRestore,
    .restore = Restore,
    .keepsExactValue = KeepsExactValue,
    .sameLocation = SameLocation,
    .edit = EditForm::RegistryValue,
    .program = ProgramIn::RegistryCommand,
};

}  // namespace kv::kinds
