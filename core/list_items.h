// Items of a list value: a multi-string's strings (LSA packages, BootExecute
// lines) or a string's parts between commas (Winlogon's Userinit). One item
// is taken out of the value and put back while every other byte stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct RawRegValue;

// The system's numbers of the value types the lists use.
namespace reg_type {
constexpr uint32_t String = 1;
constexpr uint32_t ExpandString = 2;
constexpr uint32_t MultiString = 7;
}  // namespace reg_type

struct ListItem {
  std::u16string wide;  // as stored
  std::string ansi;     // as the record holds it
  size_t begin = 0;     // its bytes in the data
  size_t end = 0;
};

// The non-empty items of a list value, in order. A multi-string gives every
// string up to the end of its data, also those behind an empty one; a string
// (or expandable string) its parts between commas, blanks around them kept.
// The ANSI forms are those of the rendered text where it has them (a
// character the code page lacks is '?'); other types give no items.
std::vector<ListItem> SplitListValue(const RawRegValue& raw);

// The value's data without the first item whose ANSI form is `item` (a
// string loses the comma that joined it). False when there is none.
bool DataWithoutItem(const RawRegValue& raw, std::string_view item, std::string& bytes);

// The data that puts `item` back into `current`, taken from `old` (the whole
// value when the item was taken out): old's bytes when current is old
// without that item, else the item's exact form inserted where it stood among
// the items. False when old holds no such item or the types differ.
bool DataWithItemBack(const RawRegValue& current, uint32_t oldType, std::string_view oldBytes,
                      std::string_view item, std::string& bytes);

// Whether `current` holds `item` already, so that putting it back would
// write it twice. With the old value (oldBytes of oldType, the whole value
// when the item was taken out) the item's exact form decides; without it
// (oldType 0), its ANSI form as the record holds it.
bool ListHoldsItem(const RawRegValue& current, std::string_view item, uint32_t oldType = 0,
                   std::string_view oldBytes = {});

// The data of a new value of `type` holding only `item` (ASCII text only: a
// record's text may have lost characters); false otherwise.
bool DataOfSingleItem(uint32_t type, std::string_view item, std::string& bytes);
// `current` with `item` (ASCII only) appended as its last item.
bool DataWithItemAppended(const RawRegValue& current, std::string_view item, std::string& bytes);

// UTF-16LE bytes of a text whose characters are all ASCII; false otherwise.
bool AsciiToUtf16Bytes(std::string_view text, std::string& bytes);

}  // namespace kv
