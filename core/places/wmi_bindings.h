// Which event filter and consumer of root\subscription a binding's removal
// leaves unused. Every __FilterToConsumerBinding counts, whatever its
// consumer's class and whether or not its objects can be read: a binding to
// Windows' own "SCM Event Log Filter" shares that filter with Windows' binding
// to its event log consumer, which group 18 never lists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::places {

// A binding's Filter and Consumer properties as stored: object paths such as
// `__EventFilter.Name="SCM Event Log Filter"` (UTF-8); empty when one could
// not be read.
struct WmiBindingReferences {
  std::string filter;
  std::string consumer;
};

// Whether two references may name the same filter or consumer. A server and
// namespace in front, the case of ASCII letters (the Windows layer hands them
// over upper-cased, as WMI compares keys), the key's name ("Name") and escapes
// in the quoted key do not count; `__EventConsumer` stands for every consumer
// class. A reference that does not read as a class and its one key may name
// anything.
bool MayNameSameWmiObject(std::string_view a, std::string_view b);

struct WmiObjectsLeft {
  bool filterUnused = false;    // no other binding may use the removed binding's filter: it may go
  bool consumerUnused = false;  // the same for its consumer
};

// What removing bindings[removed] leaves unused, with every other binding of
// the list counted.
WmiObjectsLeft UnusedAfterRemoving(const std::vector<WmiBindingReferences>& bindings, size_t removed);

}  // namespace kv::places
