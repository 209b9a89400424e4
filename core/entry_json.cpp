/*
 * Turns autostart entries and groups into ordered lists of named UTF-8 fields, and such lists into
 * one-line JSON objects. RecordFields lays down the record's own fields, and ListedFields calls it
 * first and appends identity, user, registry and file fields. FieldsToJson works from the list
 * alone, so a field added to a builder reaches the JSON without a change there. The functions
 * share no mutable state, and text from records is converted through the caller's toUtf8.
 */
#include "core/entry_json.h"

#include "core/groups.h"
#include "core/language.h"
#include "core/kinds/kind_ops.h"
#include "core/platform.h"

namespace kv {

std::string JsonEscape(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size() + 8);
  for (const char c : utf8) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the control
    // character test below without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20) {
      out += "\\u00";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0f]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

void Number(EntryFields& fields, std::string_view name, uint64_t number) {
  fields.push_back({name, std::to_string(number), true});
}

void Text(EntryFields& fields, std::string_view name, std::string utf8) {
  fields.push_back({name, std::move(utf8), false});
}

}  // namespace

EntryFields RecordFields(const TAutostartEntry& entry, TextToUtf8 toUtf8) {
  EntryFields f;
  // Room for the 12 fields here and the 11 that ListedFields appends, so its list grows without
  // reallocating.
  f.reserve(24);
  Number(f, "Kind", entry.Kind);
  Text(f, "FileName", toUtf8(entry.FileName.View()));
  Text(f, "RootOrSection", toUtf8(entry.RootOrSection.View()));
  Text(f, "KeyPath", toUtf8(entry.KeyPath.View()));
  Text(f, "ValueName", toUtf8(entry.ValueName.View()));
  Text(f, "Value", toUtf8(entry.Value.View()));
  Number(f, "WarnOnDelete", entry.WarnOnDelete);
  Number(f, "Active", entry.Active);
  Text(f, "Caption", toUtf8(entry.Caption.View()));
  Text(f, "Detail", toUtf8(entry.Detail.View()));
  Number(f, "Group", entry.Group);
  Number(f, "Checksum", entry.Checksum);
  return f;
}

std::string RegistryHive(const ListedEntry& entry) {
  RootKey root{};
  if (!ParseRootKey(entry.record.RootOrSection.View(), root)) return {};
  switch (root) {
    case RootKey::LocalMachine: return "HKLM";
    case RootKey::ClassesRoot: return "HKCR";
    case RootKey::CurrentUser: return entry.userSid.empty() ? "HKCU" : "HKU\\" + entry.userSid;
    default: return {};
  }
}

EntryFields ListedFields(const ListedEntry& entry, TextToUtf8 toUtf8) {
  const TAutostartEntry& r = entry.record;
  EntryFields f = RecordFields(r, toUtf8);
  Text(f, "id", EntryId(entry));
  Text(f, "state", r.Active ? "on" : "off");
  Text(f, "user.id", toUtf8(entry.userSid));
  Text(f, "user.name", toUtf8(entry.userName));
  // Elastic Common Schema names, which collection engines map directly.
  const std::string hive = KindOpsOf(r.Kind).rootIsSection ? std::string() : RegistryHive(entry);
  std::string key, path;
  if (!hive.empty()) {
    std::string_view keyPath = r.KeyPath.View();
    // The path below supplies its own separators: hive HKLM, key path \Software\X and value name
    // Run give HKLM\Software\X\Run.
    if (keyPath.starts_with('\\')) keyPath.remove_prefix(1);
    key = toUtf8(keyPath);
    path = hive + "\\" + key + "\\" + toUtf8(r.ValueName.View());
  }
  Text(f, "registry.hive", hive);
  Text(f, "registry.key", std::move(key));
  Text(f, "registry.value", hive.empty() ? std::string() : toUtf8(r.ValueName.View()));
  Text(f, "registry.path", std::move(path));
  Text(f, "file.path", toUtf8(entry.filePath));
  Text(f, "sha256", entry.sha256);
  Text(f, "file.hash.sha256", entry.sha256);
  return f;
}

std::vector<std::string_view> ListedFieldNames() {
  static TextToUtf8 const same = [](std::string_view t) { return std::string(t); };
  std::vector<std::string_view> names;
  // A blank entry will do, since the names do not depend on its values. They view string literals,
  // so they outlive the temporary list.
  for (const EntryField& field : ListedFields(ListedEntry{}, same)) names.push_back(field.name);
  return names;
}

EntryFields GroupFields(const GroupInfo& group, const LanguageStrings* language, TextToUtf8 toUtf8) {
  EntryFields f;
  Number(f, "Group", group.number);
  Text(f, "Name", language ? toUtf8(language->At(group.nameLine)) : std::string());
  return f;
}

std::vector<std::string_view> GroupFieldNames() {
  static TextToUtf8 const same = [](std::string_view t) { return std::string(t); };
  std::vector<std::string_view> names;
  // Without a language no name line is looked up, so the header needs none loaded.
  for (const EntryField& field : GroupFields(Group(0), nullptr, same)) names.push_back(field.name);
  return names;
}

std::string FieldsToJson(const EntryFields& fields) {
  std::string out = "{";
  for (const EntryField& field : fields) {
    // Only the opening brace is there before the first field; an empty list gives {}.
    if (out.size() > 1) out.push_back(',');
    out.push_back('"');
    // Names go out unescaped, so a new field name must hold no quote, backslash or control
    // character.
    out += field.name;
    out += "\":";
    if (field.number) {
      out += field.value;
    } else {
      out.push_back('"');
      out += JsonEscape(field.value);
      out.push_back('"');
    }
  }
  out.push_back('}');
  return out;
}

std::string EntryToJson(const TAutostartEntry& entry, TextToUtf8 toUtf8) {
  return FieldsToJson(RecordFields(entry, toUtf8));
}

}  // namespace kv
