// Kind 7: a WMI event binding (RootOrSection the consumer's class, KeyPath the
// filter, ValueName the consumer, Value what it runs). Deleted with its
// consumer and filter; never switched: its objects cannot be written back as
// they were.
#include "core/kinds/kind_ops.h"
#include "core/language.h"

namespace kv::kinds {
namespace {

DeleteResult Delete(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  const auto texts = {e.KeyPath.View(), e.ValueName.View(), e.Value.View()};
  return AskAndDelete(
      context, silent, entry_lines::kAskDeleteWmi, texts,
      [&]() { return context.platform.wmi.Delete(e.KeyPath.View(), e.RootOrSection.View(), e.ValueName.View()); },
      entry_lines::kWmiNotDeleted, texts);
}

// A binding is its filter and its consumer.
bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b) {
  return SameText(a.RootOrSection, b.RootOrSection) && SameText(a.KeyPath, b.KeyPath) &&
         SameText(a.ValueName, b.ValueName);
}

}  // namespace

extern const KindOps kWmiBindingOps{
    .name = "WMI event binding",
    .deleteEntry = Delete,
    .check = CheckMark::Refused,
    .refusedLine = entry_lines::kWmiCheckRefused,
    .sameLocation = SameLocation,
};

}  // namespace kv::kinds
