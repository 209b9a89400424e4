/*
 * Decides from reference text alone whether a filter or consumer stays in use once one binding is
 * gone. Each reference is parsed into a class and key, and pairs of them are compared. A reference
 * that does not parse matches everything, so doubt keeps an object instead of releasing it.
 */
#include "core/places/wmi_bindings.h"

#include <optional>

#include "core/text.h"

namespace kv::places {
namespace {

// A filter or consumer as its reference names it: class and key, both upper-cased.
struct WmiObjectName {
  std::string className;
  std::string key;
};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// `[\\server\namespace:]Class.Name="key"`, `Class="key"` or `Class.Name=key`;
// nothing for any other form (several keys, no key, a quote left open).
std::optional<WmiObjectName> ParseReference(std::string_view reference) {
  // Splitting at the first '=' keeps later ones in the key: `X.Name="a=b"` gives A=B.
  const size_t equals = reference.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string_view head = reference.substr(0, equals);
  // The class follows the namespace's colon; keys come after the '='.
  if (const size_t colon = head.rfind(':'); colon != std::string_view::npos) head.remove_prefix(colon + 1);
  std::string_view className = head;
  if (const size_t dot = head.find('.'); dot != std::string_view::npos) {
    className = head.substr(0, dot);
    if (!EqualsNoCaseAscii(Trimmed(head.substr(dot + 1)), "Name")) return std::nullopt;
  }
  className = Trimmed(className);
  // A slash still here means a path with no colon before the class, as in `root\X="k"`.
  if (className.empty() || className.find_first_of("\\/") != std::string_view::npos) return std::nullopt;
  std::string_view value = Trimmed(reference.substr(equals + 1));
  std::string key;
  if (!value.empty() && value.front() == '"') {
    size_t i = 1;
    for (; i < value.size() && value[i] != '"'; ++i) {
      // The backslash is dropped and the next character taken as it is, so an escaped quote joins
      // the key instead of ending it.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      key.push_back(value[i]);
    }
    // Anything after the closing quote is a further key or damage.
    if (i >= value.size() || !Trimmed(value.substr(i + 1)).empty()) return std::nullopt;
  } else {
    // Unquoted, a comma may start a second key, so `X.Name=a,B=c` is refused.
    if (value.empty() || value.find_first_of(",\"") != std::string_view::npos) return std::nullopt;
    key = std::string(value);
  }
  return WmiObjectName{AsciiUpper(className), AsciiUpper(key)};
}

}  // namespace

bool MayNameSameWmiObject(std::string_view a, std::string_view b) {
  const std::optional<WmiObjectName> first = ParseReference(a);
  const std::optional<WmiObjectName> second = ParseReference(b);
  if (!first || !second) return true;
  // The base class matches from either side, but the keys must still agree.
  const auto anyConsumer = [](const WmiObjectName& name) { return name.className == "__EVENTCONSUMER"; };
  const bool sameClass = first->className == second->className || anyConsumer(*first) || anyConsumer(*second);
  return sameClass && first->key == second->key;
}

WmiObjectsLeft UnusedAfterRemoving(const std::vector<WmiBindingReferences>& bindings, size_t removed) {
  WmiObjectsLeft left;
  if (removed >= bindings.size()) return left;
  const WmiBindingReferences& target = bindings[removed];
  // The loop below can only clear these flags. An unparsable target must start as false, because
  // with no other binding nothing would clear it.
  left.filterUnused = ParseReference(target.filter).has_value();
  left.consumerUnused = ParseReference(target.consumer).has_value();
  for (size_t i = 0; i < bindings.size(); ++i) {
    if (i == removed) continue;
    if (MayNameSameWmiObject(bindings[i].filter, target.filter)) left.filterUnused = false;
    if (MayNameSameWmiObject(bindings[i].consumer, target.consumer)) left.consumerUnused = false;
  }
  return left;
}

}  // namespace kv::places
