// Group 18: WMI event bindings that start a program or a script (kind 7).
// Group 27: Image File Execution Options beyond the debuggers of group 11:
//   a program started whenever another ends (GlobalFlag with the silent
//   process exit monitor), and debuggers set on the accessibility programs of
//   the logon screen, which give anyone at that screen a system shell.
// Group 28: BITS jobs that run a program when their transfer ends (kind 8).
#include "core/places/places.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/crc32.h"
#include "core/places/scan.h"
#include "core/text.h"

namespace kv::places {
namespace {

constexpr std::string_view kImageOptions =
    "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
constexpr std::string_view kSilentExit = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\SilentProcessExit";
// GlobalFlag's FLG_MONITOR_SILENT_PROCESS_EXIT: the monitor starts when the program ends.
constexpr uint32_t kMonitorSilentExit = 0x200;

// The program of a command line: the quoted part, or up to the first blank
// behind which a program name is complete, or up to the first blank.
std::string CommandProgram(std::string_view command) {
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  if (!command.empty() && command.front() == '"') {
    const size_t close = command.find('"', 1);
    return std::string(command.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  for (size_t blank = command.find(' '); blank != std::string_view::npos; blank = command.find(' ', blank + 1)) {
    const std::string_view head = command.substr(0, blank);
    for (const std::string_view ending : {".exe", ".com", ".bat", ".cmd"}) {
      if (EndsWithNoCaseAscii(head, ending)) return std::string(head);
    }
  }
  return std::string(command.substr(0, command.find(' ')));
}

uint32_t TextCrc(std::string_view text) { return ~Crc32Update(0xFFFFFFFFu, text.data(), text.size()); }

// GlobalFlag as a number (REG_DWORD, rendered in decimal) or as text
// ("0x200", as some tools write it). False for anything else.
bool ParseGlobalFlag(const RegValue& value, uint32_t& flags) {
  std::string_view text = value.text;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    if (text.empty() || text.size() > 8) return false;
    uint32_t number = 0;
    for (const char c : text) {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      number = number * 16 + static_cast<uint32_t>(digit);
    }
    flags = number;
    return true;
  }
  return ParseDecimal32(text, flags);
}

// Subkeys of the key at `path` (machine-wide), each with its values; a subkey
// whose values cannot be read is left out.
template <typename Visit>
void EachSubkey(Scan& scan, std::string_view path, Visit visit) {
  auto base = scan.Machine().registry.Open(RootKey::LocalMachine, path, RegAccess::ReadOnly);
  std::vector<NamedRegKey> subkeys;
  if (!base || !base->OpenSubkeys(subkeys)) return;
  for (const auto& [name, key] : subkeys) {
    std::vector<NamedRegValue> values;
    if (key->Values(values)) visit(name, values);
  }
}

// A value of group 27, with the program its command starts.
void AddImageOptionValue(Scan& scan, std::string_view keyPath, std::string_view valueName,
                         std::string_view caption, const std::string& text) {
  const std::string file = scan.ProgramFile(CommandProgram(text));
  TAutostartEntry& e = scan.Entry();
  e.Kind = kRegistryValue;
  e.FileName.Assign(file);
  e.RootOrSection.Assign(RootKeyText(kLocalMachine));
  e.KeyPath.Assign(keyPath);
  e.ValueName.Assign(valueName);
  e.Value.Assign(text);
  e.Caption.Assign(caption);
  e.Detail.Assign(text);
  e.Group = group::ImageFileOptions;
  e.Checksum = scan.ChecksumOnce(file);
  scan.Add();
}

}  // namespace

bool IsAccessibilityProgram(std::string_view imageName) {
  for (const std::string_view name : {"sethc.exe", "utilman.exe", "osk.exe", "magnify.exe", "narrator.exe",
                                      "displayswitch.exe", "atbroker.exe"}) {
    if (EqualsNoCaseAscii(imageName, name)) return true;
  }
  return false;
}

void ScanWmiSubscriptions(Scan& scan) {
  std::vector<WmiBinding> bindings;
  // Not available (no root\subscription) and not readable both list nothing.
  if (scan.Machine().wmi.Bindings(bindings) != WmiListing::Listed) return;
  for (const WmiBinding& binding : bindings) {
    // An inline script has no file: its text's checksum tells a changed script.
    const bool inlineScript = binding.command.empty() && !binding.scriptText.empty();
    const std::string file = inlineScript ? std::string() : scan.ProgramFile(CommandProgram(binding.command));
    const std::string& run = inlineScript ? binding.scriptText : binding.command;
    TAutostartEntry& e = scan.Entry();
    e.Kind = kWmiBinding;
    e.FileName.Assign(file);
    e.RootOrSection.Assign(binding.consumerClass);
    e.KeyPath.Assign(binding.filterName);
    e.ValueName.Assign(binding.consumerName);
    e.Value.Assign(run);
    e.Caption.Assign(binding.consumerName);
    e.Detail.Assign(run + " <= " + binding.query);
    e.Group = group::WmiSubscriptions;
    e.Checksum = inlineScript ? TextCrc(binding.scriptText) : scan.ChecksumOnce(file);
    scan.Add();
  }
}

void ScanImageFileOptions(Scan& scan) {
  for (const bool wow64 : {false, true}) {
    const std::string options = wow64 ? Wow64Twin(kImageOptions) : std::string(kImageOptions);
    const std::string silentExit = wow64 ? Wow64Twin(kSilentExit) : std::string(kSilentExit);
    EachSubkey(scan, options, [&](const std::string& image, const std::vector<NamedRegValue>& values) {
      // Group 11 lists every other debugger.
      const RegValue* debugger = FindNoCase(values, "Debugger");
      if (debugger && IsAccessibilityProgram(image)) {
        AddImageOptionValue(scan, options + "\\" + image, "Debugger", std::string(kAccessibilityMark) + image,
                            debugger->text);
      }
      const RegValue* flag = FindNoCase(values, "GlobalFlag");
      uint32_t flags = 0;
      if (!flag || !ParseGlobalFlag(*flag, flags) || (flags & kMonitorSilentExit) == 0) return;
      const std::string monitorKey = silentExit + "\\" + image;
      auto key = scan.Machine().registry.Open(RootKey::LocalMachine, monitorKey, RegAccess::ReadOnly);
      std::vector<NamedRegValue> monitorValues;
      if (!key || !key->Values(monitorValues)) return;
      const RegValue* monitor = FindNoCase(monitorValues, "MonitorProcess");
      if (!monitor || monitor->text.empty()) return;
      AddImageOptionValue(scan, monitorKey, "MonitorProcess", image, monitor->text);
    });
  }
}

void ScanBitsJobs(Scan& scan) {
  std::vector<BitsJob> jobs;
  if (!scan.Machine().bits.Jobs(jobs)) return;
  for (const BitsJob& job : jobs) {
    if (job.program.empty()) continue;
    const std::string file = scan.ProgramFile(job.program);
    // The parameters are the whole command line the program gets; shown as
    // they are when they name the program themselves, else behind it.
    const std::string command =
        job.parameters.empty() ? job.program
        : StartsWithNoCaseAscii(Unquoted(job.parameters), job.program) ? job.parameters
                                                                      : job.program + " " + job.parameters;
    TAutostartEntry& e = scan.Entry();
    e.Kind = kBitsJob;
    e.FileName.Assign(file);
    e.RootOrSection.Assign(job.owner);
    e.KeyPath.Assign(job.id);
    e.ValueName.Assign(job.displayName);
    e.Value.Assign(command);
    e.Caption.Assign(job.displayName.empty() ? job.id : job.displayName);
    e.Detail.Assign(command);
    e.Group = group::BitsJobs;
    e.Checksum = scan.ChecksumOnce(file);
    // A suspended job transfers nothing and so never runs its program.
    scan.Add(job.state != bits_state::Suspended);
  }
}

}  // namespace kv::places
