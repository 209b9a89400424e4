#include "core/signatures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <tuple>

#include "core/entry_json.h"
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

// Programs that run code named on their command line: malware hides behind them.
constexpr std::array<std::string_view, 34> kHosts = {
    "rundll32",  "regsvr32", "mshta",         "wscript",   "cscript",     "powershell", "powershell_ise",
    "pwsh",      "cmd",      "msiexec",       "conhost",   "dllhost",     "msbuild",    "installutil",
    "regasm",    "regsvcs",  "cmstp",         "wmic",      "forfiles",    "hh",         "control",
    "bash",      "wsl",      "mmc",           "certutil",  "bitsadmin",   "schtasks",   "odbcconf",
    "pcalua",    "msxsl",    "scriptrunner",  "explorer",  "presentationhost", "runonce"};
// Files that a host runs: never a program of their own.
constexpr std::array<std::string_view, 15> kScripts = {".bat", ".cmd", ".vbs", ".vbe", ".js",  ".jse", ".wsf", ".wsh",
                                                       ".ps1", ".psm1", ".hta", ".msi", ".msc", ".lnk", ".url"};

std::string_view WithoutExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

bool IsHost(std::string_view path) {
  const std::string name = AsciiLower(WithoutExtension(FileNameOf(path)));
  return std::find(kHosts.begin(), kHosts.end(), name) != kHosts.end();
}

bool IsScript(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = AsciiLower(name.substr(dot));
  return std::find(kScripts.begin(), kScripts.end(), extension) != kScripts.end();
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

}  // namespace

bool RunsProgramAlone(std::string_view command, std::string_view programFile) {
  if (programFile.empty() || IsHost(programFile) || IsScript(programFile)) return false;
  // The command's own first word counts too: "rundll32 x.dll,Run" never runs x.dll alone.
  const std::string_view first = FirstWord(command);
  return first.empty() || !IsHost(first);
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
  switch (entry.Kind) {
    case kFile:
      program.file = HasLinkExtension(entry.FileName.View()) ? entry.Detail.Str() : entry.FileName.Str();
      program.command = program.file;
      break;
    case kRegistryValue:
    case kIniValue:
      program.command = entry.Value.Str();
      program.file = programOfCommand(program.command);
      break;
    default:
      // Tasks, services and the places from group 14 on keep the resolved program in FileName.
      program.command = entry.Value.Str();
      program.file = entry.FileName.Str();
      if (program.file.empty()) program.file = programOfCommand(program.command);
      break;
  }
  if (program.command.empty()) program.command = program.file;
  return program;
}

bool HiddenAsWindowsOwn(const TAutostartEntry& entry, const EntryProgram& program, const SignatureInfo& info,
                        HideWindowsOwn scope, const WindowsSigners& table) {
  if (scope == HideWindowsOwn::Off) return false;
  if (scope == HideWindowsOwn::DefaultScope && entry.Group <= group::Services) return false;
  return IsWindowsOwn(info, table) && RunsProgramAlone(program.command, program.file);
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
