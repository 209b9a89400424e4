/*
 * Keeps a registry, a file system, ini files, processes, tasks, services and other parts of
 * Windows in memory, so that code behind the platform interfaces runs in tests without touching
 * the machine. Tests fill the state directly or through Add and Set helpers; the interface methods
 * then read and change that same state, so later queries see earlier changes. The ini part holds
 * no data of its own: it parses and rewrites text in the fake file system, so failures planted
 * there reach it too. Flags, hooks and counters let a test make a step fail or count calls.
 */
#include "tests/fakes/fake_platform.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/language.h"
#include "core/paths.h"
#include "core/text.h"

namespace kv::fake {

// The one case fold for map keys and name comparisons here. A map a test fills directly, such as
// links or environment, must have its keys in this form or lookups miss them.
std::string Lower(std::string_view text) { return AsciiLower(text); }

namespace {


// Strips spaces and tabs only, and returns a view into the caller's text, which must outlive it. A
// text of blanks alone comes back empty.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// ---- registry ----

// Binary data as the real registry layer renders it: "0a ff 00".
std::string HexText(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    // Through unsigned char, because a signed char holding FF would be negative and index outside
    // kHex. FF gives 15 and 15, so "ff".
    const auto b = static_cast<unsigned char>(c);
    if (!text.empty()) text += ' ';
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

// A handle refers to the key in the tree and copies nothing, so writes show at once through other
// handles on the same key. It must not be used after that key is deleted.
class FakeKeyHandle : public IRegistryKey {
 public:
  FakeKeyHandle(FakeRegistry::Key& key, bool writable) : key_(key), writable_(writable) {}

  bool Values(std::vector<NamedRegValue>& values) override {
    // Copied in stored order, twins included, although a lookup by name reaches only the first of
    // them.
    values = key_.values;
    return true;
  }
  bool OpenSubkeys(std::vector<NamedRegKey>& subkeys) override {
    std::vector<NamedRegKey> out;
    for (const auto& [lower, sub] : key_.subkeys)
      out.emplace_back(sub->name, std::make_unique<FakeKeyHandle>(*sub, false));
    subkeys = std::move(out);
    return true;
  }
  bool ReadValue(std::string_view name, RegValue& value) override {
    const RegValue* found = key_.Find(name);
    // A missing value leaves the caller's `value` as it was.
    if (!found) return false;
    value = *found;
    return true;
  }
  bool HasValue(std::string_view name) override { return key_.Find(name) != nullptr; }
  bool WriteString(std::string_view name, std::string_view text) override {
    if (!writable_) return false;
    key_.Set(name, RegValue{RegType::String, std::string(text)});
    return true;
  }
  bool WriteDword(std::string_view name, uint32_t number) override {
    // Names in refusedDwords must be in lower case to match. The other write methods do not look
    // at this set.
    if (!writable_ || key_.refusedDwords.contains(Lower(name))) return false;
    // Numbers are kept as decimal text: 16 is stored as "16".
    key_.Set(name, RegValue{RegType::DWord, std::to_string(number)});
    return true;
  }
  bool WriteBinary(std::string_view name, std::string_view bytes) override {
    if (!writable_) return false;
    key_.Set(name, RegValue{RegType::Binary, HexText(bytes)});
    return true;
  }
  bool DeleteValue(std::string_view name) override { return writable_ && key_.Erase(name); }
  // Renames by copy, erase and set, so the value moves to the end of the list. An occupied target
  // name refuses the move, and because Find ignores case, so does a new name that differs from the
  // old one only in case.
  bool MoveValue(std::string_view from, std::string_view to) override {
    const RegValue* found = key_.Find(from);
    if (!writable_ || !found || key_.Find(to)) return false;
    // Copied before Erase, which shifts the vector that `found` points into.
    RegValue moved = *found;
    key_.Erase(from);
    key_.Set(to, std::move(moved));
    return true;
  }

 private:
  FakeRegistry::Key& key_;
  bool writable_;
};

// The fake's names and texts are exact already: a value's name is its real
// name, its text its data.
class FakeExactKey : public IExactKey {
 public:
  FakeExactKey(FakeRegistry::Key& key, bool writable) : key_(key), writable_(writable) {}

  bool Read(std::string_view name, std::string& realNameUtf8, std::string& dataUtf8) override {
    const size_t at = Reached(name);
    if (at == key_.values.size()) return false;
    // The stored spelling, which may differ in case from the name asked for, or be longer when
    // that name was cut to 255 characters.
    realNameUtf8 = key_.values[at].first;
    dataUtf8 = key_.values[at].second.text;
    return true;
  }
  // The fake keeps a value's text as its data; the type numbers are the system's.
  bool ReadRaw(std::string_view name, RawRegValue& value) override {
    const size_t at = Reached(name);
    if (at == key_.values.size()) return false;
    const RegValue& found = key_.values[at].second;
    // Looked up under the value's real name and not the one asked for, as Reached may have matched
    // a longer name by its beginning.
    const auto stored = key_.stored.find(Lower(key_.values[at].first));
    // Bytes kept from a raw write win; without them they are rebuilt from the text, which may have
    // lost detail.
    const std::string bytes = stored != key_.stored.end() ? stored->second : StoredBytes(found);
    value = RawRegValue{key_.values[at].first, TypeNumber(found.type), bytes, found};
    return true;
  }
  bool WriteString(std::string_view nameUtf8, std::string_view dataUtf8) override {
    if (!writable_) return false;
    key_.Set(nameUtf8, RegValue{RegType::String, std::string(dataUtf8)});
    return true;
  }
  // Text types are decoded for the readers of RegValue and their raw bytes kept beside them, so
  // ReadRaw returns exactly what was written. The remaining types need no second copy.
  bool WriteRaw(std::string_view nameUtf8, uint32_t type, std::string_view bytes) override {
    if (!writable_) return false;
    const RegType regType = TypeOfNumber(type);
    if (regType != RegType::String && regType != RegType::ExpandString && regType != RegType::MultiString) {
      // The bytes themselves become the text, with no hex or decimal rendering. StoredBytes hands
      // the text of these types back unchanged, so a raw write and a raw read agree.
      key_.Set(nameUtf8, RegValue{regType, std::string(bytes)});
      return true;
    }
    // Rendered as the real registry layer renders it; the bytes kept as written.
    std::vector<std::string> texts(1);
    // Reads little-endian 16-bit units, so 41 00 is 0x0041, "A". An odd byte at the end is left
    // out of the text.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const unsigned unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
      if (unit == 0) {
        // A zero unit ends a single text. In a multi-string it ends one entry, and a second zero
        // in a row ends the list: a, 0, b, 0, 0 gives "a" and "b" plus an empty last entry that
        // the join skips.
        if (regType != RegType::MultiString || texts.back().empty()) break;
        texts.emplace_back();
      } else {
        // Units from 256 up become "?" in the text; the exact units survive only in `stored`.
        texts.back().push_back(unit < 256 ? static_cast<char>(unit) : '?');
      }
    }
    std::string text;
    for (const std::string& t : texts) {
      if (!t.empty()) text += (text.empty() ? "" : " ") + t;
    }
    key_.Set(nameUtf8, RegValue{regType, text});
    // Must follow Set, which drops the bytes stored under this name.
    key_.stored[Lower(nameUtf8)] = std::string(bytes);
    return true;
  }
  bool DeleteValue(std::string_view nameUtf8) override { return writable_ && key_.Erase(nameUtf8); }

 private:
  // The position of the value a name reaches: the name, or a name cut to 255
  // characters by the first value it begins; values.size() when none.
  size_t Reached(std::string_view name) const {
    // The index leads to the first of twin values. The scan for a name's beginning starts only
    // when the index has no match.
    const auto it = key_.valueIndex.find(Lower(name));
    size_t at = it == key_.valueIndex.end() ? key_.values.size() : it->second;
    // `at` is part of the condition, so the first hit ends the scan. A name of any length other
    // than 255 skips it.
    for (size_t i = 0; at == key_.values.size() && name.size() == 255 && i < key_.values.size(); ++i) {
      if (Lower(key_.values[i].first).starts_with(Lower(name))) at = i;
    }
    return at;
  }
  // Widens byte by byte: "A" becomes 41 00. That makes one unit per byte and not per character, so
  // text beyond ASCII does not turn into its real UTF-16 form.
  static std::string Utf16(std::string_view text) {
    std::string bytes;
    for (char c : text) {
      bytes.push_back(c);
      bytes.push_back('\0');
    }
    return bytes;
  }
  // Rebuilds the raw data of a value that was set as text, with the terminating zeros the registry
  // keeps for text types.
  static std::string StoredBytes(const RegValue& value) {
    // Built by count, because a "\0" literal would be read as an empty string.
    const std::string nul(2, '\0');
    switch (value.type) {
      case RegType::String:
      case RegType::ExpandString:
        return Utf16(value.text) + nul;
      // Splits the text at blanks, ends each part with a zero unit and the list with one more: "a
      // b" becomes a, 0, b, 0, 0. An entry that itself holds a blank comes out as two, so such
      // lists depend on the bytes in `stored`.
      case RegType::MultiString: {
        std::string bytes;
        size_t start = 0;
        for (size_t blank; (blank = value.text.find(' ', start)) != std::string::npos; start = blank + 1) {
          bytes += Utf16(value.text.substr(start, blank - start)) + nul;
        }
        if (start < value.text.size()) bytes += Utf16(value.text.substr(start)) + nul;
        return bytes + nul;
      }
      default:
        return value.text;
    }
  }
  static uint32_t TypeNumber(RegType type) {
    switch (type) {
      case RegType::None: return 0;
      case RegType::String: return 1;
      case RegType::ExpandString: return 2;
      case RegType::Binary: return 3;
      case RegType::DWord: return 4;
      case RegType::MultiString: return 7;
      case RegType::QWord: return 11;
      // A type without a number in this table reports 99, which TypeOfNumber turns back into
      // Other.
      default: return 99;
    }
  }
  // Inverts TypeNumber by trying each type, so the numbers stand in one place. A type added there
  // must join this list too, or its number reads as Other.
  static RegType TypeOfNumber(uint32_t number) {
    for (RegType type : {RegType::None, RegType::String, RegType::ExpandString, RegType::Binary, RegType::DWord,
                         RegType::MultiString, RegType::QWord}) {
      if (TypeNumber(type) == number) return type;
    }
    return RegType::Other;
  }

  FakeRegistry::Key& key_;
  bool writable_;
};

// ---- files ----

class StringReadStream : public IReadStream {
 public:
  // Owns its copy of the data, so a file changed or deleted after opening does not affect the
  // stream.
  explicit StringReadStream(std::string data) : data_(std::move(data)) {}
  // The end shows as `got` of 0 with a result of true, not as a failure. Ten bytes read with a
  // capacity of 4 arrive as 4, 4, 2 and then 0.
  bool Read(void* buffer, size_t capacity, size_t& got) override {
    const size_t n = std::min(capacity, data_.size() - pos_);
    // Skipped for zero bytes, since memcpy may not be given a null pointer even for a length of 0.
    if (n != 0) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    got = n;
    return true;
  }

 private:
  std::string data_;
  size_t pos_ = 0;
};

// Expects a path from Resolve and strips the trailing separators, so that the result, once in
// lower case, can be compared with the keys of nodes_.
std::string ParentOf(const std::string& resolved) {
  return std::string(WithoutTrailingSeparators(FolderOf(resolved)));
}

// Matches "C:", the form a drive root has once its trailing separator is gone. Drive roots have no
// node, so they are recognised by their form alone.
bool IsDriveRoot(const std::string& resolved) {
  return resolved.find('\\') == std::string::npos && !resolved.empty() && resolved.back() == ':';
}

// ---- ini text ----

struct IniLine {
  // `key` and `value` are views into the line they were found in. After the lines change only
  // `index` may still be used, and only while no line before it was added or removed.
  size_t index;
  std::string_view key;
  std::string_view value;
};

// The line index of the section header, or npos.
size_t FindSection(const std::vector<std::string>& lines, std::string_view section) {
  // Section names compare without regard to case or to blanks around them, inside or outside the
  // brackets. The first matching header wins.
  const std::string wanted = Lower(Trim(section));
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    if (line.size() >= 2 && line.front() == '[') {
      const size_t close = line.find(']');
      // Text after the bracket is ignored. A line without a closing bracket matches no section,
      // yet IsSectionHeader still lets it end the one before it.
      if (close != std::string_view::npos && Lower(Trim(line.substr(1, close - 1))) == wanted) return i;
    }
  }
  return std::string::npos;
}

bool IsSectionHeader(std::string_view line) {
  line = Trim(line);
  return !line.empty() && line.front() == '[';
}

// The key's line within the section starting at `header`; false when absent.
bool FindKey(const std::vector<std::string>& lines, size_t header, std::string_view key, IniLine& found) {
  const std::string wanted = Lower(Trim(key));
  // Stops at the next header, so an equal key in a later section is not found.
  for (size_t i = header + 1; i < lines.size() && !IsSectionHeader(lines[i]); ++i) {
    const std::string_view line = lines[i];
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (Lower(Trim(line.substr(0, eq))) == wanted) {
      // Splits at the first equals sign only: "a = b=c" gives the key "a" and the value "b=c".
      found = IniLine{i, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
      return true;
    }
  }
  return false;
}

// Ends every line, the last one included, with CR LF, so a rewrite also evens out the line ends of
// lines it did not change. No lines give an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

// ---- FakeRegistry ----

RegValue* FakeRegistry::Key::Find(std::string_view valueName) {
  // The pointer goes into the vector of values and holds only until a value is added or erased.
  const auto it = valueIndex.find(Lower(valueName));
  return it == valueIndex.end() ? nullptr : &values[it->second].second;
}

void FakeRegistry::Key::Set(std::string_view valueName, RegValue value) {
  // Raw bytes kept for the old data would otherwise still be returned by ReadRaw. A caller with
  // new raw bytes therefore stores them after this call.
  stored.erase(Lower(valueName));
  if (RegValue* existing = Find(valueName)) {
    *existing = std::move(value);
    return;
  }
  // Taken before the value is appended, so the current size is the new value's position.
  valueIndex[Lower(valueName)] = values.size();
  values.emplace_back(std::string(valueName), std::move(value));
}

bool FakeRegistry::Key::Erase(std::string_view valueName) {
  const auto it = valueIndex.find(Lower(valueName));
  if (it == valueIndex.end()) return false;
  // Must come before the index is cleared, as the name used here lives in the index.
  stored.erase(it->first);
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
  valueIndex.clear();
  // Erasing moves the later values down by one, so all positions are built anew. With values A, a,
  // B, erasing "a" removes the first, and the name then reaches its twin at 0, with B at 1.
  for (size_t i = 0; i < values.size(); ++i) valueIndex.emplace(Lower(values[i].first), i);  // the first of twins
  return true;
}

// Follows the path part by part from the root, which comes into being on first use. Without
// `create` the first missing part gives null; with it the result is not null. A path without parts
// gives the root key itself.
FakeRegistry::Key* FakeRegistry::Walk(RootKey root, std::string_view path, bool create) {
  Key* key = &roots_[static_cast<uint32_t>(root)];
  for (std::string_view part : KeyPathParts(path)) {
    const std::string lower = Lower(part);
    auto it = key->subkeys.find(lower);
    if (it == key->subkeys.end()) {
      if (!create) return nullptr;
      auto sub = std::make_unique<Key>();
      // The spelling used at creation stays the key's name; later walks in another case find the
      // same key.
      sub->name = std::string(part);
      it = key->subkeys.emplace(lower, std::move(sub)).first;
    }
    key = it->second.get();
  }
  return key;
}

std::unique_ptr<IRegistryKey> FakeRegistry::Open(RootKey root, std::string_view path, RegAccess access) {
  // Only Create access makes missing keys. Any access but ReadOnly yields a writable handle.
  Key* key = Walk(root, path, access == RegAccess::Create);
  if (!key) return nullptr;
  return std::make_unique<FakeKeyHandle>(*key, access != RegAccess::ReadOnly);
}

bool FakeRegistry::DeleteKey(RootKey root, std::string_view path) {
  std::vector<std::string_view> parts = KeyPathParts(path);
  // A root key itself cannot be deleted.
  if (parts.empty()) return false;
  const std::string name = Lower(parts.back());
  parts.pop_back();
  Key* parent = &roots_[static_cast<uint32_t>(root)];
  for (std::string_view part : parts) {
    auto it = parent->subkeys.find(Lower(part));
    if (it == parent->subkeys.end()) return false;
    parent = it->second.get();
  }
  const auto it = parent->subkeys.find(name);
  // A key with subkeys stays, as with RegDeleteKey on Windows, so a caller has to delete from the
  // leaves upwards. Values do not stand in the way.
  if (it == parent->subkeys.end() || !it->second->subkeys.empty()) return false;
  parent->subkeys.erase(it);
  return true;
}

// Works on the same tree as Open, so a write through one kind of handle is seen by the other.
std::unique_ptr<IExactKey> FakeRegistry::OpenExact(RootKey root, std::string_view path, RegAccess access) {
  Key* key = Walk(root, path, access == RegAccess::Create);
  if (!key) return nullptr;
  return std::make_unique<FakeExactKey>(*key, access != RegAccess::ReadOnly);
}

FakeRegistry::Key& FakeRegistry::AddKey(RootKey root, std::string_view path) { return *Walk(root, path, true); }

// Test setup goes straight to the key, past the read-only check and refusedDwords, and creates the
// key when it is missing.
void FakeRegistry::SetValue(RootKey root, std::string_view path, std::string_view name, RegValue value) {
  AddKey(root, path).Set(name, std::move(value));
}

// Puts a second value under a name that may already exist, which Set would overwrite. Listing
// shows both, while lookups reach the first until it is erased.
void FakeRegistry::AddTwinValue(RootKey root, std::string_view path, std::string_view name, std::string_view text) {
  Key& key = AddKey(root, path);
  key.valueIndex.emplace(Lower(name), key.values.size());  // kept when a value of that name exists
  key.values.emplace_back(std::string(name), RegValue{RegType::String, std::string(text)});
}

void FakeRegistry::SetString(RootKey root, std::string_view path, std::string_view name, std::string_view text) {
  SetValue(root, path, name, RegValue{RegType::String, std::string(text)});
}

void FakeRegistry::SetExpandString(RootKey root, std::string_view path, std::string_view name,
                                   std::string_view text) {
  SetValue(root, path, name, RegValue{RegType::ExpandString, std::string(text)});
}

void FakeRegistry::SetDword(RootKey root, std::string_view path, std::string_view name, uint32_t number) {
  SetValue(root, path, name, RegValue{RegType::DWord, std::to_string(number)});
}

void FakeRegistry::SetBinary(RootKey root, std::string_view path, std::string_view name,
                             const std::vector<uint8_t>& bytes) {
  SetValue(root, path, name,
           RegValue{RegType::Binary, HexText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))});
}

void FakeRegistry::SetMultiString(RootKey root, std::string_view path, std::string_view name,
                                  const std::vector<std::string>& texts) {
  std::string text;
  std::string bytes;
  for (const std::string& t : texts) {
    text += (text.empty() ? "" : " ") + t;
    // Each character, and the zero that ends the entry, is written as two bytes: "a" gives 61 00
    // 00 00.
    for (char c : t + std::string(1, '\0')) bytes += std::string{c, '\0'};
  }
  SetValue(root, path, name, RegValue{RegType::MultiString, text});
  // Added after SetValue, which clears stored bytes, together with the zero unit that ends the
  // list. ReadRaw thus keeps entries with blanks apart, which the joined text cannot.
  AddKey(root, path).stored[Lower(name)] = bytes + std::string(2, '\0');
}

FakeRegistry::Key* FakeRegistry::FindKey(RootKey root, std::string_view path) { return Walk(root, path, false); }

const RegValue* FakeRegistry::FindValue(RootKey root, std::string_view path, std::string_view name) {
  Key* key = FindKey(root, path);
  return key ? key->Find(name) : nullptr;
}

// ---- FakeFileSystem ----

std::string FakeFileSystem::Resolve(std::string_view path) const {
  // Turns a path into the form nodes are keyed by: backslashes and no separator at the end. Only a
  // bare name is joined to the current folder, so "a.txt" is placed there while "b/a.txt" merely
  // becomes "b\a.txt". Dot parts are not worked out.
  std::string out(path);
  std::replace(out.begin(), out.end(), '/', '\\');
  if (!out.empty() && out.find('\\') == std::string::npos && out.find(':') == std::string::npos) {
    out = JoinPath(currentFolder, out);
  }
  return std::string(WithoutTrailingSeparators(out));
}

FakeFileSystem::Node* FakeFileSystem::FindNode(std::string_view path) {
  const auto it = nodes_.find(Lower(Resolve(path)));
  return it == nodes_.end() ? nullptr : &it->second;
}

const FakeFileSystem::Node* FakeFileSystem::Find(std::string_view path) { return FindNode(path); }

bool FakeFileSystem::ParentExists(const std::string& resolved) {
  const std::string parent = ParentOf(resolved);
  // A path with no folder part counts as having a parent, and a drive root counts without having a
  // node.
  return parent.empty() || IsDriveRoot(parent) || FolderExists(parent);
}

bool FakeFileSystem::FileExists(std::string_view path) {
  const Node* node = FindNode(path);
  return node && !node->folder;
}

bool FakeFileSystem::FolderExists(std::string_view path) {
  const Node* node = FindNode(path);
  return (node && node->folder) || IsDriveRoot(Resolve(path));
}

// Lists direct children only, as a node's parent must equal the folder. A missing folder fails and
// leaves `items` alone.
bool FakeFileSystem::ListFolder(std::string_view folder, std::vector<FolderItem>& items) {
  if (!FolderExists(folder)) return false;
  const std::string lowerFolder = Lower(Resolve(folder));
  const auto failing = listingFailsAfter_.find(lowerFolder);
  std::vector<FolderItem> out;
  for (const auto& [key, node] : nodes_) {
    if (ParentOf(key) != lowerFolder) continue;
    // Tested only when one more child turns up. With three children a limit of 2 hands over two
    // items and fails, whereas a limit of 3 lets the listing succeed.
    if (failing != listingFailsAfter_.end() && out.size() == failing->second) {
      // The part listed before the failure reaches the caller along with the result false; with
      // nothing listed, `items` stays as it was.
      if (!out.empty()) items = std::move(out);
      return false;
    }
    FolderItem item;
    item.name = FileNameOf(node.path);
    // The Directory bit is added from the `folder` flag on the way out. The methods that set
    // attributes mask it off, so the two cannot disagree.
    item.attributes = node.attributes | (node.folder ? attr::Directory : 0);
    item.size = node.content.size();
    out.push_back(std::move(item));
  }
  items = std::move(out);
  return true;
}

bool FakeFileSystem::GetAttributes(std::string_view path, uint32_t& attributes) {
  const Node* node = FindNode(path);
  if (!node) return false;
  attributes = node->attributes | (node->folder ? attr::Directory : 0);
  return true;
}

bool FakeFileSystem::SetAttributes(std::string_view path, uint32_t attributes) {
  Node* node = FindNode(path);
  if (!node) return false;
  // Masked so that a caller cannot turn a file into a folder, or back, by its attributes.
  node->attributes = attributes & ~attr::Directory;
  return true;
}

bool FakeFileSystem::CopyNew(std::string_view from, std::string_view to) {
  const Node* source = FindNode(from);
  if (!source || source->folder || source->unreadable) return false;
  const std::string target = Resolve(to);
  // An existing target is not overwritten, and missing folders are not created.
  if (FindNode(target) || !ParentExists(target)) return false;
  Node copy = *source;
  // The copy takes over content, attributes and last write time, but needs its own path, since
  // listings and RealPath report the spelling kept in the node.
  copy.path = target;
  copy.locked = false;  // the lock belongs to the program that holds the source
  nodes_.emplace(Lower(target), std::move(copy));
  return true;
}

bool FakeFileSystem::Delete(std::string_view path) {
  // The hook runs before the lookup, so a file it removes, locks or changes is judged in its new
  // state.
  if (beforeChange) beforeChange(Resolve(path));
  const Node* node = FindNode(path);
  // A lock, the read-only attribute and an open held stream each prevent deletion.
  if (!node || node->folder || node->locked || (node->attributes & attr::ReadOnly) || Held(path)) return false;
  nodes_.erase(Lower(Resolve(path)));
  return true;
}

// Makes each missing level in turn: C:\a\b creates C:\a and then C:\a\b. Existing folders keep
// their attributes. A file in the way fails the call, and levels made before it remain.
bool FakeFileSystem::CreateFolders(std::string_view path) {
  const std::string resolved = Resolve(path);
  if (resolved.empty()) return false;
  std::string sofar;
  for (std::string_view part : KeyPathParts(resolved)) {
    if (!sofar.empty()) sofar += '\\';
    sofar += part;
    if (IsDriveRoot(sofar)) continue;
    Node& node = nodes_[Lower(sofar)];
    // An empty path marks a node that the subscript has just created.
    if (node.path.empty()) {
      node.path = sofar;
      node.folder = true;
    } else if (!node.folder) {
      return false;
    }
  }
  return true;
}

bool FakeFileSystem::ReadWhole(std::string_view path, std::string& data) {
  const Node* node = FindNode(path);
  // On failure `data` is left untouched, so a caller that passes an empty text still has one.
  if (!node || node->folder || node->unreadable) return false;
  data = node->content;
  return true;
}

// Writes as a careful writer does on disk: a temporary file beside the target, then write, flush
// and replace. Up to the replacement the target keeps its old content, so a failure at an earlier
// step must leave it as it was.
bool FakeFileSystem::WriteWhole(std::string_view path, std::string_view data) {
  // Counts failed calls as well, and gives each call its own temporary name.
  ++writeWholeCalls;
  const std::string resolved = Resolve(path);
  if (beforeChange) beforeChange(resolved);
  if (failWrite && failWrite(resolved)) return false;
  if (resolved.empty() || !ParentExists(resolved) || Held(resolved)) return false;
  const auto fails = [&](WriteStep step) { return failWriteStep && failWriteStep(resolved, step); };
  // Nothing has been created yet at this step, so there is nothing to drop.
  if (fails(WriteStep::CreateTemp)) return false;
  const std::string temp = ParentOf(resolved) + "\\kv" + std::to_string(writeWholeCalls) + ".tmp";
  const std::string tempKey = Lower(temp);
  // Holds only the first half of the data, 5 bytes of 10, so a failWriteStep callback at the Write
  // step finds a partly written file in the folder.
  nodes_[tempKey] = Node{temp, false, std::string(data.substr(0, data.size() / 2)), attr::Archive, false, false};
  // Returns false so that a failing step can clean up and report in one statement.
  const auto dropTemp = [&]() {
    nodes_.erase(tempKey);
    return false;
  };
  if (fails(WriteStep::Write)) return dropTemp();  // cut off half way
  nodes_[tempKey].content = std::string(data);
  if (fails(WriteStep::Flush)) return dropTemp();
  Node* node = FindNode(resolved);
  if (fails(WriteStep::Replace) || (node && (node->folder || (node->attributes & attr::ReadOnly)))) {
    return dropTemp();
  }
  Node written = std::move(nodes_[tempKey]);
  nodes_.erase(tempKey);
  if (node) {
    // Replacing changes only content and write time; the target keeps its attributes, its flags
    // and the spelling of its path. A new file takes over the whole temporary node under the
    // target's path.
    node->content = std::move(written.content);
    node->lastWrite = ++writeTicks_;
  } else {
    written.path = resolved;
    written.lastWrite = ++writeTicks_;
    nodes_.emplace(Lower(resolved), std::move(written));
  }
  return true;
}

std::unique_ptr<IReadStream> FakeFileSystem::OpenRead(std::string_view path) {
  const Node* node = FindNode(path);
  if (!node || node->folder || node->unreadable) return nullptr;
  // Gives the stream a copy of the content and takes no hold, so the file may be changed or
  // deleted while it is read.
  return std::make_unique<StringReadStream>(node->content);
}

// Holds its file from construction to destruction, during which Delete and WriteWhole refuse the
// path. Several streams may hold one file, so holds are counted. The file system must outlive the
// stream.
class HeldReadStream : public IReadStream {
 public:
  HeldReadStream(FakeFileSystem& files, std::string key, std::string data)
      : files_(files), key_(std::move(key)), data_(std::move(data)) {
    ++files_.holds_[key_];
  }
  ~HeldReadStream() override {
    // The entry goes with the last stream, because Held asks whether an entry exists and not what
    // its count is.
    if (--files_.holds_[key_] == 0) files_.holds_.erase(key_);
  }
  bool Read(void* buffer, size_t capacity, size_t& got) override { return data_.Read(buffer, capacity, got); }

 private:
  FakeFileSystem& files_;
  std::string key_;
  StringReadStream data_;
};

std::unique_ptr<IReadStream> FakeFileSystem::OpenReadHeld(std::string_view path) {
  const Node* node = FindNode(path);
  const std::string key = Lower(Resolve(path));
  // holdFails is matched against the resolved path in lower case. It fails this call only;
  // OpenRead ignores it.
  if (!node || node->folder || node->unreadable || holdFails.count(key)) return nullptr;
  return std::make_unique<HeldReadStream>(*this, key, node->content);
}

bool FakeFileSystem::Held(std::string_view path) const { return holds_.count(Lower(Resolve(path))) != 0; }

// The list that AccessList reports for a path that has none of its own. Under Windows' well-known
// SIDs, the system account and Administrators get kFull and Users get kReadExecute.
FileAccessList FakeFileSystem::AdministratorsOnly() {
  constexpr uint32_t kFull = 0x001F01FF;
  constexpr uint32_t kReadExecute = 0x001200A9;
  return FileAccessList{"S-1-5-32-544", false,
                        {{"S-1-5-18", kFull}, {"S-1-5-32-544", kFull}, {"S-1-5-32-545", kReadExecute}}};
}

bool FakeFileSystem::AccessList(std::string_view path, FileAccessList& list) {
  // A path without a node fails even when a list was set for it, so SetAccessList may come before
  // or after the file is added.
  if (!FindNode(path)) return false;
  const auto set = accessLists_.find(Lower(Resolve(path)));
  list = set != accessLists_.end() ? set->second : AdministratorsOnly();
  return true;
}

void FakeFileSystem::SetAccessList(std::string_view path, FileAccessList list) {
  accessLists_[Lower(Resolve(path))] = std::move(list);
}

// Creates the folders above and replaces any node already there, which also clears its locked and
// unreadable flags. Hooks, failure settings and writeWholeCalls take no part.
void FakeFileSystem::AddFile(std::string_view path, std::string_view content, uint32_t attributes) {
  const std::string resolved = Resolve(path);
  const std::string parent = ParentOf(resolved);
  if (!parent.empty()) CreateFolders(parent);
  Node& node = nodes_[Lower(resolved)];
  node = Node{resolved, false, std::string(content), attributes & ~attr::Directory, false, false};
  node.lastWrite = ++writeTicks_;
}

// The id comes from the path in lower case, so it stays the same when the file is rewritten or
// added anew. Such a change shows in `lastWrite`, and in `size` if the length differs.
bool FakeFileSystem::Identity(std::string_view path, FileIdentity& identity) {
  const Node* node = FindNode(path);
  if (!node || node->folder) return false;
  identity.volume = 1;
  identity.fileId = std::hash<std::string>{}(Lower(Resolve(path)));
  identity.size = node->content.size();
  identity.lastWrite = node->lastWrite;
  return true;
}

void FakeFileSystem::SetLastWrite(std::string_view path, uint64_t lastWrite) {
  // Leaves the tick counter alone, so the next write to this file replaces the time set here.
  if (Node* node = FindNode(path)) node->lastWrite = lastWrite;
}

void FakeFileSystem::AddFolder(std::string_view path, uint32_t attributes) {
  CreateFolders(path);
  // An existing folder gets these attributes too. A drive root has no node and is passed over.
  if (Node* node = FindNode(path)) node->attributes = attributes & ~attr::Directory;
}

void FakeFileSystem::FailListingAfter(std::string_view folder, size_t count) {
  listingFailsAfter_[Lower(Resolve(folder))] = count;
}

void FakeFileSystem::SetUnreadable(std::string_view path, bool unreadable) {
  // A missing path is ignored without a report, so the file has to be added before the flag is
  // set.
  if (Node* node = FindNode(path)) node->unreadable = unreadable;
}

void FakeFileSystem::SetLocked(std::string_view path, bool locked) {
  if (Node* node = FindNode(path)) node->locked = locked;
}

// ---- FakeProfiles ----

bool FakeProfiles::KeyExists(std::string_view file, std::string_view section, std::string_view key) {
  std::string value;
  // The result of the read decides, not the text, so a key with an empty value exists.
  return ReadString(file, section, key, value);
}

bool FakeProfiles::ReadString(std::string_view file, std::string_view section, std::string_view key,
                              std::string& value) {
  std::string text;
  // Parses the file anew on each call, so changes made directly in the fake file system count at
  // once.
  if (!files_.ReadWhole(file, text)) return false;
  const std::vector<std::string> lines = SplitLines(text);
  const size_t header = FindSection(lines, section);
  IniLine found{};
  if (header == std::string::npos || !FindKey(lines, header, key, found)) return false;
  value = std::string(found.value);
  return true;
}

// Changes one line and writes the whole file back. A key that exists keeps its place and spelling,
// a new key joins its section, and a missing section is added at the end of the file.
bool FakeProfiles::WriteString(std::string_view file, std::string_view section, std::string_view key,
                               std::string_view value) {
  std::string text;
  files_.ReadWhole(file, text);  // a missing file starts empty
  std::vector<std::string> lines = SplitLines(text);
  const std::string line = std::string(Trim(key)) + "=" + std::string(value);
  size_t header = FindSection(lines, section);
  IniLine found{};
  if (header == std::string::npos) {
    std::string headerLine = "[";
    headerLine += Trim(section);
    headerLine += ']';
    lines.push_back(std::move(headerLine));
    lines.push_back(line);
  } else if (FindKey(lines, header, key, found)) {
    lines[found.index] = std::string(found.key) + "=" + std::string(value);
  } else {
    // Finds the place after the section's last line that is not blank, so blank lines before the
    // next header stay there. With "[a]", "x=1", "" and "[b]" the new key goes in at 2, right
    // below "x=1".
    size_t insertAt = header + 1;
    for (size_t i = header + 1; i < lines.size() && !IsSectionHeader(lines[i]); ++i) {
      if (!Trim(lines[i]).empty()) insertAt = i + 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
  }
  // Failures planted for WriteWhole reach the caller through this result.
  return files_.WriteWhole(file, JoinLines(lines));
}

bool FakeProfiles::DeleteKey(std::string_view file, std::string_view section, std::string_view key) {
  std::string text;
  // With no file there is no key to delete, which is success; a file that exists but cannot be
  // read is a failure.
  if (!files_.ReadWhole(file, text)) return !files_.FileExists(file);
  std::vector<std::string> lines = SplitLines(text);
  const size_t header = FindSection(lines, section);
  IniLine found{};
  // A key that is already absent succeeds without a write, so writeWholeCalls does not move.
  if (header == std::string::npos || !FindKey(lines, header, key, found)) return true;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found.index));
  return files_.WriteWhole(file, JoinLines(lines));
}

// Nothing is cached between calls, so there is nothing to write out.
bool FakeProfiles::Flush(std::string_view /*file*/) { return true; }

// ---- FakeShell ----

void FakeShell::AddLink(std::string_view linkPath, std::string_view target) {
  // Links are keyed by lower case alone, without Resolve, so a lookup must use the same separators
  // and the full path given here.
  links[Lower(linkPath)] = std::string(target);
}

bool FakeShell::Open(std::string_view target) {
  // Recorded before the result is decided, so a failing open shows up in `runs` too.
  runs.emplace_back(target);
  return !runFails;
}

std::string FakeShell::ResolveShortcut(std::string_view linkPath) {
  const auto it = links.find(Lower(linkPath));
  return it == links.end() ? std::string() : it->second;
}

bool FakeShell::ReadShortcut(std::string_view linkPath, std::string& target, std::string& arguments) {
  const auto it = links.find(Lower(linkPath));
  if (it == links.end()) return false;
  target = it->second;
  const auto args = linkArguments.find(it->first);
  // A link without an entry in linkArguments reads as one with empty arguments, and the call still
  // succeeds.
  arguments = args == linkArguments.end() ? std::string() : args->second;
  return true;
}

}  // namespace kv::fake

namespace kv::fake {

// ---- processes ----

ProcessRecord& FakeProcesses::AddProcess(uint32_t pid, std::string_view exeFile, std::string_view path,
                                         uint64_t creationTime) {
  ProcessRecord record;
  record.cntUsage = 1;
  record.th32ProcessID = pid;
  record.cntThreads = 1;
  record.pcPriClassBase = 8;
  record.szExeFile = std::string(exeFile);
  record.path = std::string(path);
  record.creationTime = creationTime;
  snapshot.push_back(record);
  // The reference holds only until `snapshot` next gains or loses a process.
  return snapshot.back();
}

// A name with a backslash gives both fields: C:\a\b.exe has the exe file "b.exe" and the whole
// text as path. A bare name leaves the path empty.
ProcessRecord RecordNamed(std::string_view name) {
  ProcessRecord record;
  const size_t slash = name.find_last_of('\\');
  record.szExeFile = std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
  if (slash != std::string_view::npos) record.path = std::string(name);
  return record;
}

std::vector<ProcessRecord> RecordsNamed(const std::vector<std::string>& names) {
  std::vector<ProcessRecord> records;
  for (const std::string& name : names) {
    records.push_back(RecordNamed(name));
    // Counted after the record is added, so the ids run 4, 8, 12 and so on.
    records.back().th32ProcessID = static_cast<uint32_t>(records.size() * 4);  // 0 never has a path
  }
  return records;
}

bool FakeProcesses::Snapshot(std::vector<ProcessRecord>& records) {
  if (snapshotFails) return false;
  records = snapshot;
  return true;
}

bool FakeProcesses::Terminate(uint32_t pid, uint64_t creationTime) {
  if (std::find(refused.begin(), refused.end(), pid) != refused.end()) return false;
  const auto found = std::find_if(snapshot.begin(), snapshot.end(), [&](const ProcessRecord& r) {
    // Both must match, because Windows reuses process ids: a record from an older snapshot must
    // not end a newer process with the same id.
    return r.th32ProcessID == pid && r.creationTime == creationTime;
  });
  if (found == snapshot.end()) return false;
  // Gone from later snapshots, while lists already handed out are copies and still show it.
  snapshot.erase(found);
  terminated.push_back(pid);
  return true;
}

bool FakeOwnPriority::Set(uint32_t value) {
  priorityClass = value;
  // `sets` keeps every value in order, so a test can see a change that was later undone.
  sets.push_back(value);
  return true;
}

}  // namespace kv::fake

namespace kv::fake {

// ---- tasks and services ----

ScheduledTask& FakeTaskScheduler::Add(std::string_view path, bool enabled, std::vector<TaskProgram> programs) {
  tasks.push_back(ScheduledTask{std::string(path), enabled, std::move(programs)});
  // Holds only until a task is next added or deleted.
  return tasks.back();
}

ScheduledTask* FakeTaskScheduler::Find(std::string_view path) {
  for (ScheduledTask& task : tasks) {
    if (Lower(task.path) == Lower(path)) return &task;
  }
  return nullptr;
}

bool FakeTaskScheduler::Tasks(std::vector<ScheduledTask>& out) {
  // Counted before the check, so attempts on an unreachable scheduler count as well.
  ++listCalls;
  if (unreachable) return false;
  out = tasks;
  return true;
}

bool FakeTaskScheduler::SetEnabled(std::string_view path, bool enabled) {
  ScheduledTask* task = Find(path);
  if (!task || refuseChanges) return false;
  task->enabled = enabled;
  return true;
}

bool FakeTaskScheduler::Delete(std::string_view path) {
  ScheduledTask* task = Find(path);
  if (!task || refuseChanges) return false;
  // Find returns a pointer into the vector, so the difference to its start is the task's index.
  tasks.erase(tasks.begin() + (task - tasks.data()));
  return true;
}

bool FakeTaskScheduler::RemoveProgram(std::string_view path, size_t index, const TaskProgram& expected) {
  ScheduledTask* task = Find(path);
  if (!task || refuseChanges || index >= task->programs.size()) return false;
  const TaskProgram& program = task->programs[index];
  // The index alone is not enough: the program at that place must still be the one the caller saw,
  // or a list changed in between would lose the wrong entry. The task remains even when its last
  // program goes.
  if (program.path != expected.path || program.arguments != expected.arguments) return false;
  task->programs.erase(task->programs.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

ServiceConfig& FakeServices::Add(std::string_view name, std::string_view displayName, std::string_view imagePath,
                                 uint32_t startType, bool driver) {
  services.push_back(
      ServiceConfig{std::string(name), std::string(displayName), std::string(imagePath), startType, driver});
  return services.back();
}

ServiceConfig* FakeServices::Find(std::string_view name) {
  for (ServiceConfig& service : services) {
    if (Lower(service.name) == Lower(name)) return &service;
  }
  return nullptr;
}

bool FakeServices::Services(std::vector<ServiceConfig>& out) {
  if (unreachable) return false;
  out = services;
  return true;
}

bool FakeServices::SetStartType(std::string_view name, uint32_t startType) {
  ServiceConfig* service = Find(name);
  // Values above Disabled are refused, and the service then keeps its start type.
  if (!service || refuseChanges || startType > service_start::Disabled) return false;
  service->startType = startType;
  return true;
}

}  // namespace kv::fake

namespace kv::fake {

// Replaces each %name% that `environment` knows, looked up in lower case. Inserted values are not
// expanded again, since only the input is scanned.
std::string FakeSystem::ExpandEnvironment(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('%', at);
    const size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    // A percent sign without a partner ends the scan, and the rest is copied as it stands.
    if (close == std::string_view::npos) break;
    const auto found = environment.find(Lower(text.substr(open + 1, close - open - 1)));
    out.append(text.substr(at, open - at));
    if (found != environment.end()) {
      out += found->second;
      at = close + 1;
    } else {
      // An unknown name keeps its percent sign, and the scan resumes right behind it, so the
      // closing sign may open the next name. With only b known as X, "%a%b%" gives "%aX".
      out.push_back('%');
      at = open + 1;
    }
  }
  out.append(text.substr(at));
  return out;
}

// ---- FakeExactNames ----

bool FakeExactNames::RealPath(std::string_view path, std::string& utf8) {
  const FakeFileSystem::Node* node = files_.Find(path);
  if (!node || node->folder) return false;
  // Returns the spelling the node was created with, whatever case the caller used.
  utf8 = node->path;
  return true;
}

// ---- FakeWmiSubscriptions ----

WmiBinding& FakeWmiSubscriptions::Add(std::string_view filter, std::string_view query, std::string_view consumerClass,
                                      std::string_view consumer, std::string_view command,
                                      std::string_view scriptText) {
  bindings.push_back(WmiBinding{std::string(filter), std::string(query), std::string(consumerClass),
                                std::string(consumer), std::string(command), std::string(scriptText)});
  // The filter and the consumer are kept apart from the binding, by reference, so that Delete can
  // show which of them went with it.
  objects.insert(FilterReference(filter));
  objects.insert(ConsumerReference(consumerClass, consumer));
  return bindings.back();
}

WmiListing FakeWmiSubscriptions::Bindings(std::vector<WmiBinding>& out) {
  ++listCalls;
  // `out` is filled only for Listed; any other result leaves it alone.
  if (listing == WmiListing::Listed) out = bindings;
  return listing;
}

std::string FakeWmiSubscriptions::FilterReference(std::string_view filter) {
  return "__EventFilter.Name=\"" + std::string(filter) + "\"";
}

std::string FakeWmiSubscriptions::ConsumerReference(std::string_view consumerClass, std::string_view consumer) {
  return std::string(consumerClass) + ".Name=\"" + std::string(consumer) + "\"";
}

// Removes one binding, and then its filter and its consumer where no other binding needs them.
// Names are compared exactly, case included.
bool FakeWmiSubscriptions::Delete(std::string_view filterName, std::string_view consumerClass,
                                  std::string_view consumerName) {
  if (refuseChanges) return false;
  const auto found = std::find_if(bindings.begin(), bindings.end(), [&](const WmiBinding& b) {
    return b.filterName == filterName && b.consumerClass == consumerClass && b.consumerName == consumerName;
  });
  if (found == bindings.end()) return false;
  std::vector<places::WmiBindingReferences> references;
  for (const WmiBinding& b : bindings) {
    references.push_back({FilterReference(b.filterName), ConsumerReference(b.consumerClass, b.consumerName)});
  }
  // Bindings that Bindings does not report still count as users of a filter or consumer. They go
  // at the end, so the target's index in `bindings` also fits `references`.
  references.insert(references.end(), unlisted.begin(), unlisted.end());
  const size_t target = static_cast<size_t>(found - bindings.begin());
  // Worked out while the binding still exists, as the index refers to the list from before the
  // removal.
  const places::WmiObjectsLeft left = places::UnusedAfterRemoving(references, target);
  if (left.filterUnused) objects.erase(references[target].filter);
  if (left.consumerUnused) objects.erase(references[target].consumer);
  bindings.erase(found);
  return true;
}

// ---- FakeBitsJobs ----

BitsJob& FakeBitsJobs::Add(std::string_view id, std::string_view displayName, std::string_view program,
                           std::string_view parameters, uint32_t state) {
  BitsJob job;
  job.id = id;
  job.displayName = displayName;
  job.program = program;
  job.parameters = parameters;
  job.state = state;
  jobs.push_back(job);
  return jobs.back();
}

BitsJob* FakeBitsJobs::Find(std::string_view id) {
  for (BitsJob& job : jobs) {
    // Job ids match in any letter case.
    if (EqualsNoCaseAscii(job.id, id)) return &job;
  }
  return nullptr;
}

bool FakeBitsJobs::Jobs(std::vector<BitsJob>& out) {
  ++listCalls;
  if (unreachable) return false;
  out = jobs;
  return true;
}

bool FakeBitsJobs::Cancel(std::string_view id) {
  BitsJob* job = Find(id);
  if (!job || refuseChanges) return false;
  // The job leaves the list, which makes references returned by Add or Find unusable.
  jobs.erase(jobs.begin() + (job - jobs.data()));
  return true;
}

bool FakeBitsJobs::Suspend(std::string_view id) {
  BitsJob* job = Find(id);
  if (!job || refuseChanges) return false;
  // Set whatever the state was before; Resume likewise moves any job to Queued.
  job->state = bits_state::Suspended;
  return true;
}

bool FakeBitsJobs::Resume(std::string_view id) {
  BitsJob* job = Find(id);
  if (!job || refuseChanges) return false;
  job->state = bits_state::Queued;
  return true;
}

bool FakeSignatures::VerifyEmbedded(std::string_view path, SignatureFacts& facts) {
  ++embeddedCalls;
  // Runs before any result is looked up, so the hook can change the file or the planned result in
  // the middle of a check.
  if (whileVerifying) whileVerifying(path);
  const std::string key = Lower(path);
  // False means that the check could not run. A file with no entry in `embedded` is a completed
  // check with default facts.
  if (cannotRun.count(key)) return false;
  const auto found = embedded.find(key);
  facts = found != embedded.end() ? found->second : SignatureFacts{};
  return true;
}

bool FakeSignatures::VerifyByCatalog(std::string_view path, CatalogHash hash, SignatureFacts& facts) {
  // Each hash tried is recorded in order, found or not. Results are keyed by path and hash
  // together, so a file can be known under one hash and not under another.
  catalogCalls.push_back(hash);
  const auto found = catalogs.find({Lower(path), hash});
  if (found == catalogs.end()) return false;
  facts = found->second;
  return true;
}

bool FakeSignatures::VersionNames(std::string_view path, std::vector<std::string>& names) {
  const auto found = versionNames.find(Lower(path));
  // A file without an entry fails and leaves `names` alone, which differs from an entry with an
  // empty list.
  if (found == versionNames.end()) return false;
  names = found->second;
  return true;
}

}  // namespace kv::fake
