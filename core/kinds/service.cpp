// Kind 4: a service or driver (ValueName its name, RootOrSection its start
// type, FileName its program). Never deleted: switched off, it starts
// manually; switched on, it gets back the start type its record keeps.
#include "core/kinds/kind_ops.h"
#include "core/language.h"

namespace kv::kinds {
namespace {

DeleteResult Delete(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  // Silently, as the guard undoes a new service, its automatic start is taken away.
  if (silent) {
    return context.platform.services.SetStartType(e.ValueName.View(), service_start::Manual) ? DeleteResult::Deleted
                                                                                            : DeleteResult::Failed;
  }
  return RefuseDelete(context, silent, entry_lines::kServiceDeleteRefused);
}

// A boot or system driver may be what Windows needs to start.
size_t OffWarning(const AutostartPaths&, const TAutostartEntry& e) {
  uint32_t startType = service_start::Manual;
  return e.Group == group::Drivers && ParseStartType(e.RootOrSection.View(), startType) &&
                 startType <= service_start::System
             ? entry_lines::kListItemWarning
             : 0;
}

bool TakeOut(const Platform& platform, const TAutostartEntry& e, const ExactTexts*) {
  return platform.services.SetStartType(e.ValueName.View(), service_start::Manual);
}

bool WriteBack(const Platform& platform, const TAutostartEntry& e, const ExactTexts*) {
  uint32_t startType = 0;
  return ParseStartType(e.RootOrSection.View(), startType) &&
         platform.services.SetStartType(e.ValueName.View(), startType);
}

bool CanRestore(const Platform&, std::string_view, const TAutostartEntry& e, const ExactValue*) {
  uint32_t startType = 0;
  return ParseStartType(e.RootOrSection.View(), startType);
}

bool Restore(const Platform& platform, std::string_view, const TAutostartEntry& e, const ExactValue*) {
  return WriteBack(platform, e, nullptr);
}

// A service's program file belongs to what it runs, not to where it is.
bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b) {
  return SameText(a.KeyPath, b.KeyPath) && SameText(a.ValueName, b.ValueName);
}

}  // namespace

extern const KindOps kServiceOps{
    .name = "service",
    .deleteEntry = Delete,
    .offWarning = OffWarning,
    .takeOut = TakeOut,
    .writeBack = WriteBack,
    .canRestore = CanRestore,
    .restore = Restore,
    // The record holds the start type, not the program: a changed service stays.
    .undoesChange = false,
    .sameLocation = SameLocation,
    .rootIsData = true,
};

}  // namespace kv::kinds
