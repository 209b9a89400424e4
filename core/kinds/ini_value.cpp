// Kind 1: a key of an ini file (FileName the file, RootOrSection its section,
// ValueName the key, Value its text).
#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/scanner.h"
#include "core/text.h"
#include "core/ui/prompts.h"

namespace kv {

bool IsSystemIniShellLine(const TAutostartEntry& entry, std::string_view windowsDir) {
  return entry.Kind == kIniValue && AsciiLower(entry.ValueName.View()) == "shell" &&
         AsciiLower(entry.RootOrSection.View()) == "boot" &&
         AsciiLower(entry.FileName.View()) == AsciiLower(std::string(windowsDir) + "system.ini") &&
         AsciiLower(entry.Value.View()).find("explorer.exe") != std::string::npos;
}

namespace kinds {
namespace {

DeleteResult Delete(const DeleteContext& context, const TAutostartEntry& e, bool silent) {
  const Platform& platform = context.platform;
  const LanguageStrings& language = context.language;
  const auto texts = {e.ValueName.View(), e.RootOrSection.View(), e.FileName.View(), e.Value.View()};
  if (!silent && !context.prompts.Confirm(FormatTemplate(language.At(entry_lines::kAskDeleteIni), texts))) {
    return DeleteResult::Cancelled;
  }
  // This second question does not depend on silent: even a silent Delete of the shell line asks,
  // and can end as Cancelled.
  if (IsSystemIniShellLine(e, context.paths.WindowsDir) &&
      !context.prompts.WarnOkCancel(language.At(entry_lines::kShellLineWarning))) {
    return DeleteResult::Cancelled;
  }
  const std::string file = e.FileName.Str();
  // The callback answers by looking for the key after the flush, not by what DeleteKey returns, so
  // a key that was already gone counts as deleted.
  const bool removed = WithIniWritable(platform.files, file, [&]() {
    platform.profiles.DeleteKey(file, e.RootOrSection.View(), e.ValueName.View());
    platform.profiles.Flush(file);
    return !platform.profiles.KeyExists(file, e.RootOrSection.View(), e.ValueName.View());
  });
  if (removed) return DeleteResult::Deleted;
  if (!silent) context.prompts.Inform(FormatTemplate(language.At(entry_lines::kIniStillThere), texts));
  return DeleteResult::Failed;
}

// Only the data is kept. WriteBack therefore takes file, section and key name from the record,
// even when it has the exact text.
std::optional<ExactTexts> ReadExact(const Platform& platform, const TAutostartEntry& e) {
  ExactTexts texts;
  if (!platform.exact.ReadProfileValue(e.FileName.View(), e.RootOrSection.View(), e.ValueName.View(), texts.data)) {
    return std::nullopt;
  }
  return texts;
}

// The same removal as in Delete, but without questions; the exact texts are not needed, as the
// record names the key.
bool TakeOut(const Platform& platform, const TAutostartEntry& e, const ExactTexts*) {
  const std::string file = e.FileName.Str();
  return WithIniWritable(platform.files, file, [&]() {
    platform.profiles.DeleteKey(file, e.RootOrSection.View(), e.ValueName.View());
    platform.profiles.Flush(file);
    return !platform.profiles.KeyExists(file, e.RootOrSection.View(), e.ValueName.View());
  });
}

// Success means that the key exists afterwards; its text is not compared, unlike in Restore.
bool WriteBack(const Platform& platform, const TAutostartEntry& e, const ExactTexts* exact) {
  const std::string file = e.FileName.Str();
  return WithIniWritable(platform.files, file, [&]() {
    if (exact) {
      platform.exact.WriteProfileValue(file, e.RootOrSection.View(), e.ValueName.View(), exact->data);
    } else {
      platform.profiles.WriteString(file, e.RootOrSection.View(), e.ValueName.View(), e.Value.View());
    }
    platform.profiles.Flush(file);
    return platform.profiles.KeyExists(file, e.RootOrSection.View(), e.ValueName.View());
  });
}

// Without its shell, Windows starts no desktop.
size_t OffWarning(const AutostartPaths& paths, const TAutostartEntry& e) {
  return IsSystemIniShellLine(e, paths.WindowsDir) ? entry_lines::kShellLineWarning : 0;
}

// Restore writes with all four texts, so one doubtful text is enough to refuse: a lossy file,
// section or key name would write to another place, a lossy value would bring back another
// command. A genuine question mark in a command refuses as well.
bool CanRestore(const Platform&, std::string_view, const TAutostartEntry& e, const ExactValue*) {
  return !MayBeLossy(e.FileName) && !MayBeLossy(e.RootOrSection) && !MayBeLossy(e.ValueName) &&
         !MayBeLossy(e.Value);
}

// Stricter than WriteBack: the value is read back and must equal the record's text, so a key that
// exists with other text is reported as a failure.
bool Restore(const Platform& platform, std::string_view, const TAutostartEntry& e, const ExactValue*) {
  const std::string file = e.FileName.Str();
  return WithIniWritable(platform.files, file, [&]() {
    platform.profiles.WriteString(file, e.RootOrSection.View(), e.ValueName.View(), e.Value.View());
    platform.profiles.Flush(file);
    std::string value;
    return platform.profiles.ReadString(file, e.RootOrSection.View(), e.ValueName.View(), value) &&
           value == e.Value.View();
  });
}

}  // namespace

// No sameLocation is set, so SameFilePlace decides: a key whose text changed is still the same
// place.
extern const KindOps kIniValueOps{
    .name = "ini key",
    .deleteEntry = Delete,
    .offWarning = OffWarning,
    .readExact = ReadExact,
    .takeOut = TakeOut,
    .writeBack = WriteBack,
    .canRestore = CanRestore,
    .restore = Restore,
    .edit = EditForm::IniKey,
    .program = ProgramIn::IniCommand,
    .fileIsThePlace = true,
    .rootIsSection = true,
};

}  // namespace kinds
}  // namespace kv
