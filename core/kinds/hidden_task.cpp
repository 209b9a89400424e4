// Kinds 5 and 6: a task the Task Scheduler does not list. Kind 5 only the
// registry's task cache knows (KeyPath its path, RootOrSection its cache id,
// ValueName its action number); kind 6 is only a task XML file under
// System32\Tasks (KeyPath its path, ValueName its action number). Both are
// deleted from the cache and the folder (places::RemoveHiddenTask); there is
// no switch the scheduler would honour.
#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/places/task_cache.h"

namespace kv::kinds {
namespace {

DeleteResult Delete(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  return AskAndDelete(
      context, silent,
      entry_lines::kAskDeleteHiddenTask, {e.KeyPath.View(), e.Value.View()},
      [&]() { return places::RemoveHiddenTask(context.platform, e); },
      entry_lines::kHiddenTaskNotDeleted, {e.KeyPath.View()});
}

std::string CheckRefusal(const LanguageStrings& language, const TAutostartEntry&) {
  return language.At(entry_lines::kHiddenTaskNotSwitchable);
}

bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b) {
  return SameText(a.KeyPath, b.KeyPath) && SameText(a.ValueName, b.ValueName);
}

}  // namespace

extern const KindOps kHiddenTaskOps{
    .name = "task only the task cache knows",
    .deleteEntry = Delete,
    .check = CheckMark::Impossible,
    .checkRefusal = CheckRefusal,
    .sameLocation = SameLocation,
    .isTask = true,
};

extern const KindOps kTaskFileOps{
    .name = "task file only System32\\Tasks holds",
    .deleteEntry = Delete,
    .check = CheckMark::Impossible,
    .checkRefusal = CheckRefusal,
    .sameLocation = SameLocation,
    .isTask = true,
};

}  // namespace kv::kinds
