/*
 * Turns the text of a language file into lines that callers fetch by index, and fills those lines
 * in. FromText splits with SplitLines and keeps the result; At checks the index on each read, so a
 * short file shows up only when a missing line is asked for. FormatTemplate and FormatDateTime
 * each scan their pattern once and share no state.
 */
#include "core/language.h"

namespace kv {

LanguageIndexError::LanguageIndexError(size_t index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"), index_(index) {}

LanguageFileError::LanguageFileError(const std::string& path)
    : std::runtime_error("The language file " + path + " cannot be read.") {}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF is skipped as a pair, or its LF would add an empty line: "a\r\n\r\nb" gives "a", ""
      // and "b".
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

LanguageStrings LanguageStrings::FromText(std::string_view text) { return LanguageStrings(SplitLines(text)); }

const std::string& LanguageStrings::At(size_t index) const {
  if (index >= lines_.size()) throw LanguageIndexError(index);
  return lines_[index];
}

std::string FormatTemplate(std::string_view templ, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(templ.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < templ.size(); ++i) {
    const char c = templ[i];
    if (c == '%' && i + 1 < templ.size()) {
      const char kind = templ[i + 1];
      if (kind == 's' || kind == 'd') {
        // Inserted text is not scanned again, so a "%s" inside an argument stays as it is. Surplus
        // arguments are ignored.
        if (next != args.end()) out.append(*next++);
        ++i;
        continue;
      }
      if (kind == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

std::string FormatDateTime(std::string_view picture, const DateTime& time) {
  // Pads with zeros but never cuts: 7 with two digits gives "07", 123 stays "123".
  const auto number = [](int value, size_t digits) {
    std::string text = std::to_string(value);
    if (text.size() < digits) text.insert(0, digits - text.size(), '0');
    return text;
  };
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    // Stays -1 for a character that is no picture letter; its run is then copied unchanged.
    int value = -1;
    switch (c) {
      case 'y': value = time.year; break;
      case 'M': value = time.month; break;
      case 'd': value = time.day; break;
      case 'H': value = time.hour; break;
      case 'm': value = time.minute; break;
      case 's': value = time.second; break;
      default: break;
    }
    if (value < 0) {
      out.append(picture.substr(i, run));
    } else if (c == 'y') {
      // yy: the last two digits; y or yyyy and longer: the whole year.
      out += run == 2 ? number(value % 100, 2) : number(value, run >= 4 ? 4 : 1);
    } else {
      out += number(value, run >= 2 ? 2 : 1);
    }
    i += run;
  }
  return out;
}

}  // namespace kv
