/*
 * Turns the text of browser files into lists of extensions and their details. Each JSON parser
 * hands its text to ParseObject, which yields either an object or a discarded value, and then
 * walks that object with Member and StringMember. These treat a wrongly typed member like a
 * missing one, so an odd entry does not spoil the rest of the file. The list parsers also return
 * true for an object without the expected section, and then append nothing.
 */
#include "core/places/browser_profiles.h"

#include <nlohmann/json.hpp>

#include <initializer_list>

#include "core/text.h"

namespace kv::browser {

namespace {

using Json = nlohmann::json;

// Whether the brackets of a JSON text (outside its strings) nest at most `limit` deep.
bool NestsWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so the quote in \" does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

// The text as a JSON object; a discarded value for anything else. Never throws.
// With `path`, only that chain of members is kept (the rest of a large
// Preferences file is parsed but never built).
Json ParseObject(std::string_view text, std::initializer_list<std::string_view> path = {}) {
  if (text.size() > kMaxProfileFileSize || !NestsWithin(text, kMaxJsonDepth)) return Json(Json::value_t::discarded);
  const auto keep = [&path](int depth, Json::parse_event_t event, Json& parsed) {
    // The parser reports the root's own keys at depth 1. With the path "extensions", "settings", a
    // key at depth 1 must be the first and one at depth 2 the second; from depth 3 on everything
    // is kept. Returning false drops the key with its value.
    if (event != Json::parse_event_t::key || depth < 1 || static_cast<size_t>(depth) > path.size()) return true;
    return parsed.is_string() && parsed.get_ref<const std::string&>() == *(path.begin() + (depth - 1));
  };
  Json parsed = path.size() == 0 ? Json::parse(text.begin(), text.end(), nullptr, false)
                                 : Json::parse(text.begin(), text.end(), keep, false);
  // An array, a bare number and a failed parse all end up discarded, so callers need only one
  // test.
  if (!parsed.is_object()) return Json(Json::value_t::discarded);
  return parsed;
}

// The pointer leads into `object` and is good only while that value lives. A non-object gives null
// too, so lookups can be chained.
const Json* Member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// The type is tested first because get_ref throws on a mismatch; callers cannot tell a missing
// member from an empty text.
std::string StringMember(const Json& object, const char* name) {
  const Json* member = Member(object, name);
  return member && member->is_string() ? Utf8ToAnsi(member->get_ref<const std::string&>()) : std::string();
}

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string ansi;
  ansi.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      ansi.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    }
    size_t taken = 1;
    // Stops at the first byte that does not continue the sequence, so the next character survives:
    // C3 41 gives "?A". A stray continuation byte has length 0 and costs one '?'.
    while (length != 0 && taken < length && i + taken < utf8.size() &&
           (static_cast<unsigned char>(utf8[i + taken]) & 0xC0) == 0x80) {
      // Each further byte adds six bits: C3 A9 gives 0x03 shifted by six, plus 0x29, which is
      // 0xE9.
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + taken]) & 0x3F);
      ++taken;
    }
    const bool whole = length != 0 && taken == length;
    // Codes 0x80 to 0x9F are control characters in Unicode but can be printable in an ANSI code
    // page, so they become '?' as well.
    ansi.push_back(whole && code >= 0xA0 && code <= 0xFF ? static_cast<char>(code) : '?');
    i += taken;
  }
  return ansi;
}

bool IsBuiltInChromeLocation(int location) {
  return location == 5 || location == 10;  // COMPONENT, EXTERNAL_COMPONENT
}

bool ParseChromeSettings(std::string_view json, std::vector<ChromeExtension>& extensions) {
  const Json root = ParseObject(json, {"extensions", "settings"});
  if (root.is_discarded()) return false;
  const Json* settings = Member(root, "extensions");
  if (settings) settings = Member(*settings, "settings");
  if (!settings || !settings->is_object()) return true;
  for (const auto& [id, setting] : settings->items()) {
    if (!setting.is_object()) continue;
    const Json* manifest = Member(setting, "manifest");
    const Json* path = Member(setting, "path");
    // Entries without either only remember a choice about an extension.
    if (!(path && path->is_string()) && !(manifest && manifest->is_object())) continue;
    ChromeExtension extension;
    extension.id = Utf8ToAnsi(id);
    extension.path = StringMember(setting, "path");
    const Json* location = Member(setting, "location");
    if (location && location->is_number_integer()) {
      const auto number = location->get<int64_t>();
      // The range is checked before narrowing to int: 4294967301 could otherwise turn into 5 and
      // pass for a built-in location. Anything out of range becomes 0, as when the number is
      // missing.
      extension.location = number >= 0 && number <= 1000 ? static_cast<int>(number) : 0;
    }
    if (manifest) {
      extension.name = StringMember(*manifest, "name");
      extension.version = StringMember(*manifest, "version");
    }
    extensions.push_back(std::move(extension));
  }
  return true;
}

bool ParseExtensionManifest(std::string_view json, ExtensionManifest& manifest) {
  const Json root = ParseObject(json);
  if (root.is_discarded()) return false;
  // Replaces the whole struct, so nothing of an earlier manifest remains; members that are missing
  // become empty.
  manifest = ExtensionManifest{StringMember(root, "name"), StringMember(root, "version"),
                               StringMember(root, "default_locale")};
  return true;
}

std::string MessageKey(std::string_view name) {
  constexpr std::string_view kPrefix = "__MSG_";
  constexpr std::string_view kSuffix = "__";
  // The length test also keeps the subtraction below from wrapping: "__MSG__" has 7 characters,
  // and its prefix and suffix overlap. "__MSG___" has 8 and would hold an empty key.
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
    return {};
  }
  return std::string(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
}

bool LocalizedMessage(std::string_view messagesJson, std::string_view key, std::string& text) {
  const Json root = ParseObject(messagesJson);
  if (root.is_discarded()) return false;
  for (const auto& [name, entry] : root.items()) {
    if (!EqualsNoCaseAscii(name, key)) continue;
    const Json* message = Member(entry, "message");
    // The first matching key decides: if it has no usable message, a later key differing only in
    // case is not tried. `text` changes only on success.
    if (!message || !message->is_string()) return false;
    text = Utf8ToAnsi(message->get_ref<const std::string&>());
    return true;
  }
  return false;
}

bool IsBuiltInFirefoxLocation(std::string_view location) {
  return location == "app-builtin" || location == "app-system-defaults" || location == "app-system-addons";
}

bool ParseFirefoxAddons(std::string_view json, std::vector<FirefoxAddon>& addons) {
  const Json root = ParseObject(json);
  if (root.is_discarded()) return false;
  const Json* list = Member(root, "addons");
  if (!list || !list->is_array()) return true;
  for (const Json& item : *list) {
    if (!item.is_object()) continue;
    FirefoxAddon addon;
    addon.id = StringMember(item, "id");
    if (addon.id.empty()) continue;
    addon.version = StringMember(item, "version");
    addon.path = StringMember(item, "path");
    addon.location = StringMember(item, "location");
    addon.type = StringMember(item, "type");
    const Json* locale = Member(item, "defaultLocale");
    if (locale) addon.name = StringMember(*locale, "name");
    const Json* active = Member(item, "active");
    // Only a real JSON true counts as active; get<bool> would throw on another type.
    addon.active = active && active->is_boolean() && active->get<bool>();
    addons.push_back(std::move(addon));
  }
  return true;
}

bool ParseFirefoxPolicies(std::string_view json, std::vector<PolicyExtension>& extensions) {
  const Json root = ParseObject(json);
  if (root.is_discarded()) return false;
  const Json* policies = Member(root, "policies");
  if (!policies) return true;
  const Json* legacy = Member(*policies, "Extensions");
  const Json* install = legacy ? Member(*legacy, "Install") : nullptr;
  if (install && install->is_array()) {
    for (const Json& source : *install) {
      // This list names only sources, so the id stays empty.
      if (source.is_string()) extensions.push_back({{}, Utf8ToAnsi(source.get_ref<const std::string&>())});
    }
  }
  const Json* settings = Member(*policies, "ExtensionSettings");
  if (settings && settings->is_object()) {
    for (const auto& [id, setting] : settings->items()) {
      const std::string mode = StringMember(setting, "installation_mode");
      // "*" holds the defaults for extensions without their own entry, so it names none itself. A
      // setting that is no object has an empty mode and is passed over here too.
      if (id == "*" || (mode != "force_installed" && mode != "normal_installed")) continue;
      extensions.push_back({Utf8ToAnsi(id), StringMember(setting, "install_url")});
    }
  }
  return true;
}

}  // namespace kv::browser
