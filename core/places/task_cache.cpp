#include "core/places/task_cache.h"

#include <algorithm>
#include <cstddef>

#include "core/entry.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/text.h"

namespace kv::places {

namespace {

// ---- UTF-16 ----

// UTF-16 code units (little- or big-endian bytes) as ANSI text. A lone
// surrogate or a character Windows-1252 lacks becomes '?'; an odd last byte is dropped.
std::string AnsiFromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  const auto unit = [&](size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    out.push_back(Cp1252FromCodePoint(c));
  }
  return out;
}

// UTF-8 as ANSI text; a byte that starts no valid sequence stands for itself
// (a file written in the ANSI code page reads as such).
std::string AnsiFromUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    char32_t c = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    bool valid = length != 0 && i + length <= bytes.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (length == 1) {
      out.push_back(static_cast<char>(lead));
    } else if (valid) {
      out.push_back(Cp1252FromCodePoint(c));
    } else {
      out.push_back(static_cast<char>(lead));
      length = 1;
    }
    i += length;
  }
  return out;
}

// ---- the Actions value ----

constexpr uint16_t kExecMagic = 0x6666;
constexpr uint16_t kComHandlerMagic = 0x7777;
constexpr uint16_t kEmailMagic = 0x8888;
constexpr uint16_t kMessageMagic = 0x9999;

bool IsActionMagic(uint16_t word) {
  return word == kExecMagic || word == kComHandlerMagic || word == kEmailMagic || word == kMessageMagic;
}

// Little-endian fields and strings (a 32-bit byte count, then UTF-16LE) of a blob.
class BlobReader {
 public:
  explicit BlobReader(std::string_view data) : data_(data) {}

  size_t Left() const { return data_.size() - at_; }
  bool Word(uint16_t& value) {
    if (Left() < 2) return false;
    value = static_cast<uint16_t>(Byte(at_) | (Byte(at_ + 1) << 8));
    at_ += 2;
    return true;
  }
  bool PeekWord(uint16_t& value) const {
    if (Left() < 2) return false;
    value = static_cast<uint16_t>(Byte(at_) | (Byte(at_ + 1) << 8));
    return true;
  }
  bool Dword(uint32_t& value) {
    if (Left() < 4) return false;
    value = Byte(at_) | (Byte(at_ + 1) << 8) | (Byte(at_ + 2) << 16) | (static_cast<uint32_t>(Byte(at_ + 3)) << 24);
    at_ += 4;
    return true;
  }
  bool Bytes(size_t count, std::string_view& bytes) {
    if (Left() < count) return false;
    bytes = data_.substr(at_, count);
    at_ += count;
    return true;
  }
  bool String(std::string& text) {
    uint32_t length = 0;
    std::string_view bytes;
    if (!Dword(length) || !Bytes(length, bytes)) return false;
    text = AnsiFromUtf16(bytes, false);
    return true;
  }
  bool SkipStrings(uint32_t count) {
    std::string ignored;
    for (uint32_t i = 0; i < count; ++i) {
      if (!String(ignored)) return false;
    }
    return true;
  }

 private:
  uint32_t Byte(size_t i) const { return static_cast<unsigned char>(data_[i]); }
  std::string_view data_;
  size_t at_ = 0;
};

std::string ClassIdText(std::string_view guid) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Data1, Data2 and Data3 are stored little-endian, Data4 as bytes.
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string text = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    const auto byte = static_cast<unsigned char>(guid[static_cast<size_t>(kOrder[i])]);
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 15]);
  }
  return text + "}";
}

// One action after its magic number; false when it does not read whole. An
// exec action whose command was read is kept even when cut short after it.
bool ReadAction(BlobReader& reader, uint16_t magic, std::vector<TaskAction>& actions) {
  std::string id;
  if (!reader.String(id)) return false;
  TaskAction action;
  switch (magic) {
    case kExecMagic: {
      action.type = TaskAction::Type::Exec;
      if (!reader.String(action.command)) return false;
      const bool whole = reader.String(action.arguments) && reader.SkipStrings(1);  // the working folder
      actions.push_back(std::move(action));
      return whole;
    }
    case kComHandlerMagic: {
      std::string_view guid;
      if (!reader.Bytes(16, guid)) return false;
      action.type = TaskAction::Type::ComHandler;
      action.command = ClassIdText(guid);
      const bool whole = reader.String(action.arguments);
      actions.push_back(std::move(action));
      return whole;
    }
    case kEmailMagic: {
      // From, to, cc, bcc, reply-to, server, subject, body; the attachments; the header fields as pairs.
      uint32_t count = 0;
      if (!reader.SkipStrings(8) || !reader.Dword(count) || !reader.SkipStrings(count) || !reader.Dword(count) ||
          count > reader.Left() / 8 || !reader.SkipStrings(count * 2)) {
        return false;
      }
      action.type = TaskAction::Type::Email;
      actions.push_back(std::move(action));
      return true;
    }
    default: {  // a message box: caption and text
      if (!reader.SkipStrings(2)) return false;
      action.type = TaskAction::Type::Message;
      actions.push_back(std::move(action));
      return true;
    }
  }
}

// ---- the XML file ----

std::string DecodedXml(std::string_view file) {
  const auto at = [&](size_t i) { return i < file.size() ? static_cast<unsigned char>(file[i]) : 0x100u; };
  if (at(0) == 0xFF && at(1) == 0xFE) return AnsiFromUtf16(file.substr(2), false);
  if (at(0) == 0xFE && at(1) == 0xFF) return AnsiFromUtf16(file.substr(2), true);
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return AnsiFromUtf8(file.substr(3));
  // Without a mark: '<' followed by a zero byte is UTF-16LE, a zero byte followed by '<' UTF-16BE.
  if (at(0) == '<' && at(1) == 0) return AnsiFromUtf16(file, false);
  if (at(0) == 0 && at(1) == '<') return AnsiFromUtf16(file, true);
  return AnsiFromUtf8(file);
}

bool IsNameChar(char c) {
  return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>' && c != '=';
}

// The name of an element without a namespace prefix.
std::string_view LocalName(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Character data with its entities replaced; an entity that does not read stays as written.
void AppendText(std::string_view raw, std::string& out) {
  for (size_t i = 0; i < raw.size(); ++i) {
    const size_t semicolon = raw[i] == '&' ? raw.find(';', i) : std::string_view::npos;
    if (semicolon == std::string_view::npos || semicolon - i > 10) {
      out.push_back(raw[i]);
      continue;
    }
    const std::string_view name = raw.substr(i + 1, semicolon - i - 1);
    char32_t c = 0;
    if (name == "amp") {
      c = '&';
    } else if (name == "lt") {
      c = '<';
    } else if (name == "gt") {
      c = '>';
    } else if (name == "quot") {
      c = '"';
    } else if (name == "apos") {
      c = '\'';
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      bool valid = !digits.empty();
      for (char d : digits) {
        const int value = d >= '0' && d <= '9'                ? d - '0'
                          : hex && d >= 'a' && d <= 'f'       ? d - 'a' + 10
                          : hex && d >= 'A' && d <= 'F'       ? d - 'A' + 10
                                                              : -1;
        if (value < 0 || c > 0x10FFFF) {
          valid = false;
          break;
        }
        c = c * (hex ? 16 : 10) + static_cast<char32_t>(value);
      }
      if (!valid || c == 0) c = 0;
    }
    if (c == 0) {
      out.push_back(raw[i]);
      continue;
    }
    out.push_back(Cp1252FromCodePoint(c));
    i = semicolon;
  }
}

// Reads the actions while walking the elements; what is open at the end still counts.
class XmlActionReader {
 public:
  std::vector<TaskAction> Read(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] != '<') {
        const size_t next = text.find('<', i);
        const size_t end = next == std::string_view::npos ? text.size() : next;
        Text(text.substr(i, end - i), false);
        i = end;
      } else if (text.substr(i, 4) == "<!--") {
        i = Skip(text, i, "-->");
      } else if (text.substr(i, 9) == "<![CDATA[") {
        const size_t end = text.find("]]>", i + 9);
        Text(text.substr(i + 9, (end == std::string_view::npos ? text.size() : end) - i - 9), true);
        i = end == std::string_view::npos ? text.size() : end + 3;
      } else if (text.substr(i, 2) == "<?" || text.substr(i, 2) == "<!") {
        i = Skip(text, i, ">");
      } else {
        i = Tag(text, i);
      }
    }
    if (current_) Finish();
    return std::move(actions_);
  }

 private:
  static size_t Skip(std::string_view text, size_t from, std::string_view end) {
    const size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
  }

  size_t Tag(std::string_view text, size_t at) {
    const bool closing = at + 1 < text.size() && text[at + 1] == '/';
    size_t i = at + (closing ? 2 : 1);
    const size_t nameStart = i;
    while (i < text.size() && IsNameChar(text[i])) ++i;
    const std::string name(LocalName(text.substr(nameStart, i - nameStart)));
    // Attribute values may hold '>' only inside quotes.
    char quote = 0;
    for (; i < text.size(); ++i) {
      if (quote) {
        if (text[i] == quote) quote = 0;
      } else if (text[i] == '"' || text[i] == '\'') {
        quote = text[i];
      } else if (text[i] == '>') {
        break;
      }
    }
    const bool selfClosing = i > at && i < text.size() && text[i - 1] == '/';
    if (closing) {
      Close(name);
    } else if (!selfClosing) {
      Open(name);
    } else {
      Open(name);
      Close(name);
    }
    return i < text.size() ? i + 1 : text.size();
  }

  void Open(const std::string& name) {
    // Deeper than any task file: the rest is not followed.
    if (stack_.size() >= 64) return;
    stack_.push_back(name);
    if (InAction(1) && !current_) {
      current_ = true;
      action_ = TaskAction{};
      action_.type = name == "ComHandler" ? TaskAction::Type::ComHandler : TaskAction::Type::Exec;
    }
  }

  void Close(const std::string& name) {
    for (size_t depth = stack_.size(); depth > 0; --depth) {
      if (stack_[depth - 1] != name) continue;
      while (stack_.size() >= depth) {
        if (current_ && stack_.size() == actionDepth_) Finish();
        stack_.pop_back();
      }
      return;
    }
  }

  // An Exec or ComHandler element directly below Actions (`below` levels under the top of the stack).
  bool InAction(size_t below) {
    if (stack_.size() < below + 1) return false;
    const std::string& element = stack_[stack_.size() - below];
    if ((element != "Exec" && element != "ComHandler") || stack_[stack_.size() - below - 1] != "Actions") {
      return false;
    }
    actionDepth_ = stack_.size() - below + 1;
    return true;
  }

  void Text(std::string_view raw, bool verbatim) {
    if (!current_ || stack_.size() != actionDepth_ + 1) return;
    const std::string& field = stack_.back();
    std::string* into = nullptr;
    if (field == "Command" || field == "ClassId") into = &action_.command;
    if (field == "Arguments" || field == "Data") into = &action_.arguments;
    if (!into) return;
    if (verbatim) {
      into->append(raw);
    } else {
      AppendText(raw, *into);
    }
  }

  void Finish() {
    current_ = false;
    action_.command = Trimmed(action_.command);
    action_.arguments = Trimmed(action_.arguments);
    actions_.push_back(std::move(action_));
  }

  static std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
  }

  std::vector<std::string> stack_;
  std::vector<TaskAction> actions_;
  TaskAction action_;
  bool current_ = false;
  size_t actionDepth_ = 0;  // the stack's size while the action's element is on top
};

}  // namespace

std::vector<TaskAction> ParseTaskActions(std::string_view blob) {
  std::vector<TaskAction> actions;
  BlobReader reader(blob);
  uint16_t version = 0;
  uint16_t next = 0;
  if (!reader.Word(version) || !reader.PeekWord(next)) return actions;
  // Later versions name the principal the actions run as before the first action.
  std::string context;
  if (!IsActionMagic(next) && !reader.String(context)) return actions;
  uint16_t magic = 0;
  while (reader.Word(magic) && IsActionMagic(magic)) {
    if (!ReadAction(reader, magic, actions)) break;
    // Later versions end an action with a 16-bit field of flags.
    if (reader.PeekWord(next) && !IsActionMagic(next)) reader.Word(next);
  }
  return actions;
}

std::vector<TaskAction> ParseTaskXml(std::string_view file) {
  return XmlActionReader().Read(DecodedXml(file));
}

bool BytesOfHexText(std::string_view text, std::string& bytes) {
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 3 + 1);
  for (size_t i = 0; i < text.size(); i += 3) {
    if (i + 2 > text.size() || (i + 2 < text.size() && text[i + 2] != ' ')) return false;
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  bytes = std::move(out);
  return true;
}

std::string TaskFileOf(std::string_view systemDir, std::string_view taskPath) {
  if (taskPath.size() < 2 || taskPath.front() != '\\') return {};
  for (size_t start = 1; start <= taskPath.size();) {
    const size_t end = std::min(taskPath.find('\\', start), taskPath.size());
    const std::string_view part = taskPath.substr(start, end - start);
    // The file functions drop a part's trailing dots and spaces: "Name." and
    // "Name " open the file "Name", another task's. That also refuses "." and "..".
    if (part.empty() || part.back() == '.' || part.back() == ' ' || part.find_first_of(":/") != std::string_view::npos) {
      return {};
    }
    start = end + 1;
  }
  return WithTrailingBackslash(systemDir) + "Tasks" + std::string(taskPath);
}

namespace {

// Whether each part of a task path is listed by its folder below System32\Tasks
// under that very name: the file functions also take a short (8.3) name such
// as "VICTIM~1" for the long name it stands for, another task's file.
bool ListedUnderItsNames(IFileSystem& files, std::string_view systemDir, std::string_view taskPath) {
  std::string folder = WithTrailingBackslash(systemDir) + "Tasks";
  for (const std::string_view part : KeyPathParts(taskPath)) {
    std::vector<FolderItem> items;
    if (!files.ListFolder(folder, items)) return false;
    const auto named = std::find_if(items.begin(), items.end(),
                                    [&](const FolderItem& item) { return EqualsNoCaseAnsi(item.name, part); });
    if (named == items.end()) return false;
    folder = JoinPath(folder, part);
  }
  return true;
}

}  // namespace

bool RemoveHiddenTask(const Platform& platform, const TAutostartEntry& e) {
  const std::string path = e.KeyPath.Str();
  const std::string file = TaskFileOf(platform.system.SystemFolder(), path);
  if (file.empty()) return false;
  if (platform.files.FileExists(file) && !ListedUnderItsNames(platform.files, platform.system.SystemFolder(), path)) {
    return false;
  }
  const bool cached = e.Kind == kHiddenTask;
  const std::string id = e.RootOrSection.Str();
  // A cache id is one key name: "{...}".
  if (cached && (id.size() < 3 || id.front() != '{' || id.back() != '}' || id.find('\\') != std::string::npos)) {
    return false;
  }
  IRegistry& registry = platform.registry;
  const std::string treePath = std::string(kTaskCacheKey) + "\\Tree" + path;
  bool treeIsOurs = false;
  if (auto tree = registry.Open(RootKey::LocalMachine, treePath, RegAccess::ReadOnly)) {
    RegValue treeId;
    treeIsOurs = cached && tree->ReadValue("Id", treeId) && EqualsNoCaseAscii(treeId.text, id);
    // Another task lives at this path now: neither its key nor its file is ours.
    if (!treeIsOurs) return false;
  }
  const auto gone = [&](const std::string& keyPath) {
    return !registry.Open(RootKey::LocalMachine, keyPath, RegAccess::ReadOnly) ||
           registry.DeleteKey(RootKey::LocalMachine, keyPath);
  };
  if (cached && !gone(std::string(kTaskCacheKey) + "\\Tasks\\" + id)) return false;
  if (treeIsOurs && !gone(treePath)) return false;
  if (!platform.files.FileExists(file)) return true;
  platform.files.SetAttributes(file, 0);
  return platform.files.Delete(file);
}

}  // namespace kv::places
