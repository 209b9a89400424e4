// The table of kinds: each kind's number and its record (core/kinds/<kind>.cpp),
// and what the records share.
#include <array>

#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/ui/prompts.h"

namespace kv {

namespace kinds {
// A const object at namespace scope is local to its file by default, so a record's own file must
// define it with extern too, or the table below would not link.
extern const KindOps kRegistryValueOps;
extern const KindOps kIniValueOps;
extern const KindOps kFileOps;
extern const KindOps kTaskOps;
extern const KindOps kServiceOps;
extern const KindOps kHiddenTaskOps;
extern const KindOps kTaskFileOps;
extern const KindOps kWmiBindingOps;
extern const KindOps kBitsJobOps;
extern const KindOps kListItemOps;
extern const KindOps kBrowserExtensionOps;
extern const KindOps kPolicyFileExtensionOps;
}  // namespace kinds

namespace {

struct KindRow {
  EntryKind kind;
  const KindOps* ops;
};

// Numbers are never reused: a kind that goes keeps its number free.
constexpr KindRow kKinds[] = {
    {kRegistryValue, &kinds::kRegistryValueOps},
    {kIniValue, &kinds::kIniValueOps},
    {kFile, &kinds::kFileOps},
    {kTask, &kinds::kTaskOps},
    {kService, &kinds::kServiceOps},
    {kHiddenTask, &kinds::kHiddenTaskOps},
    {kTaskFile, &kinds::kTaskFileOps},
    {kWmiBinding, &kinds::kWmiBindingOps},
    {kBitsJob, &kinds::kBitsJobOps},
    {kListItem, &kinds::kListItemOps},
    {kBrowserExtension, &kinds::kBrowserExtensionOps},
    {kPolicyFileExtension, &kinds::kPolicyFileExtensionOps},
};

// The comparison is strict: 8 followed by 8 or by 7 stops the compile, while a gap such as 9
// followed by 12 passes.
constexpr bool InOrderOnce() {
  for (size_t i = 1; i < std::size(kKinds); ++i) {
    if (kKinds[i - 1].kind >= kKinds[i].kind) return false;
  }
  return true;
}
static_assert(InOrderOnce(), "each kind once, in the order of their numbers");

// Records found by number; kinds no record names (a damaged or later file) do nothing.
constexpr std::array<const KindOps*, 256> ByNumber() {
  // The braces set every slot to null, which KindOpsOf relies on to tell a number without a
  // record. With 256 slots each value of a uint8_t is a valid index, so no range check is needed.
  std::array<const KindOps*, 256> table{};
  for (const KindRow& row : kKinds) table[row.kind] = row.ops;
  return table;
}
constexpr std::array<const KindOps*, 256> kByNumber = ByNumber();
// Its function pointers are all null and its name is empty, so callers must test a pointer before
// calling through it.
const KindOps kNoKind{};

}  // namespace

// The reference is to an object that lives as long as the program, so callers may keep it.
const KindOps& KindOpsOf(uint8_t kind) {
  const KindOps* ops = kByNumber[kind];
  return ops ? *ops : kNoKind;
}

// Wraps between words, not between items, so a kind's name can be split. With the lead "Kinds:"
// and width 20 the first line is "Kinds: 0 registry", because "value," would make it 24 long; the
// next is "value, 1 ini key, 2".
std::string KindListText(std::string_view lead, size_t width) {
  std::string text;
  std::string line(lead);
  const auto add = [&](std::string_view word) {
    // The 1 is the joining space. A word longer than the width is not cut but gets a line to
    // itself, and the test for an empty line keeps a blank line from being written before it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      text += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  };
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    std::string item = std::to_string(kKinds[i].kind) + " " + std::string(kKinds[i].ops->name);
    item += i + 1 < std::size(kKinds) ? "," : ".";
    size_t start = 0;
    // Hands the item over word by word; the last word has no space after it and ends the loop.
    while (start <= item.size()) {
      const size_t space = item.find(' ', start);
      add(std::string_view(item).substr(start, space == std::string::npos ? std::string::npos : space - start));
      if (space == std::string::npos) break;
      start = space + 1;
    }
  }
  // The add lambda moves a line to text only when the next word does not fit, so the last line is
  // still waiting here.
  return text + line + "\n";
}

bool SameText(const ShortString& a, const ShortString& b) { return a.View() == b.View(); }

// Value is left out, so an entry whose data changed still matches its old form.
bool SameFilePlace(const TAutostartEntry& a, const TAutostartEntry& b) {
  return SameText(a.FileName, b.FileName) && SameText(a.RootOrSection, b.RootOrSection) &&
         SameText(a.KeyPath, b.KeyPath) && SameText(a.ValueName, b.ValueName);
}

// Errs towards lossy: a text of exactly 255 bytes that was never cut, or one with a real question
// mark, is reported too.
bool MayBeLossy(const ShortString& text) {
  return text.length == sizeof text.chars || text.View().find('?') != std::string_view::npos;
}

std::unique_ptr<IRegistryKey> OpenEntryKey(const Platform& platform, const TAutostartEntry& e, RegAccess access) {
  RootKey root{};
  if (!ParseRootKey(e.RootOrSection.View(), root)) return nullptr;
  return platform.registry.Open(root, e.KeyPath.View(), access);
}

// The same root and path as OpenEntryKey, but through platform.exact, whose keys also give a
// value's raw bytes and type.
std::unique_ptr<IExactKey> OpenExactEntryKey(const Platform& platform, const TAutostartEntry& e, RegAccess access) {
  RootKey root{};
  if (!ParseRootKey(e.RootOrSection.View(), root)) return nullptr;
  return platform.exact.OpenKey(root, e.KeyPath.View(), access);
}

DeleteResult RefuseDelete(const DeleteContext& context, bool silent, size_t line) {
  if (!silent) context.prompts.Inform(context.language.At(line));
  return DeleteResult::Refused;
}

// The texts are only views and remove may capture by reference; both are used before this returns,
// so the caller's entry need only outlive the call. After a Cancelled, remove has not run.
DeleteResult AskAndDelete(const DeleteContext& context, bool silent, size_t askLine,
                          std::initializer_list<std::string_view> askTexts, const std::function<bool()>& remove,
                          size_t failedLine, std::initializer_list<std::string_view> failedTexts) {
  if (!silent && !context.prompts.Confirm(FormatTemplate(context.language.At(askLine), askTexts))) {
    return DeleteResult::Cancelled;
  }
  if (remove()) return DeleteResult::Deleted;
  if (!silent) context.prompts.Inform(FormatTemplate(context.language.At(failedLine), failedTexts));
  return DeleteResult::Failed;
}

}  // namespace kv
