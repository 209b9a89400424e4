#include "core/list_items.h"

#include <algorithm>
#include <optional>

#include "core/platform.h"

namespace kv {
namespace {

bool IsStringType(uint32_t type) { return type == reg_type::String || type == reg_type::ExpandString; }
bool IsListType(uint32_t type) { return IsStringType(type) || type == reg_type::MultiString; }

// UTF-16 units of the data; an odd trailing byte is no unit.
std::u16string Units(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return units;
}

std::string Bytes(std::u16string_view units) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xff));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// The ANSI form without the code page: ASCII as it is, anything else '?'.
std::string AsciiForm(std::u16string_view wide) {
  std::string ansi;
  for (char16_t unit : wide) ansi.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return ansi;
}

std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

size_t CountUnit(std::u16string_view text, char16_t unit) {
  size_t n = 0;
  for (char16_t c : text) n += c == unit ? 1 : 0;
  return n;
}

// The items of a multi-string, and how many of them the rendered text shows
// (the rendering stops at the first empty string).
std::vector<ListItem> MultiItems(std::u16string_view units, size_t& rendered) {
  std::vector<ListItem> items;
  bool gap = false;
  rendered = 0;
  for (size_t start = 0; start < units.size();) {
    size_t end = units.find(u'\0', start);
    if (end == std::u16string_view::npos) end = units.size();
    if (end == start) {
      gap = true;
    } else {
      items.push_back(ListItem{std::u16string(units.substr(start, end - start)), {}, start * 2, end * 2});
      if (!gap) ++rendered;
    }
    start = end + 1;
  }
  return items;
}

// ANSI forms from the rendered text, which joins the first `shown` items
// with `joiner`. Without "best fit" only the joiner itself becomes that byte,
// so the pieces line up; where they do not, the items take AsciiForm.
void TakeAnsiForms(std::vector<ListItem>& items, size_t shown, std::string_view rendered, char joiner,
                   char16_t splitUnit) {
  for (ListItem& item : items) item.ansi = AsciiForm(item.wide);
  if (shown == 0) return;
  const std::vector<std::string> pieces = SplitAt(rendered, joiner);
  size_t wanted = 0;
  for (size_t i = 0; i < shown; ++i) wanted += CountUnit(items[i].wide, splitUnit) + 1;
  if (pieces.size() != wanted) return;
  size_t at = 0;
  for (size_t i = 0; i < shown; ++i) {
    const size_t count = CountUnit(items[i].wide, splitUnit) + 1;
    std::string ansi;
    for (size_t p = 0; p < count; ++p) ansi += (p ? std::string(1, joiner) : std::string()) + pieces[at + p];
    at += count;
    items[i].ansi = std::move(ansi);
  }
}

std::vector<ListItem> Split(uint32_t type, std::string_view bytes, std::string_view rendered) {
  const std::u16string units = Units(bytes);
  if (type == reg_type::MultiString) {
    size_t shown = 0;
    std::vector<ListItem> items = MultiItems(units, shown);
    TakeAnsiForms(items, shown, rendered, ' ', u' ');
    return items;
  }
  if (!IsStringType(type)) return {};
  const std::u16string_view text = std::u16string_view(units).substr(0, units.find(u'\0'));
  std::vector<ListItem> all;
  for (size_t start = 0;;) {
    size_t end = text.find(u',', start);
    if (end == std::u16string_view::npos) end = text.size();
    all.push_back(ListItem{std::u16string(text.substr(start, end - start)), {}, start * 2, end * 2});
    if (end == text.size()) break;
    start = end + 1;
  }
  // Every part lines up with the rendered text's parts, empty ones too.
  TakeAnsiForms(all, all.size(), rendered, ',', u',');
  std::vector<ListItem> items;
  for (ListItem& item : all) {
    if (item.wide.find_first_not_of(u' ') != std::u16string::npos) items.push_back(std::move(item));
  }
  return items;
}

// An item's text as the record holds it against the ANSI form of a stored
// item: equal, or equal in their ASCII letters where either lost characters.
bool SameItemText(std::string_view stored, std::string_view record) {
  if (stored == record) return true;
  const auto skeleton = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x80 && c != '?') out.push_back(c);
    }
    return out;
  };
  const bool lossy = stored.find('?') != std::string_view::npos || record.find('?') != std::string_view::npos;
  return lossy && skeleton(stored) == skeleton(record);
}

std::string WithoutAt(uint32_t type, std::string_view data, const ListItem& item) {
  std::string bytes(data);
  if (type == reg_type::MultiString) {
    bytes.erase(item.begin, std::min(item.end + 2, bytes.size()) - item.begin);
    return bytes;
  }
  const auto commaAt = [&](size_t offset) {
    return offset + 1 < bytes.size() && bytes[offset] == ',' && bytes[offset + 1] == '\0';
  };
  if (item.begin >= 2 && commaAt(item.begin - 2)) {
    bytes.erase(item.begin - 2, item.end - item.begin + 2);
  } else if (commaAt(item.end)) {
    bytes.erase(item.begin, item.end - item.begin + 2);
  } else {
    bytes.erase(item.begin, item.end - item.begin);
  }
  return bytes;
}

// `current` with `wide` inserted before its item number `position` (at the
// end when it has fewer).
std::string InsertedAt(uint32_t type, std::string_view data, const std::vector<ListItem>& items, size_t position,
                       std::u16string_view wide) {
  std::string bytes(data);
  const std::string item = Bytes(wide);
  const std::string nul(2, '\0');
  const std::string comma = Bytes(u",");
  if (items.empty()) {
    // Nothing of the list is left but empty parts: the item alone.
    return type == reg_type::MultiString ? item + nul + nul : item + nul;
  }
  if (position < items.size()) {
    bytes.insert(items[position].begin, item + (type == reg_type::MultiString ? nul : comma));
  } else {
    bytes.insert(items.back().end, (type == reg_type::MultiString ? nul : comma) + item);
  }
  return bytes;
}

}  // namespace

std::vector<ListItem> SplitListValue(const RawRegValue& raw) { return Split(raw.type, raw.bytes, raw.rendered.text); }

bool DataWithoutItem(const RawRegValue& raw, std::string_view item, std::string& bytes) {
  for (const ListItem& found : SplitListValue(raw)) {
    if (found.ansi != item) continue;
    bytes = WithoutAt(raw.type, raw.bytes, found);
    return true;
  }
  return false;
}

bool DataWithItemBack(const RawRegValue& current, uint32_t oldType, std::string_view oldBytes,
                      std::string_view item, std::string& bytes) {
  if (!IsListType(oldType)) return false;
  // The old value's rendering is not kept: its items are matched by their ASCII letters.
  const std::vector<ListItem> old = Split(oldType, oldBytes, {});
  std::optional<size_t> at;
  for (size_t i = 0; i < old.size() && !at; ++i) {
    if (SameItemText(old[i].ansi, item)) at = i;
  }
  if (!at) return false;
  if (current.type == oldType && WithoutAt(oldType, oldBytes, old[*at]) == current.bytes) {
    bytes = std::string(oldBytes);
    return true;
  }
  if (current.type != oldType && !current.bytes.empty()) return false;
  const std::vector<ListItem> now = Split(oldType, current.bytes, current.rendered.text);
  bytes = InsertedAt(oldType, current.bytes, now, *at, old[*at].wide);
  return true;
}

bool ListHoldsItem(const RawRegValue& current, std::string_view item, uint32_t oldType, std::string_view oldBytes) {
  const std::vector<ListItem> now = SplitListValue(current);
  if (!IsListType(oldType)) {
    return std::any_of(now.begin(), now.end(), [&](const ListItem& found) { return found.ansi == item; });
  }
  // The old item as DataWithItemBack finds it, compared by its exact form.
  for (const ListItem& old : Split(oldType, oldBytes, {})) {
    if (!SameItemText(old.ansi, item)) continue;
    return std::any_of(now.begin(), now.end(), [&](const ListItem& found) { return found.wide == old.wide; });
  }
  return false;
}

bool AsciiToUtf16Bytes(std::string_view text, std::string& bytes) {
  std::u16string wide;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    wide.push_back(static_cast<char16_t>(c));
  }
  bytes = Bytes(wide);
  return true;
}

bool DataOfSingleItem(uint32_t type, std::string_view item, std::string& bytes) {
  std::string wide;
  if (!IsListType(type) || !AsciiToUtf16Bytes(item, wide)) return false;
  bytes = InsertedAt(type, {}, {}, 0, Units(wide));
  return true;
}

bool DataWithItemAppended(const RawRegValue& current, std::string_view item, std::string& bytes) {
  std::string wide;
  if (!IsListType(current.type) || !AsciiToUtf16Bytes(item, wide)) return false;
  const std::vector<ListItem> items = SplitListValue(current);
  bytes = InsertedAt(current.type, current.bytes, items, items.size(), Units(wide));
  return true;
}

}  // namespace kv
