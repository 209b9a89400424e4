#include "core/entry_json.h"

namespace kv {

std::string JsonEscape(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size() + 8);
  for (const char c : utf8) {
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

class ObjectWriter {
 public:
  explicit ObjectWriter(TextToUtf8 toUtf8) : toUtf8_(toUtf8) { out_.push_back('{'); }

  void Number(std::string_view key, uint64_t number) {
    Key(key);
    out_ += std::to_string(number);
  }
  void Text(std::string_view key, const ShortString& text) {
    Key(key);
    out_.push_back('"');
    out_ += JsonEscape(toUtf8_(text.View()));
    out_.push_back('"');
  }
  std::string Finish() {
    out_.push_back('}');
    return std::move(out_);
  }

 private:
  void Key(std::string_view key) {
    if (out_.size() > 1) out_.push_back(',');
    out_.push_back('"');
    out_ += key;
    out_ += "\":";
  }

  TextToUtf8 toUtf8_;
  std::string out_;
};

}  // namespace

std::string EntryToJson(const TAutostartEntry& entry, TextToUtf8 toUtf8) {
  ObjectWriter json(toUtf8);
  json.Number("Kind", entry.Kind);
  json.Text("FileName", entry.FileName);
  json.Text("RootOrSection", entry.RootOrSection);
  json.Text("KeyPath", entry.KeyPath);
  json.Text("ValueName", entry.ValueName);
  json.Text("Value", entry.Value);
  json.Number("WarnOnDelete", entry.WarnOnDelete);
  json.Number("Active", entry.Active);
  json.Text("Caption", entry.Caption);
  json.Text("Detail", entry.Detail);
  json.Number("Group", entry.Group);
  json.Number("Checksum", entry.Checksum);
  return json.Finish();
}

}  // namespace kv
