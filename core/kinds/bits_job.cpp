// Kind 8: a BITS job with a notify command line (KeyPath its id, Caption its
// name, Value the command). Deleted by cancelling it; switched by suspending
// and resuming it: suspended, it never reaches its notify command.
#include "core/kinds/kind_ops.h"
#include "core/language.h"

namespace kv::kinds {
namespace {

DeleteResult Delete(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  const auto texts = {e.Caption.View(), e.Value.View()};
  return AskAndDelete(
      context, silent, entry_lines::kAskCancelBits, texts,
      [&]() { return context.platform.bits.Cancel(e.KeyPath.View()); },
      entry_lines::kBitsNotCancelled, texts);
}

bool SwitchInPlace(const Platform& platform, const TAutostartEntry& e, bool on) {
  return on ? platform.bits.Resume(e.KeyPath.View()) : platform.bits.Suspend(e.KeyPath.View());
}

bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b) { return SameText(a.KeyPath, b.KeyPath); }

}  // namespace

extern const KindOps kBitsJobOps{
    .name = "BITS job",
    .deleteEntry = Delete,
    .check = CheckMark::InPlace,
    .switchInPlace = SwitchInPlace,
    .sameLocation = SameLocation,
};

}  // namespace kv::kinds
