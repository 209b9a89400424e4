/*
 * Finds the program or DLL that serves a COM class, starting from a CLSID or, through
 * ClassOfProgId, from a ProgID. Resolve first follows TreatAs to the class that stands in, then
 * asks ServerIn for the current user's registration and, failing that, the machine's. ServerIn
 * remembers its answers in servers_, so a later registry change does not show for a class already
 * asked about.
 */
#include "core/places/clsid.h"

#include <set>

#include "core/places/scan.h"
#include "core/scanner.h"
#include "core/text.h"

namespace kv::places {

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The default value of a key; false when the key or the value is not there.
bool DefaultValue(IRegistry& registry, RootKey root, const std::string& path, std::string& text) {
  auto key = registry.Open(root, path, RegAccess::ReadOnly);
  RegValue value;
  if (!key || !key->ReadValue("", value)) return false;
  text = std::move(value.text);
  return true;
}

// The program of a command line: the quoted part, or up to the first ".exe"
// that ends a word, or up to the first blank.
std::string_view CommandProgram(std::string_view command) {
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  if (!command.empty() && command.front() == '"') {
    const size_t close = command.find('"', 1);
    // Without a closing quote the rest of the line is taken.
    return command.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  }
  const std::string lower = AsciiLower(command);
  for (size_t at = lower.find(".exe"); at != std::string::npos; at = lower.find(".exe", at + 1)) {
    const size_t end = at + 4;
    // In "C:\My App\a.exe.old\b.exe /x" the first ".exe" is followed by a dot and passed over; the
    // result ends at "b.exe", blanks in the path included. Positions come from the lowered copy,
    // so it must keep the length of `command`.
    if (end == lower.size() || lower[end] == ' ') return command.substr(0, end);
  }
  return command.substr(0, command.find(' '));
}

}  // namespace

std::string_view ClassesPath(ClassView view) {
  return view == ClassView::Native ? "Software\\Classes\\CLSID\\" : "Software\\Classes\\Wow6432Node\\CLSID\\";
}

bool LooksLikeClsid(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    // Counted with the brace at 0: eight digits fill 1 to 8, so the first dash is at 9, and groups
    // of four put the others at 14, 19 and 24.
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : !IsHexDigit(text[i])) return false;
  }
  return true;
}

std::string ClsidResolver::FileOf(std::string_view command, bool local) {
  // A LocalServer32 value is a command line that may carry arguments; an InprocServer32 value is a
  // bare path and goes on whole, blanks included.
  if (local) return scan_.ProgramFile(CommandProgram(command));
  return scan_.ProgramFile(command);
}

bool ClsidResolver::ServerIn(RootKey root, std::string_view clsid, ClassView view, ClassServer& server) {
  std::string cacheKey = std::to_string(static_cast<uint32_t>(root));
  cacheKey += view == ClassView::Native ? "n" : "w";
  cacheKey += AsciiLower(clsid);
  const auto cached = servers_.find(cacheKey);
  if (cached != servers_.end()) {
    // Misses are remembered too; `server` is then left as it was.
    if (cached->second.first) server = cached->second.second;
    return cached->second.first;
  }
  ClassServer found;
  bool known = false;
  IRegistry& registry = scan_.Machine().registry;
  const std::string classPath = std::string(ClassesPath(view)) + std::string(clsid);
  // Most classes asked for are not registered in that root: one look at the class's key answers that.
  const bool registered = registry.Open(root, classPath, RegAccess::ReadOnly) != nullptr;
  // The in-process server is tried first. Once its default value is read, LocalServer32 is not
  // looked at, even if that value is blank and gives no file.
  for (const bool local : {false, true}) {
    if (!registered) break;
    const std::string keyPath = classPath + (local ? "\\LocalServer32" : "\\InprocServer32");
    std::string command;
    if (!DefaultValue(registry, root, keyPath, command)) continue;
    found.root = root;
    found.clsid = std::string(clsid);
    found.keyPath = keyPath;
    found.command = std::move(command);
    found.local = local;
    found.file = found.command.find_first_not_of(' ') == std::string::npos ? std::string()
                                                                            : FileOf(found.command, local);
    known = true;
    break;
  }
  // The cache takes its copy before `found` is moved out below.
  servers_.emplace(cacheKey, std::make_pair(known, found));
  if (known) server = std::move(found);
  return known;
}

bool ClsidResolver::TreatAsOf(std::string_view clsid, ClassView view, std::string& target) {
  const std::string path = std::string(ClassesPath(view)) + std::string(clsid) + "\\TreatAs";
  IRegistry& registry = scan_.Machine().registry;
  std::string text;
  // The machine's value is read only when the user has none, so a malformed user value ends the
  // search rather than falling back.
  if (!DefaultValue(registry, RootKey::CurrentUser, path, text) &&
      !DefaultValue(registry, RootKey::LocalMachine, path, text)) {
    return false;
  }
  if (!LooksLikeClsid(text)) return false;
  target = std::move(text);
  return true;
}

bool ClsidResolver::Resolve(std::string_view clsid, ClassView view, ClassServer& server) {
  std::string current(clsid);
  std::set<std::string> seen{AsciiLower(current)};
  // COM follows TreatAs a few steps; a circle ends where it closes.
  for (int step = 0; step < 8; ++step) {
    std::string next;
    // If A points to B and B back to A, the second step finds A already seen and stops, leaving B
    // as the class to look up.
    if (!TreatAsOf(current, view, next) || !seen.insert(AsciiLower(next)).second) break;
    current = std::move(next);
  }
  // Only the last class reached is looked up; if it has no server, the class first asked for is
  // not tried instead.
  return ServerIn(RootKey::CurrentUser, current, view, server) ||
         ServerIn(RootKey::LocalMachine, current, view, server);
}

bool ClsidResolver::ClassOfProgId(std::string_view progId, std::string& clsid) {
  if (progId.empty()) return false;
  const std::string path = "Software\\Classes\\" + std::string(progId) + "\\CLSID";
  IRegistry& registry = scan_.Machine().registry;
  std::string text;
  if (!DefaultValue(registry, RootKey::CurrentUser, path, text) &&
      !DefaultValue(registry, RootKey::LocalMachine, path, text)) {
    return false;
  }
  // As in TreatAsOf, a malformed user value hides the machine's. `clsid` is written only on
  // success.
  if (!LooksLikeClsid(text)) return false;
  clsid = std::move(text);
  return true;
}

}  // namespace kv::places
