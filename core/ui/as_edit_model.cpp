/*
 * Supplies the texts an entry's edit dialog shows and writes back the confirmed ones, with the
 * EditForm of the entry's kind choosing between registry value and ini key in both directions.
 * EditFieldsOf starts from the record's text and puts the live value over it where one can be
 * read. ASEditOk finds its target again from the entry, so no open key is held between the two
 * calls. A refused write returns a message built from a language template.
 */
#include "core/ui/as_edit_model.h"

#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/text.h"

namespace kv::ui {
namespace {

ASEditResult Fail(const LanguageStrings& language, size_t line, std::initializer_list<std::string_view> args) {
  return ASEditResult{false, FormatTemplate(language.At(line), args)};
}

ASEditResult WriteRegistryValue(const Platform& platform, const LanguageStrings& language,
                                const TAutostartEntry& entry, std::string_view key, std::string_view value) {
  RootKey root{};
  if (!ParseRootKey(entry.RootOrSection.View(), root)) {
    return Fail(language, kASEditRootKeyInvalidLine, {entry.RootOrSection.View()});
  }
  const std::string keyPath = entry.KeyPath.Str();
  auto opened = platform.registry.Open(root, keyPath, RegAccess::ReadWrite);
  if (!opened) return Fail(language, kASEditKeyNotOpenedLine, {keyPath});
  const std::string oldName = entry.ValueName.Str();
  // Names compare without regard to case in the registry: a change of case
  // only is the same value and is written in place.
  if (key != oldName && !EqualsNoCaseAscii(key, oldName)) {
    if (opened->HasValue(key)) {
      return Fail(language, kASEditNameTakenLine, {key});
    }
    // A value that is already gone is no error: the move is skipped and WriteString below creates
    // it under the new name. Otherwise the move must precede that write, which would leave the old
    // name in place beside the new one.
    if (opened->HasValue(oldName) && !opened->MoveValue(oldName, key)) {
      return Fail(language, kASEditNotRenamedLine, {oldName, key});
    }
  }
  if (!opened->WriteString(key, value)) return Fail(language, kASEditValueNotWrittenLine, {key});
  return ASEditResult{true, {}};
}

}  // namespace

ASEditFields EditFieldsOf(const Platform& platform, const TAutostartEntry& entry) {
  ASEditFields fields;
  const EditForm form = KindOpsOf(entry.Kind).edit;
  fields.keyEditEnabled = form == EditForm::RegistryValue && entry.Group != group::OpenCommands;
  fields.key = entry.ValueName.Str();
  // The record's text stays as the answer whenever one of the live reads below fails.
  fields.value = entry.Value.Str();
  if (form == EditForm::RegistryValue) {
    RootKey root{};
    if (!ParseRootKey(entry.RootOrSection.View(), root)) return fields;
    auto opened = platform.registry.Open(root, entry.KeyPath.View(), RegAccess::ReadOnly);
    RegValue live;
    if (opened && opened->ReadValue(fields.key, live)) fields.value = live.text;
  } else if (form == EditForm::IniKey) {
    std::string live;
    // For an ini entry FileName is the ini file and RootOrSection its section, whereas a registry
    // entry keeps its root key in RootOrSection.
    if (platform.profiles.ReadString(entry.FileName.View(), entry.RootOrSection.View(), fields.key, live)) {
      fields.value = live;
    }
  }
  return fields;
}

ASEditResult ASEditOk(const Platform& platform, const LanguageStrings& language, const TAutostartEntry& entry,
                      std::string_view key, std::string_view value) {
  switch (KindOpsOf(entry.Kind).edit) {
    case EditForm::RegistryValue:
      return WriteRegistryValue(platform, language, entry, key, value);
    // The key argument is not used here: the text goes under the entry's own ValueName, in line
    // with the name box being disabled for ini entries.
    case EditForm::IniKey:
      // The file's attributes stay: a read-only ini file refuses the write.
      if (!platform.profiles.WriteString(entry.FileName.View(), entry.RootOrSection.View(), entry.ValueName.View(),
                                         value)) {
        return Fail(language, kASEditIniNotWrittenLine, {entry.FileName.View()});
      }
      return ASEditResult{true, {}};
    // Other forms have nothing to write, so OK simply succeeds.
    default:
      return ASEditResult{true, {}};
  }
}

}  // namespace kv::ui
