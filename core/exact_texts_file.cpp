/*
 * Reads and writes two tab-separated text files under one header line: the sidecar of the inactive
 * list and the guard's snapshot texts. Identities go out as hex and free texts through Escape, so
 * a tab or line break inside a text can't split a field or a line. The readers cut lines and
 * fields first and undo the escapes afterwards. Lines the sidecar reader can't parse are carried
 * along and written back; the snapshot reader drops them.
 */
#include "core/exact_texts_file.h"

#include "core/crc32.h"
#include "core/crypto.h"
#include "core/language.h"
#include "core/text.h"

namespace kv {
namespace {

// Both readers compare the first line with this whole text, so changing it makes them refuse
// existing files.
constexpr char kExactHeader[] = "Kelvane 6 exact texts 1";

// Control bytes, DEL and the percent sign become % and two hex digits: a tab turns into %09, a %
// into %25. Bytes from 0x80 up pass unchanged, so UTF-8 stays readable; the unsigned cast keeps
// them from counting as below 0x20 where char is signed.
std::string Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '%' || c == 0x7f) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view text, std::string& out) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result.push_back(text[i]);
      continue;
    }
    // Two digits must follow: for "%4" i + 2 equals the size 2 and the text is refused, while
    // "%41" gives "A". `out` is set only when the whole text was good.
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    result.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  out = std::move(result);
  return true;
}

// Empty fields count, so n tabs give n + 1 fields and an empty line gives one. The views point
// into `line`, which must outlive them.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

// A length byte precedes each text, so neighbouring texts can't run together: "ab", "c" and "a",
// "bc" give different keys.
std::string EntryIdentity(const TAutostartEntry& e) {
  std::string key(1, static_cast<char>(e.Kind));
  for (const ShortString* text : {&e.FileName, &e.RootOrSection, &e.KeyPath, &e.ValueName, &e.Value}) {
    key.push_back(static_cast<char>(text->length));
    key.append(text->View());
  }
  return key;
}

// Covers the whole object, not only the texts' used parts, so records of equal identity can still
// differ here.
uint32_t RecordCrc(const TAutostartEntry& entry) {
  return ~Crc32Update(0xFFFFFFFFu, &entry, sizeof entry);
}

namespace {

// Fields of a line: identity, name, data, path (the first kind of file), then
// stored name, user, whether the texts are known, the record's CRC-32 and,
// for a value kept as stored, its type.
bool ParseSidecarLine(std::string_view line, SidecarLine& parsed) {
  const std::vector<std::string_view> fields = SplitTabs(line);
  if (fields.size() != 4 && fields.size() != 8 && fields.size() != 9) return false;
  SidecarLine out;
  ExactTexts exact;
  if (!crypto::FromHex(fields[0], out.identity) || out.identity.empty() || !Unescape(fields[1], exact.name) ||
      !Unescape(fields[2], exact.data) || !Unescape(fields[3], exact.path)) {
    return false;
  }
  // A line of 4 fields has no flag: its texts count as known and its CRC stays 0.
  bool textsKnown = true;
  if (fields.size() >= 8) {
    std::string crc;
    if (!Unescape(fields[4], out.details.storedName) || !Unescape(fields[5], out.details.userSid) ||
        (fields[6] != "0" && fields[6] != "1") || !crypto::FromHex(fields[7], crc) || crc.size() != 4) {
      return false;
    }
    textsKnown = fields[6] == "1";
    // High byte first, as SerializeSidecar writes it: bytes 12 34 56 78 give 0x12345678. Without
    // the unsigned cast a byte from 0x80 up could set the higher bits too.
    for (char c : crc) out.recordCrc = (out.recordCrc << 8) | static_cast<unsigned char>(c);
  }
  if (fields.size() == 9) {
    uint32_t type = 0;
    if (!ParseDecimal32(fields[8], type)) return false;
    exact.type = type;
  }
  // With flag 0 the texts and type had to parse but are dropped here, so unknown texts don't come
  // back as known empty ones.
  if (textsKnown) out.details.exact = std::move(exact);
  parsed = std::move(out);
  return true;
}

}  // namespace

// Lines are written with 8 or 9 fields, so one read with 4 gains the others on the next save. The
// identity must not be empty, or ParseSidecar will put the line among the kept ones.
std::string SerializeSidecar(const Sidecar& sidecar) {
  std::string out = std::string(kExactHeader) + "\r\n";
  for (const SidecarLine& line : sidecar.lines) {
    const ExactTexts none;
    const ExactTexts& exact = line.details.exact ? *line.details.exact : none;
    out += crypto::ToHex(line.identity) + "\t" + Escape(exact.name) + "\t" + Escape(exact.data) + "\t" +
           Escape(exact.path) + "\t" + Escape(line.details.storedName) + "\t" + Escape(line.details.userSid) +
           "\t" + (line.details.exact ? "1" : "0") + "\t";
    const char crc[4] = {static_cast<char>(line.recordCrc >> 24), static_cast<char>(line.recordCrc >> 16),
                         static_cast<char>(line.recordCrc >> 8), static_cast<char>(line.recordCrc)};
    out += crypto::ToHex(std::string_view(crc, 4));
    // A value kept as stored names its type; lines without one are plain strings.
    if (line.details.exact && line.details.exact->type) out += "\t" + std::to_string(*line.details.exact->type);
    out += "\r\n";
  }
  for (const std::string& kept : sidecar.kept) out += kept + "\r\n";
  return out;
}

// On false `sidecar` keeps its former contents. A bad line doesn't fail the file; it goes to
// `kept`, and its place among the good lines is lost.
bool ParseSidecar(std::string_view text, Sidecar& sidecar) {
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || lines.front() != kExactHeader) return false;
  Sidecar out;
  for (size_t i = 1; i < lines.size(); ++i) {
    SidecarLine parsed;
    if (ParseSidecarLine(lines[i], parsed)) {
      out.lines.push_back(std::move(parsed));
    } else {
      out.kept.push_back(lines[i]);
    }
  }
  sidecar = std::move(out);
  return true;
}

// The guard's snapshot details (asesurv.exact) use the same header and
// escapes, one line per identity: name, data, path and, for a value kept as
// stored, its type.
std::string SerializeExactTexts(const std::map<std::string, ExactTexts>& texts) {
  std::string out = std::string(kExactHeader) + "\r\n";
  // The map's order sorts the lines, so equal maps give equal text.
  for (const auto& [identity, exact] : texts) {
    out += crypto::ToHex(identity) + "\t" + Escape(exact.name) + "\t" + Escape(exact.data) + "\t" + Escape(exact.path);
    if (exact.type) out += "\t" + std::to_string(*exact.type);
    out += "\r\n";
  }
  return out;
}

// A wrong header gives an empty map, just like a file without entries.
std::map<std::string, ExactTexts> ParseExactTexts(std::string_view text) {
  std::map<std::string, ExactTexts> texts;
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || lines.front() != kExactHeader) return texts;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = SplitTabs(lines[i]);
    if (fields.size() != 4 && fields.size() != 5) continue;
    std::string identity;
    ExactTexts exact;
    if (!crypto::FromHex(fields[0], identity) || !Unescape(fields[1], exact.name) ||
        !Unescape(fields[2], exact.data) || !Unescape(fields[3], exact.path)) {
      continue;
    }
    if (fields.size() == 5) {
      uint32_t type = 0;
      if (!ParseDecimal32(fields[4], type)) continue;
      exact.type = type;
    }
    // When an identity occurs twice, the later line wins.
    texts[identity] = std::move(exact);
  }
  return texts;
}

}  // namespace kv
