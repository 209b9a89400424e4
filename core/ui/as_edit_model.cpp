#include "core/ui/as_edit_model.h"

#include "core/kinds/kind_ops.h"
#include "core/text.h"

namespace kv::ui {
namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

ASEditResult Fail(std::string text) { return ASEditResult{false, std::move(text)}; }

ASEditResult WriteRegistryValue(const Platform& platform, const TAutostartEntry& entry, std::string_view key,
                                std::string_view value) {
  RootKey root{};
  if (!ParseRootKey(entry.RootOrSection.View(), root)) {
    return Fail("The root key " + Quoted(entry.RootOrSection.View()) + " is not valid.");
  }
  const std::string keyPath = entry.KeyPath.Str();
  auto opened = platform.registry.Open(root, keyPath, RegAccess::ReadWrite);
  if (!opened) return Fail("The registry key " + Quoted(keyPath) + " cannot be opened for writing.");
  const std::string oldName = entry.ValueName.Str();
  // Names compare without regard to case in the registry: a change of case
  // only is the same value and is written in place.
  if (key != oldName && !EqualsNoCaseAscii(key, oldName)) {
    if (opened->HasValue(key)) {
      return Fail("The key already holds a value named " + Quoted(key) + "; it is left as it is.");
    }
    if (opened->HasValue(oldName) && !opened->MoveValue(oldName, key)) {
      return Fail("The value " + Quoted(oldName) + " cannot be renamed to " + Quoted(key) + ".");
    }
  }
  if (!opened->WriteString(key, value)) return Fail("The value " + Quoted(key) + " cannot be written.");
  return ASEditResult{true, {}};
}

}  // namespace

ASEditFields EditFieldsOf(const Platform& platform, const TAutostartEntry& entry) {
  ASEditFields fields;
  const EditForm form = KindOpsOf(entry.Kind).edit;
  fields.keyEditEnabled = form == EditForm::RegistryValue && entry.Group != group::OpenCommands;
  fields.key = entry.ValueName.Str();
  fields.value = entry.Value.Str();
  if (form == EditForm::RegistryValue) {
    RootKey root{};
    if (!ParseRootKey(entry.RootOrSection.View(), root)) return fields;
    auto opened = platform.registry.Open(root, entry.KeyPath.View(), RegAccess::ReadOnly);
    RegValue live;
    if (opened && opened->ReadValue(fields.key, live)) fields.value = live.text;
  } else if (form == EditForm::IniKey) {
    std::string live;
    if (platform.profiles.ReadString(entry.FileName.View(), entry.RootOrSection.View(), fields.key, live)) {
      fields.value = live;
    }
  }
  return fields;
}

ASEditResult ASEditOk(const Platform& platform, const TAutostartEntry& entry, std::string_view key,
                      std::string_view value) {
  switch (KindOpsOf(entry.Kind).edit) {
    case EditForm::RegistryValue:
      return WriteRegistryValue(platform, entry, key, value);
    case EditForm::IniKey:
      // The file's attributes stay: a read-only ini file refuses the write.
      if (!platform.profiles.WriteString(entry.FileName.View(), entry.RootOrSection.View(), entry.ValueName.View(),
                                         value)) {
        return Fail("The entry cannot be written to " + Quoted(entry.FileName.View()) + ".");
      }
      return ASEditResult{true, {}};
    default:
      return ASEditResult{true, {}};
  }
}

}  // namespace kv::ui
