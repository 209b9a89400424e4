// kvscan: the autostart entries of this machine, or of a record file, as JSON lines.
#include <windows.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/entry_json.h"
#include "core/guard_protocol.h"
#include "core/language.h"
#include "core/paths.h"
#include "core/scanner.h"
#include "core/signatures.h"
#include "win32/handles.h"
#include "win32/platform.h"
#include "win32/strconv.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: kvscan [--write FILE | --dump FILE | --help] [--signatures] [--hide-windows-own[=all]]\n"
    "\n"
    "  (no option)   scan the autostart locations of this machine and print the entries\n"
    "  --write FILE  scan and store the entries as a record file (1800 bytes per entry)\n"
    "  --dump FILE   print the entries of a record file\n"
    "  --help        show this text\n"
    "  --signatures  verify each printed entry's program file (slow: asked for only);\n"
    "                adds signature, signer and file.code_signature.* (exists, valid,\n"
    "                trusted, subject_name, status). signature is one of valid, invalid,\n"
    "                untrusted-root, expired, unsigned, missing, unreadable. Results are\n"
    "                kept in sigcache.dat beside kvscan.exe\n"
    "  --hide-windows-own[=all]  verify, and leave out the entries whose program is\n"
    "                signed by Windows itself and runs alone (never rundll32, script\n"
    "                hosts, shells and the like): in the groups after 13, or in all\n"
    "\n"
    "Entries are printed one JSON object per line, in UTF-8, each line ended by a\n"
    "single LF (no CR). Keys: Kind, FileName, RootOrSection, KeyPath, ValueName,\n"
    "Value, WarnOnDelete, Active, Caption, Detail, Group, Checksum.\n"
    "Kind: 0 registry value, 1 ini key, 2 file, 3 scheduled task, 4 service.\n"
    "Active is 0 for an entry that Windows keeps switched off where it is: a\n"
    "disabled task, or a Run value or startup-folder file switched off on Task\n"
    "Manager's startup page.\n"
    "The caption of the c:\\explorer.exe entry comes from kv6.lng beside kvscan.exe;\n"
    "without that file it stays empty.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.\n";

// Raw bytes to a standard handle: no text-mode translation touches the UTF-8.
bool WriteAll(DWORD which, std::string_view bytes) {
  const HANDLE out = GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD ask = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
    if (!WriteFile(out, bytes.data(), ask, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

int Fail(int status, std::string_view message) {
  std::string line = "kvscan: ";
  line.append(message);
  line.push_back('\n');
  WriteAll(STD_ERROR_HANDLE, line);
  return status;
}

int UsageError(std::string_view message) {
  std::string text(message);
  text += "\nTry 'kvscan --help'.";
  return Fail(kExitUsage, text);
}

std::string ForMessage(std::string_view ansi) { return kv::win::AnsiToUtf8(ansi); }

int PrintEntries(const std::vector<kv::TAutostartEntry>& entries, const std::vector<std::string>* signedLines = nullptr) {
  std::string text;
  if (signedLines) {
    for (const std::string& line : *signedLines) text += line + '\n';
  }
  for (size_t i = 0; !signedLines && i < entries.size(); ++i) {
    text += kv::EntryToJson(entries[i], kv::win::AnsiToUtf8);
    text.push_back('\n');
  }
  if (!WriteAll(STD_OUTPUT_HANDLE, text)) return Fail(kExitFailed, "cannot write to standard output");
  return kExitOk;
}

// Scans with the platform's real machine; status is kExitOk or a reported failure.
int Scan(const kv::Platform& platform, kv::AutostartTable& entries) {
  kv::AutostartPaths paths;
  paths.AppPath = kv::FolderOf(platform.system.ModuleFileName());
  const std::string languagePath = paths.AppPath + kv::kLanguageFile;
  kv::LanguageStrings language;
  const bool haveLanguage = platform.files.FileExists(languagePath);
  if (haveLanguage) {
    std::string bytes;
    if (!platform.files.ReadWhole(languagePath, bytes))
      return Fail(kExitFailed, "cannot read " + ForMessage(languagePath));
    language = kv::LanguageStrings::FromText(bytes);
  }
  try {
    kv::ScanAutostart(platform, paths, entries, haveLanguage ? &language : nullptr);
  } catch (const kv::LanguageIndexError& e) {
    return Fail(kExitFailed, ForMessage(languagePath) + " is too short: it has " + std::to_string(language.Count()) +
                                 " lines, line " + std::to_string(e.index()) + " (counted from 0) is needed");
  }
  return kExitOk;
}

// The signature switches, taken out of args wherever they stand.
struct SignatureOptions {
  bool verify = false;
  kv::HideWindowsOwn hide = kv::HideWindowsOwn::Off;
};

SignatureOptions TakeSignatureOptions(std::vector<std::wstring>& args) {
  SignatureOptions options;
  std::vector<std::wstring> rest;
  for (const std::wstring& arg : args) {
    if (arg == L"--signatures") {
      options.verify = true;
    } else if (arg == L"--hide-windows-own" || arg == L"--hide-windows-own=all") {
      options.verify = true;
      options.hide = arg == L"--hide-windows-own" ? kv::HideWindowsOwn::LaterGroups : kv::HideWindowsOwn::AllGroups;
    } else {
      rest.push_back(arg);
    }
  }
  args = std::move(rest);
  return options;
}

// Each entry's program verified (through the cache file beside kvscan), the
// fields added to its line; entries set aside as Windows' own are left out.
std::vector<std::string> SignedLines(const kv::Platform& platform, const std::vector<kv::TAutostartEntry>& entries,
                                     const SignatureOptions& options) {
  kv::SignatureCache cache;
  const std::string cacheFile =
      std::string(kv::FolderOf(platform.system.ModuleFileName())) + std::string(kv::kSignatureCacheFileName);
  cache.Load(platform.files, cacheFile);
  std::vector<std::string> lines;
  for (const kv::TAutostartEntry& entry : entries) {
    const kv::EntryProgram program = kv::ProgramOfEntry(entry, platform.files, platform.system);
    const kv::SignatureInfo info = cache.Check(platform.signatures, platform.files, program.file);
    if (kv::HiddenAsWindowsOwn(entry, program, info, options.hide, kv::ShippedWindowsSigners())) continue;
    std::string line = kv::EntryToJson(entry, kv::win::AnsiToUtf8);
    line.pop_back();  // the closing brace
    line += kv::SignatureJsonFields(info, kv::win::AnsiToUtf8) + "}";
    lines.push_back(std::move(line));
  }
  cache.Save(platform.files, cacheFile);  // a cache: a failed write costs time only
  return lines;
}

int Run(std::vector<std::wstring> args) {
  const SignatureOptions signatureOptions = TakeSignatureOptions(args);
  enum class Mode { Scan, Write, Dump } mode = Mode::Scan;
  std::string file;
  if (!args.empty()) {
    const std::wstring& option = args[0];
    if (option == L"--help" || option == L"-h" || option == L"/?") {
      if (args.size() > 1) return UsageError("--help takes no further arguments");
      return WriteAll(STD_OUTPUT_HANDLE, kUsage) ? kExitOk : kExitFailed;
    }
    if (option == L"--write") {
      mode = Mode::Write;
    } else if (option == L"--dump") {
      mode = Mode::Dump;
    } else {
      return UsageError("unknown option '" + kv::win::AnsiToUtf8(kv::win::Narrow(option)) + "'");
    }
    if (args.size() < 2 || args[1].empty()) return UsageError(kv::win::Narrow(option) + " needs a FILE");
    if (args.size() > 2) return UsageError("too many arguments");
    file = kv::win::Narrow(args[1]);
  }

  kv::win::ComScope com;  // shell links in the startup folders are resolved through COM
  kv::win::Win32Platform machine;
  const kv::Platform platform = machine.Get();
  std::vector<kv::TAutostartEntry> entries;
  if (mode == Mode::Dump) {
    if (!platform.files.FileExists(file)) return Fail(kExitFailed, "no such file: " + ForMessage(file));
    if (!kv::ReadRecordFile(platform.files, file, entries))
      return Fail(kExitFailed, "cannot read " + ForMessage(file));
    if (signatureOptions.verify) {
      const std::vector<std::string> lines = SignedLines(platform, entries, signatureOptions);
      return PrintEntries(entries, &lines);
    }
    return PrintEntries(entries);
  }
  if (const int status = Scan(platform, entries); status != kExitOk) return status;
  if (mode == Mode::Write) {
    if (!kv::WriteRecordFile(platform.files, file, entries))
      return Fail(kExitFailed, "cannot write " + ForMessage(file));
    return kExitOk;
  }
  if (signatureOptions.verify) {
    const std::vector<std::string> lines = SignedLines(platform, entries, signatureOptions);
    return PrintEntries(entries, &lines);
  }
  return PrintEntries(entries);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    return Run(std::vector<std::wstring>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
  } catch (const std::exception& e) {
    return Fail(kExitFailed, e.what());
  } catch (...) {
    return Fail(kExitFailed, "unexpected failure");
  }
}
