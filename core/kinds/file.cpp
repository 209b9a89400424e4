// Kind 2: a file of its own (FileName; a link's target in Detail). Switched
// off, it is moved into inactive\ and bookkept in isf.dat (core/entry_ops.h).
#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/scanner.h"
#include "core/ui/prompts.h"

namespace kv::kinds {
namespace {

// Silent drops only the question and the failure message; the removal itself and the result are
// the same either way.
DeleteResult Delete(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  const Platform& platform = context.platform;
  const LanguageStrings& language = context.language;
  const std::string file = e.FileName.Str();
  if (!silent &&
      !context.prompts.Confirm(FormatTemplate(language.At(entry_lines::kAskDeleteFile), {e.FileName.View()}))) {
    return DeleteResult::Cancelled;
  }
  uint32_t attributes = 0;
  const bool hadAttributes = platform.files.GetAttributes(file, attributes);
  // Windows refuses to delete a read-only file, so the attributes are cleared first. The old ones
  // had to be read before this, to be put back if the file stays.
  platform.files.SetAttributes(file, 0);
  if (platform.files.Delete(file)) return DeleteResult::Deleted;
  // A file that stays keeps its protection.
  if (hadAttributes) platform.files.SetAttributes(file, attributes);
  if (!silent) {
    context.prompts.Inform(FormatTemplate(language.At(entry_lines::kFileNotDeleted1), {e.FileName.View()}) + "\r" +
                           language.At(entry_lines::kFileNotDeleted2));
  }
  return DeleteResult::Failed;
}

// Only the path is filled, since the content is kept by StoreCopy. PutCopyBack later reads it as
// the exact home path.
std::optional<ExactTexts> ReadExact(const Platform& platform, const TAutostartEntry& e) {
  ExactTexts texts;
  if (!platform.exact.RealPath(e.FileName.View(), texts.path)) return std::nullopt;
  return texts;
}

bool TakeOut(const Platform& platform, const TAutostartEntry& e, const ExactTexts*) {
  return RemoveHomeFile(platform.files, e.FileName.View());
}

bool StoreCopy(const EntryStateContext& context, const TAutostartEntry& e, std::string& storedName) {
  return StoreInactiveCopy(context.platform, context.paths.AppPath, e.FileName.View(), context.random, storedName);
}

// A file put at its home path again meanwhile is replaced only when the user says so.
SetActiveResult PutCopyBack(const EntryStateContext& context, const TAutostartEntry& e, const InactiveDetails* details,
                            std::string& storedName) {
  // Asked before anything is moved, so a Cancelled leaves both the file at home and the stored
  // copy as they are.
  if (context.platform.files.FileExists(e.FileName.View()) &&
      !context.prompts.Confirm(
          FormatTemplate(context.language.At(entry_lines::kAskReplaceFile), {e.FileName.View()}))) {
    return SetActiveResult::Cancelled;
  }
  // Without details both options keep their defaults, and e.FileName alone tells where the file
  // belongs.
  MoveInactiveOptions options;
  if (details && details->exact) options.exactHomePath = details->exact->path;
  if (details) options.storedName = details->storedName;
  return PutInactiveCopyBack(context.platform, context.paths.AppPath, e.FileName.View(), options, storedName)
             ? SetActiveResult::Done
             : SetActiveResult::Failed;
}

bool CanRestore(const Platform& platform, std::string_view appPath, const TAutostartEntry& e, const ExactValue*) {
  return CopyOfForm(platform, appPath, e).has_value();
}

// The copy is looked up again rather than taken over from CanRestore, as it may be gone by now;
// without one nothing is written and the result is false.
bool Restore(const Platform& platform, std::string_view appPath, const TAutostartEntry& e, const ExactValue*) {
  const std::optional<std::string> copy = CopyOfForm(platform, appPath, e);
  return copy && platform.files.CopyNew(*copy, e.FileName.View());
}

// The comparison is byte for byte, so C:\A.lnk and c:\a.lnk count as two places.
bool SameLocation(const TAutostartEntry& a, const TAutostartEntry& b) { return SameText(a.FileName, b.FileName); }

}  // namespace

// There is no writeBack because putCopyBack stands in for it, and check stays at its default,
// InList.
extern const KindOps kFileOps{
    .name = "file",
    .deleteEntry = Delete,
    .readExact = ReadExact,
    .takeOut = TakeOut,
    .storeCopy = StoreCopy,
    .putCopyBack = PutCopyBack,
    .canRestore = CanRestore,
    .restore = Restore,
    .sameLocation = SameLocation,
    .program = ProgramIn::FileOrLink,
    .fileIsThePlace = true,
};

}  // namespace kv::kinds
