// Kind 9: one item of a list value (an LSA package, a BootExecute line, one of
// Userinit's programs): Value is the item, ValueName the list's value
// (core/list_items.h). Each item is a place of its own; taken out and put
// back, every other byte of the value is kept.
#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/list_items.h"
#include "core/text.h"

namespace kv::kinds {
namespace {

DeleteResult Delete(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  const auto texts = {e.Value.View(), e.ValueName.View(), e.KeyPath.View()};
  return AskAndDelete(
      context, silent, entry_lines::kAskRemoveListItem, texts,
      [&]() { return RemoveListItem(context.platform, e); },
      entry_lines::kListItemNotRemoved, texts);
}

// An LSA package or a boot program the scan marked may be what Windows needs to start.
size_t OffWarning(const AutostartPaths&, const TAutostartEntry& e) {
  return e.WarnOnDelete == 1 ? entry_lines::kListItemWarning : 0;
}

// The whole list as it was, so that the item goes back where it stood.
std::optional<ExactTexts> ReadExact(const Platform& platform, const TAutostartEntry& e) {
  ExactTexts texts;
  auto key = OpenExactEntryKey(platform, e, RegAccess::ReadOnly);
  RawRegValue raw;
  if (!key || !key->ReadRaw(e.ValueName.View(), raw)) return std::nullopt;
  texts.name = std::move(raw.nameUtf8);
  texts.data = std::move(raw.bytes);
  texts.type = raw.type;
  return texts;
}

bool TakeOut(const Platform& platform, const TAutostartEntry& e, const ExactTexts*) {
  return RemoveListItem(platform, e);
}

bool WriteBack(const Platform& platform, const TAutostartEntry& e, const ExactTexts* exact) {
  if (!exact || !exact->type) return PutListItemBack(platform, e, nullptr);
  const ExactValue old{exact->name, *exact->type, exact->data};
  return PutListItemBack(platform, e, &old);
}

bool CanRestore(const Platform&, std::string_view, const TAutostartEntry& e, const ExactValue* exact) {
  RootKey root{};
  if (!ParseRootKey(e.RootOrSection.View(), root)) return false;
  std::string ascii;
  return exact || (!MayBeLossy(e.Value) && AsciiToUtf16Bytes(e.Value.View(), ascii));
}

bool Restore(const Platform& platform, std::string_view, const TAutostartEntry& e, const ExactValue* exact) {
  return PutListItemBack(platform, e, exact);
}

// The snapshot keeps the whole list while it still holds the item.
bool KeepsExactValue(const RawRegValue& raw, const TAutostartEntry& e) {
  const std::vector<ListItem> items = SplitListValue(raw);
  return std::any_of(items.begin(), items.end(), [&](const ListItem& item) { return item.ansi == e.Value.View(); });
}

bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b) {
  return SameText(a.Value, b.Value) && SameFilePlace(a, b);
}

}  // namespace

extern const KindOps kListItemOps{
    .name = "one item of a list value",
    .deleteEntry = Delete,
    .offWarning = OffWarning,
    .readExact = ReadExact,
    .takeOut = TakeOut,
    .writeBack = WriteBack,
    .canRestore = CanRestore,
    .restore = Restore,
    .keepsExactValue = KeepsExactValue,
    .sameLocation = SameLocation,
    .valueIsThePlace = true,
};

}  // namespace kv::kinds
