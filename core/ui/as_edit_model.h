// TASEditForm without the window: what the two edit boxes show and what OK
// writes. The value box shows the live value, so a value longer than the
// record's 255 characters is edited whole.
#pragma once

#include <string>
#include <string_view>

#include "core/entry.h"
#include "core/language_lines.h"
#include "core/platform.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

struct ASEditFields {
  // Only a registry value outside group 1 can be renamed: group 1 is always a
  // key's default value, and an ini entry's key is its place.
  bool keyEditEnabled = false;
  std::string key;
  std::string value;
};

// FormShow: the entry's name and its current value (the record's text when
// the value can no longer be read).
ASEditFields EditFieldsOf(const Platform& platform, const TAutostartEntry& entry);

struct ASEditResult {
  bool done = false;  // the OK result: the change is written
  std::string error;  // when not done: shown in the error box, the dialog stays open
};

// OkBtnClick. A registry value whose name changed keeps its data and type under
// the new name before the new text is written as a string value. A name that
// another value of the key already has is refused, as is a key that no longer
// opens: nothing is written then. The reasons are lines of `language`.
ASEditResult ASEditOk(const Platform& platform, const LanguageStrings& language, const TAutostartEntry& entry,
                      std::string_view key, std::string_view value);

}  // namespace kv::ui
