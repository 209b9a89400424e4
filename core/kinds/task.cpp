// Kind 3: a program of a task the Task Scheduler lists (KeyPath the task's
// path, ValueName its program's number, Value its command). Switched in the
// scheduler as a whole task; the guard's Undo takes programs out there too
// (core/ui/guard_model.cpp).
#include "core/kinds/kind_ops.h"
#include "core/language.h"

namespace kv::kinds {
namespace {

DeleteResult Delete(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  return AskAndDelete(
      context, silent, entry_lines::kAskDeleteTask, {e.KeyPath.View(), e.Value.View()},
      [&]() { return context.platform.tasks.Delete(e.KeyPath.View()); },
      entry_lines::kTaskNotDeleted, {e.KeyPath.View()});
}

bool SwitchInPlace(const Platform& platform, const TAutostartEntry& e, bool on) {
  return platform.tasks.SetEnabled(e.KeyPath.View(), on);
}

// A task's program file belongs to what it runs, not to where it is.
bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b) {
  return SameText(a.KeyPath, b.KeyPath) && SameText(a.ValueName, b.ValueName);
}

}  // namespace

// Never written back by Undo: the record does not hold the task's definition.
extern const KindOps kTaskOps{
    .name = "scheduled task",
    .deleteEntry = Delete,
    .check = CheckMark::InPlace,
    .switchesAsWhole = true,
    .switchInPlace = SwitchInPlace,
    .sameLocation = SameLocation,
    .isTask = true,
};

}  // namespace kv::kinds
