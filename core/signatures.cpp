#include "core/signatures.h"

#include <algorithm>

#include "core/entry_json.h"
#include "core/groups.h"
#include "core/kinds/kind_ops.h"
#include "core/paths.h"
#include "core/scanner.h"
#include "core/text.h"

namespace kv {

SignatureInfo ClassifySignature(const SignatureFacts& facts) {
  SignatureInfo info;
  info.byCatalog = facts.byCatalog;
  info.chain = facts.chain;
  switch (facts.result) {
    case TrustResult::NotFound: info.state = SignatureState::Missing; break;
    case TrustResult::CannotOpen: info.state = SignatureState::Unreadable; break;
    case TrustResult::NoSignature: info.state = SignatureState::Unsigned; break;
    case TrustResult::BadDigest:
    case TrustResult::OtherError: info.state = SignatureState::Invalid; break;
    case TrustResult::UntrustedRoot: info.state = SignatureState::UntrustedRoot; break;
    case TrustResult::Expired: info.state = SignatureState::Expired; break;
    case TrustResult::Good: {
      // The chain is judged here as well: a verifier may answer good for a
      // chain that ends in a root nobody trusts.
      const uint32_t e = facts.chainErrors;
      if (e & (chain_error::UntrustedRoot | chain_error::PartialChain | chain_error::Cyclic)) {
        info.state = SignatureState::UntrustedRoot;
      } else if (e & (chain_error::NotSignatureValid | chain_error::Revoked | chain_error::NotValidForUsage)) {
        info.state = SignatureState::Invalid;
      } else if ((e & chain_error::NotTimeValid) && !facts.timeStamped) {
        info.state = SignatureState::Expired;
      } else if (facts.chain.empty()) {
        info.state = SignatureState::Invalid;  // good without a signer cannot be shown as anyone's
      } else {
        info.state = SignatureState::Valid;
      }
      break;
    }
  }
  if (info.state == SignatureState::Unsigned || info.state == SignatureState::Missing ||
      info.state == SignatureState::Unreadable) {
    info.chain.clear();
    info.byCatalog = false;
  }
  return info;
}

SignatureInfo VerifyFile(ISignatures& signatures, IFileSystem& files, std::string_view path) {
  SignatureInfo info;
  if (path.empty() || !files.FileExists(path)) {
    info.state = SignatureState::Missing;
    return info;
  }
  SignatureFacts facts;
  if (!signatures.VerifyEmbedded(path, facts)) {
    info.state = SignatureState::Unreadable;
    return info;
  }
  if (facts.result == TrustResult::NoSignature) {
    // Most of Windows' own files are signed only in the system's catalogs.
    for (const CatalogHash hash : {CatalogHash::Sha256, CatalogHash::Sha1}) {
      SignatureFacts byCatalog;
      if (signatures.VerifyByCatalog(path, hash, byCatalog)) {
        byCatalog.byCatalog = true;
        facts = byCatalog;
        break;
      }
    }
  }
  return ClassifySignature(facts);
}

// ---- Windows' own ----

const WindowsSigners& ShippedWindowsSigners() {
  static const WindowsSigners table{
      {
          "cdd4eeae6000ac7f40c3802c171e30148030c072",  // Microsoft Root Certificate Authority
          "3b1efd3a66ea28b16697394703a72ca340a05bd5",  // Microsoft Root Certificate Authority 2010
          "8f43288ad272f3103b6fb1428485ea3014c0bcfe",  // Microsoft Root Certificate Authority 2011
          "a43489159a520f0d93d032ccaf37e7fe20a8b419",  // Microsoft Root Authority
      },
      // Not "Microsoft Windows Hardware Compatibility Publisher": it signs other makers' drivers.
      {"Microsoft Windows", "Microsoft Windows Publisher"},
  };
  return table;
}

bool IsWindowsOwn(const SignatureInfo& info, const WindowsSigners& table) {
  if (info.state != SignatureState::Valid || info.chain.empty()) return false;
  const std::string root = AsciiLower(info.RootThumbprint());
  const std::string signer = info.Signer();
  const auto rootKnown = std::any_of(table.rootThumbprints.begin(), table.rootThumbprints.end(),
                                     [&](const std::string& t) { return AsciiLower(t) == root; });
  const auto nameKnown = std::any_of(table.subjectNames.begin(), table.subjectNames.end(),
                                     [&](const std::string& n) { return n == signer; });
  return rootKnown && nameKnown;
}

// ---- The program an entry starts ----

namespace {

// Programs that run code named on their command line (a DLL, a script, a
// class, another program): malware hides behind them. A renamed copy is
// caught by its signed names (IsHostName on ISignatures::VersionNames), so
// the names here are those of the files and of their version resources.
constexpr std::string_view kHosts[] = {
    "rundll32", "rundll", "regsvr32", "mshta", "wscript", "cscript", "powershell", "powershell_ise", "pwsh", "cmd",
    "msiexec", "conhost", "dllhost", "msbuild", "installutil", "regasm", "regsvcs", "cmstp", "wmic", "forfiles", "hh",
    "control", "bash", "wsl", "mmc", "certutil", "bitsadmin", "schtasks", "odbcconf", "pcalua", "msxsl",
    "scriptrunner", "explorer", "presentationhost", "runonce",
    // Programs of Windows that load a DLL, a class or a script that their arguments name.
    "mavinject", "wuauclt", "netsh", "verclsid", "xwizard", "msdt", "ieexec", "infdefaultinstall",
    "syncappvpublishingserver", "appvlp", "atbroker", "ftp", "diskshadow", "cdb", "ntsd", "windbg", "csc", "vbc", "jsc",
    "tttracer", "dnscmd", "certoc", "register-cimprovider", "runscripthelper", "ie4uinit"};
// Files that a host runs: never a program of their own.
constexpr std::string_view kScripts[] = {".bat", ".cmd", ".vbs", ".vbe", ".js",  ".jse", ".wsf", ".wsh",
                                         ".ps1", ".psm1", ".hta", ".msi", ".msc", ".lnk", ".url", ".cpl",
                                         ".sct", ".wsc", ".chm", ".inf", ".reg", ".jar", ".py",  ".pyw"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A file name as the file functions read it: dots and blanks at its end dropped.
std::string PlainName(std::string_view path) { return std::string(FileNameOf(NormalizedPath(path))); }

bool IsScript(std::string_view path) {
  const std::string name = PlainName(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = AsciiLower(std::string_view(name).substr(dot));
  return std::find(std::begin(kScripts), std::end(kScripts), extension) != std::end(kScripts);
}

// Whether `text` (a command's start) names the program file: its name, with or without the extension.
bool NamesProgram(std::string_view text, std::string_view file) {
  const std::string name = AsciiLower(PlainName(Unquoted(text)));
  const std::string fileName = AsciiLower(PlainName(file));
  if (name.empty() || fileName.empty()) return false;
  const size_t dot = fileName.rfind('.');
  return name == fileName || (dot != std::string::npos && name == fileName.substr(0, dot));
}

// A command split into its program's text and its arguments: a quoted program,
// else the shortest start up to a blank that names the program file, else the
// first word.
std::pair<std::string_view, std::string_view> SplitCommand(std::string_view command, std::string_view file) {
  while (!command.empty() && IsBlank(command.front())) command.remove_prefix(1);
  if (!command.empty() && command.front() == '"') {
    const size_t close = command.find('"', 1);
    if (close == std::string_view::npos) return {command.substr(1), {}};
    return {command.substr(1, close - 1), command.substr(close + 1)};
  }
  for (size_t end = 0; end <= command.size(); ++end) {
    if (end < command.size() && !IsBlank(command[end])) continue;
    if (NamesProgram(command.substr(0, end), file)) return {command.substr(0, end), command.substr(end)};
  }
  size_t first = 0;
  while (first < command.size() && !IsBlank(command[first])) ++first;
  return {command.substr(0, first), command.substr(first)};
}

// Whether arguments name a file. Each token (blanks inside double quotes
// belong to it), without the switch signs in front of it, names one when it
// holds a path separator, a drive's or a switch's colon ("/load:x"), a
// variable, a comma ("x,Entry"), an at sign (a response file) or a dot (a name
// with an extension). A bare word may still name a DLL without its extension:
// the programs that load those are hosts.
bool NamesAFile(std::string_view arguments) {
  for (const std::string& token : ArgumentTokens(arguments)) {
    const size_t start = token.find_first_not_of("/-");
    if (start != std::string::npos && token.find_first_of("\\/:%,@.", start) != std::string::npos) return true;
  }
  return false;
}

// The first word of a command: quoted, or up to the first blank.
std::string_view FirstWord(std::string_view command) {
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  if (!command.empty() && command.front() == '"') {
    const size_t close = command.find('"', 1);
    return command.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  }
  return command.substr(0, command.find(' '));
}

std::string Quoted(std::string_view text) { return text.empty() ? std::string() : "\"" + std::string(text) + "\""; }

// Folders of Windows that every user may write to: a Windows program copied
// there beside a planted DLL runs that DLL as well.
constexpr std::string_view kWritableFolders[] = {
    "Temp", "Tasks", "tracing", "debug\\WIA", "PLA", "Registration\\CRMLog", "System32\\Tasks",
    "System32\\Tasks_Migrated", "System32\\spool\\drivers\\color", "System32\\spool\\PRINTERS",
    "System32\\spool\\SERVERS", "System32\\com\\dmp", "System32\\FxsTmp",
    "System32\\Microsoft\\Crypto\\RSA\\MachineKeys", "SysWOW64\\Tasks", "SysWOW64\\com\\dmp", "SysWOW64\\FxsTmp"};

// Whether the file lies in the Windows folder, outside the folders that every user may write to.
bool InWindowsFolder(std::string_view file, std::string_view windows) {
  if (file.empty() || !IsInFolder(file, windows)) return false;
  return std::none_of(std::begin(kWritableFolders), std::end(kWritableFolders),
                      [&](std::string_view folder) { return IsInFolder(file, JoinPath(windows, folder)); });
}

}  // namespace

bool IsHostName(std::string_view name) {
  const std::string plain = PlainName(name);
  // A short (8.3) name or a stream's name may stand for any program.
  if (plain.find('~') != std::string::npos || plain.find(':') != std::string::npos) return true;
  const std::string stem = AsciiLower(std::string_view(plain).substr(0, plain.find('.')));
  return std::find(std::begin(kHosts), std::end(kHosts), stem) != std::end(kHosts);
}

bool RunsProgramAlone(std::string_view command, std::string_view programFile) {
  if (programFile.empty() || IsHostName(FileNameOf(programFile)) || IsScript(programFile)) return false;
  // The command's own program counts too: "rundll32 x.dll,Run" never runs x.dll alone.
  const auto [program, arguments] = SplitCommand(command, programFile);
  if (!program.empty() && IsHostName(FileNameOf(Unquoted(program)))) return false;
  return !NamesAFile(arguments);
}

EntryProgram ProgramOfEntry(const TAutostartEntry& entry, IFileSystem& files, ISystem& system) {
  EntryProgram program;
  const std::string windows = WithTrailingBackslash(system.WindowsFolder());
  const auto programOfCommand = [&](std::string_view command) {
    std::string file = ServiceProgramFile(command, windows, system);
    // ServiceProgramFile puts a bare name below the Windows folder; a command finds it as the system finds a program.
    const std::string bare = Unquoted(FirstWord(command).empty() ? command : FirstWord(command));
    if (!bare.empty() && bare.find('\\') == std::string::npos && bare.find('/') == std::string::npos) {
      const std::string name = system.ExpandEnvironment(bare);
      for (const std::string& folder : {WithTrailingBackslash(system.SystemFolder()), windows}) {
        if (files.FileExists(folder + name)) return folder + name;
      }
    }
    return file;
  };
  switch (KindOpsOf(entry.Kind).program) {
    case ProgramIn::FileOrLink:
      if (HasLinkExtension(entry.FileName.View())) {
        program.file = system.ExpandEnvironment(entry.Detail.View());
        if (entry.Group == group::Shortcuts) {
          // The walk of group 33 keeps the link's arguments in Value.
          program.command = Quoted(entry.Detail.View());
          if (!entry.Value.View().empty()) program.command += " " + entry.Value.Str();
        } else {
          program.command = Quoted(program.file);
          program.wholeCommand = false;
        }
      } else {
        program.file = entry.FileName.Str();
      }
      break;
    case ProgramIn::IniCommand:
      program.command = entry.Value.Str();
      // FileName is the ini file; a policy script's entry keeps the script that runs in Detail.
      program.file = entry.Group == group::LogonExtensions ? entry.Detail.Str() : programOfCommand(program.command);
      break;
    case ProgramIn::RegistryCommand:
      program.command = entry.Value.Str();
      // The places after group 13 resolve the file as the system loads it; the first groups keep none.
      program.file = entry.FileName.View().empty() ? programOfCommand(program.command) : entry.FileName.Str();
      break;
    case ProgramIn::FileName:
      // Tasks, services, list items and the places from group 14 on keep the resolved program in FileName.
      program.command = entry.Value.Str();
      program.file = entry.FileName.Str();
      break;
  }
  if (program.command.empty()) program.command = Quoted(program.file);
  program.inWindowsFolder = InWindowsFolder(program.file, windows);
  return program;
}

void ReadSignedNames(EntryProgram& program, const SignatureInfo& info, ISignatures& signatures) {
  if (program.signedNames || info.state != SignatureState::Valid || !program.inWindowsFolder ||
      !program.wholeCommand || !RunsProgramAlone(program.command, program.file)) {
    return;
  }
  std::vector<std::string> names;
  if (signatures.VersionNames(program.file, names)) program.signedNames = std::move(names);
}

bool HiddenAsWindowsOwn(const TAutostartEntry& entry, const EntryProgram& program, const SignatureInfo& info,
                        HideWindowsOwn scope, const WindowsSigners& table) {
  if (scope == HideWindowsOwn::Off) return false;
  if (scope == HideWindowsOwn::DefaultScope && !DefaultFilterCovers(entry.Group)) return false;
  if (!IsWindowsOwn(info, table) || !program.inWindowsFolder || !program.wholeCommand || !program.signedNames) {
    return false;
  }
  // The signature covers the version resource's names, not the file's: a renamed host keeps them.
  const std::vector<std::string>& names = *program.signedNames;
  return RunsProgramAlone(program.command, program.file) && std::none_of(names.begin(), names.end(), IsHostName);
}

std::string_view SignatureStateWord(SignatureState state) {
  switch (state) {
    case SignatureState::NotChecked: return "not-checked";
    case SignatureState::Valid: return "valid";
    case SignatureState::Invalid: return "invalid";
    case SignatureState::UntrustedRoot: return "untrusted-root";
    case SignatureState::Expired: return "expired";
    case SignatureState::Unsigned: return "unsigned";
    case SignatureState::Missing: return "missing";
    case SignatureState::Unreadable: return "unreadable";
  }
  return "not-checked";
}

std::vector<std::string_view> SignatureFieldNames() {
  return {"signature",
          "signer",
          "file.code_signature.exists",
          "file.code_signature.valid",
          "file.code_signature.trusted",
          "file.code_signature.subject_name",
          "file.code_signature.status"};
}

void AddSignatureFields(EntryFields& row, const SignatureInfo& info, TextToUtf8 toUtf8) {
  const std::string signer = toUtf8(info.Signer());
  std::string_view status;
  bool valid = false;
  bool trusted = false;
  switch (info.state) {
    case SignatureState::Valid: status = "trusted", valid = true, trusted = true; break;
    case SignatureState::Invalid: status = "errorBadDigest"; break;
    case SignatureState::UntrustedRoot: status = "errorUntrustedRoot", valid = true; break;
    case SignatureState::Expired: status = "errorExpired", valid = true; break;
    default: break;  // unsigned, or not known whether it is signed
  }
  const auto flag = [](bool yes) { return std::string(yes ? "true" : "false"); };
  const std::vector<std::string_view> names = SignatureFieldNames();
  row.push_back({names[0], std::string(SignatureStateWord(info.state))});
  row.push_back({names[1], signer});
  row.push_back({names[2], flag(!status.empty()), true});
  row.push_back({names[3], flag(valid), true});
  row.push_back({names[4], flag(trusted), true});
  row.push_back({names[5], status.empty() ? std::string() : signer});
  row.push_back({names[6], std::string(status)});
}

}  // namespace kv
