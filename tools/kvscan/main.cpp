// kvscan: the autostart entries of this machine, or of a record file, as JSON lines or CSV.
#include <windows.h>

#include <atomic>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/baseline.h"
#include "core/csv.h"
#include "core/entry.h"
#include "core/entry_json.h"
#include "core/file_hash.h"
#include "core/groups.h"
#include "core/guard_protocol.h"
#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/paths.h"
#include "core/scanner.h"
#include "core/signature_cache.h"
#include "core/signatures.h"
#include "core/text.h"
#include "core/user_platform.h"
#include "win32/handles.h"
#include "win32/platform.h"
#include "win32/strconv.h"
#include "win32/user_hives.h"

namespace {

// The help text spells these numbers out (kUsageAfterKinds), so a change here has to be made there
// as well. kExitFailed also stands for a failed write to standard output and for an exception that
// reaches wmain.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDiffers = 3;
constexpr int kExitProfileUnread = 4;
// The statuses are numbers, not bits (3 is no 1 with 2): both of 3 and 4 is 5.
constexpr int kExitDiffersAndProfileUnread = 5;

// Maps the two findings to one status: differing entries alone give 3, an unread profile alone 4,
// both 5, neither 0.
int CompareStatus(bool differs, bool profileUnread) {
  if (differs) return profileUnread ? kExitDiffersAndProfileUnread : kExitDiffers;
  return profileUnread ? kExitProfileUnread : kExitOk;
}

// Holds the one %s of the help, after "from group", which UsageText fills with a group number. It
// passes a single value, so another placeholder here would need another value there.
constexpr std::string_view kUsageBeforeKinds =
    "Usage: kvscan [--all-users] [--hash] [--signatures] [--hide-windows-own[=all]]\n"
    "              [--format json|csv] [--bom] [--raw-text]\n"
    "              [--save-baseline FILE | --compare FILE]\n"
    "       kvscan --write FILE | --dump FILE [--format json|csv] [--bom] [--raw-text]\n"
    "       kvscan --groups [--format json|csv] [--bom] [--raw-text]\n"
    "       kvscan --help\n"
    "\n"
    "  (no option)          scan the autostart locations of this machine and print the entries\n"
    "  --all-users          also every user's places: each profile of the machine's ProfileList,\n"
    "                       read from HKEY_USERS\\<SID>, or from its NTUSER.DAT loaded for the\n"
    "                       scan (administrator or system account); the machine's places once\n"
    "  --hash               add the SHA-256 of each entry's file (sha256, file.hash.sha256)\n"
    "  --signatures         verify each entry's program file (slow, so only when asked):\n"
    "                       adds signature (valid, invalid, untrusted-root, expired,\n"
    "                       unsigned, missing, unreadable), signer and file.code_signature.*\n"
    "                       (exists, valid, trusted, subject_name, status); results are kept\n"
    "                       in sigcache.dat beside kvscan.exe when only administrators may\n"
    "                       write to that folder\n"
    "  --hide-windows-own[=all]  verify, and leave out the entries whose program is signed\n"
    "                       by Windows itself, lies in the Windows folder and runs alone\n"
    "                       (never rundll32, script hosts, shells and the like, also renamed,\n"
    "                       nor arguments that name a file): from group %s on, or in all groups\n"
    "  --format json|csv    JSON lines (the default) or CSV (RFC 4180, a header line); in\n"
    "                       CSV a text that begins with = + - @, a tab or CR gets a leading '\n"
    "                       so that no spreadsheet runs it as a formula\n"
    "  --bom                CSV: the UTF-8 byte order mark first, which spreadsheets need\n"
    "  --raw-text           CSV: every text exactly as it is, without that leading '\n"
    "  --save-baseline FILE scan and keep the entries in FILE, printing nothing\n"
    "  --compare FILE       scan and print only what differs from the baseline FILE, with\n"
    "                       a field change (added, removed, changed) and old.<field> for\n"
    "                       each field that changed\n"
    "  --write FILE         scan and store the entries as a record file (1800 bytes per entry)\n"
    "  --dump FILE          print the entries of a record file\n"
    "  --groups             print the groups: Group (the number the entries carry) and\n"
    "                       Name (from kv6.lng beside kvscan.exe; empty without that file)\n"
    "  --help               show this text\n"
    "\n"
    "Entries are printed one flat JSON object per line, in UTF-8, each line ended by a\n"
    "single LF (no CR). Keys: Kind, FileName, RootOrSection, KeyPath, ValueName,\n"
    "Value, WarnOnDelete, Active, Caption, Detail, Group, Checksum, then id (a stable\n"
    "hash of the entry's place: each item of a list value has its own, a command or a\n"
    "service's start type is no part of it), state (on/off), user.id (SID), user.name,\n"
    "registry.hive, registry.key, registry.value, registry.path, file.path, sha256,\n"
    "file.hash.sha256. Every entry has every key; those that do not apply are empty.\n";
// Then the kinds by number (core/kinds/), then:
constexpr std::string_view kUsageAfterKinds =
    "Active is 0 (state off) for an entry that Windows keeps switched off where it\n"
    "is: a disabled task, or a Run value or startup-folder file switched off on Task\n"
    "Manager's startup page.\n"
    "The caption of the c:\\explorer.exe entry comes from kv6.lng beside kvscan.exe;\n"
    "without that file it stays empty.\n"
    "\n"
    "Exit status: 0 done (and with --compare: nothing differs), 1 a file could not be\n"
    "read or written, 2 bad arguments, 3 entries differ from the baseline, 4 a user's\n"
    "profile could not be read (the rest is listed), 5 both 3 and 4 (the statuses are\n"
    "numbers, not bits).\n";

// The usage with the kinds' list and the group numbers from the tables of kinds and groups.
std::string UsageText() {
  const std::string usage =
      std::string(kUsageBeforeKinds) + kv::KindListText("Kind:", 72) + std::string(kUsageAfterKinds);
  return kv::FormatTemplate(usage, {std::to_string(kv::FirstGroupOfDefaultFilter())});
}

// Raw bytes to a standard handle: no text-mode translation touches the UTF-8.
bool WriteAll(DWORD which, std::string_view bytes) {
  const HANDLE out = GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes its length as a 32-bit DWORD, so larger text goes out in pieces of at most
    // 0x10000000 bytes (256 MiB): 600 MiB is asked for as 256, 256 and 88 when each write is
    // complete.
    const DWORD ask = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
    // A write may take fewer bytes than asked, and the loop goes on from there. One that succeeds
    // with 0 bytes counts as a failure, since the loop would otherwise make no progress.
    if (!WriteFile(out, bytes.data(), ask, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Hands its status back unchanged so that a caller can report and leave in one statement. The
// result of WriteAll is ignored: when standard error cannot be written, the exit status is all
// that is left to tell of the failure.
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

// Paths are held in the ANSI code page, while Fail writes its bytes untranslated; they go through
// here so that the message is UTF-8 throughout.
std::string ForMessage(std::string_view ansi) { return kv::win::AnsiToUtf8(ansi); }

// While users' hives are loaded, Ctrl+C waits for the scan to unload them, and
// closing the console gives it the time the system allows.
std::atomic<bool> g_hivesInUse{false};

// Windows calls this on a thread of its own, which is why the flag is atomic. FALSE passes the
// event on to the default handler, which ends the process; TRUE swallows it, so a Ctrl+C during an
// all-users scan is dropped, not remembered, and the scan runs to its end.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (!g_hivesInUse) return FALSE;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The process ends once the handler of a close event returns, so it holds on, looking every 50
  // ms, until the flag clears or 4500 ms have been counted (90 rounds). That stays under the 5
  // seconds Windows grants by default on close.
  for (int waited = 0; g_hivesInUse && waited < 4500; waited += 50) Sleep(50);
  return FALSE;
}

// What the command line asks for, filled by ParseArguments. The defaults are a plain scan printed
// as JSON lines, and Mode::Scan doubles as "no mode option seen yet".
struct Options {
  enum class Mode { Scan, Write, Dump, SaveBaseline, Compare, Groups } mode = Mode::Scan;
  std::string file;
  bool allUsers = false;
  bool hash = false;
  // Set by --signatures and by both forms of --hide-windows-own, because hiding is decided with
  // the result of the verification.
  bool verify = false;
  kv::HideWindowsOwn hide = kv::HideWindowsOwn::Off;
  bool csv = false;
  bool bom = false;
  bool rawText = false;
};

constexpr std::string_view kOneMode = "only one of --write, --dump, --save-baseline, --compare, --groups";

// kExitOk, or the status of a usage error already reported.
int ParseArguments(const std::vector<std::wstring>& args, Options& options) {
  // csv alone cannot tell --format json from no --format at all, and --write and --save-baseline
  // refuse the option with either value.
  bool formatGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& option = args[i];
    const std::string name = kv::win::AnsiToUtf8(kv::win::Narrow(option));
    // Reads the FILE of a mode option and steps i past it, so the loop does not see it as an
    // argument of its own. A mode other than Scan means an earlier option chose one: --write a
    // --dump b fails at --dump.
    const auto takeFile = [&](Options::Mode mode) {
      if (options.mode != Options::Mode::Scan)
        return UsageError(kOneMode);
      if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError(name + " needs a FILE");
      options.mode = mode;
      options.file = kv::win::Narrow(args[++i]);
      return kExitOk;
    };
    int status = kExitOk;
    if (option == L"--help" || option == L"-h" || option == L"/?") {
      if (args.size() > 1) return UsageError("--help takes no further arguments");
      // Not an exit status but a sign to Run, which prints the help and ends with 0 once that is
      // written.
      return -1;
    } else if (option == L"--write") {
      status = takeFile(Options::Mode::Write);
    } else if (option == L"--dump") {
      status = takeFile(Options::Mode::Dump);
    } else if (option == L"--save-baseline") {
      status = takeFile(Options::Mode::SaveBaseline);
    } else if (option == L"--compare") {
      status = takeFile(Options::Mode::Compare);
    } else if (option == L"--groups") {
      if (options.mode != Options::Mode::Scan)
        return UsageError(kOneMode);
      options.mode = Options::Mode::Groups;
    } else if (option == L"--all-users") {
      options.allUsers = true;
    } else if (option == L"--hash") {
      options.hash = true;
    } else if (option == L"--signatures") {
      options.verify = true;
    } else if (option == L"--hide-windows-own" || option == L"--hide-windows-own=all") {
      options.verify = true;
      options.hide = option == L"--hide-windows-own" ? kv::HideWindowsOwn::DefaultScope : kv::HideWindowsOwn::AllGroups;
    } else if (option == L"--bom") {
      options.bom = true;
    } else if (option == L"--raw-text") {
      options.rawText = true;
    } else if (option == L"--format") {
      if (i + 1 >= args.size()) return UsageError("--format needs json or csv");
      const std::wstring& format = args[++i];
      if (format != L"json" && format != L"csv") return UsageError("--format takes json or csv");
      options.csv = format == L"csv";
      formatGiven = true;
    } else if (!option.empty() && option[0] == L'-') {
      return UsageError("unknown option '" + name + "'");
    } else {
      return UsageError("unexpected argument '" + name + "'");
    }
    if (status != kExitOk) return status;
  }
  using Mode = Options::Mode;
  // These checks wait until all arguments are read, so options may come in any order: --bom
  // --format csv passes, since csv is set by now.
  if (options.bom && !options.csv) return UsageError("--bom is for --format csv");
  if (options.rawText && !options.csv) return UsageError("--raw-text is for --format csv; JSON keeps every byte");
  if (options.mode == Mode::Write && (options.allUsers || options.hash || formatGiven))
    return UsageError("--write stores records only; --all-users, --hash and --format do not apply");
  if (options.mode == Mode::Dump && (options.allUsers || options.hash))
    return UsageError("--dump prints a record file; --all-users and --hash do not apply");
  if (options.mode == Mode::Groups && (options.allUsers || options.hash || options.verify))
    return UsageError("--groups lists the groups; --all-users, --hash and --signatures do not apply");
  if (options.mode == Mode::SaveBaseline && formatGiven) return UsageError("--save-baseline prints nothing");
  // --hide-windows-own sets verify too, so it is refused here as well with --write,
  // --save-baseline and --compare.
  if (options.verify && options.mode != Mode::Scan && options.mode != Mode::Dump)
    return UsageError("--signatures and --hide-windows-own apply to a listing");
  return kExitOk;
}

// kv6.lng beside kvscan.exe, when it is there: its texts name the groups and
// the c:\explorer.exe entry. Status is kExitOk or a reported failure.
struct Language {
  std::string path;
  kv::LanguageStrings strings;
  bool present = false;
  // Null when there is no file, a case in which the texts stay empty. The pointer leads into this
  // object and must not outlive it.
  const kv::LanguageStrings* Get() const { return present ? &strings : nullptr; }
};
int ReadLanguage(const kv::Platform& platform, Language& language) {
  language.path = std::string(kv::FolderOf(platform.system.ModuleFileName())) + kv::kLanguageFile;
  language.present = platform.files.FileExists(language.path);
  // No file is a normal case and leaves present false; a file that is there but cannot be read
  // ends the run with status 1.
  if (!language.present) return kExitOk;
  std::string bytes;
  if (!platform.files.ReadWhole(language.path, bytes))
    return Fail(kExitFailed, "cannot read " + ForMessage(language.path));
  language.strings = kv::LanguageStrings::FromText(bytes);
  return kExitOk;
}

int LanguageTooShort(const Language& language, const kv::LanguageIndexError& e) {
  return Fail(kExitFailed, ForMessage(language.path) + " is too short: it has " +
                               std::to_string(language.strings.Count()) + " lines, line " + std::to_string(e.index()) +
                               " (counted from 0) is needed");
}

// Scans with the platform's real machine; status is kExitOk or a reported failure.
int Scan(const kv::Platform& platform, const Options& options, std::vector<kv::ListedEntry>& listed,
         std::vector<std::string>& failures) {
  kv::AutostartPaths paths;
  paths.AppPath = kv::FolderOf(platform.system.ModuleFileName());
  Language language;
  if (const int status = ReadLanguage(platform, language); status != kExitOk) return status;
  try {
    if (options.allUsers) {
      kv::win::Win32UserHives hives;
      kv::AllUsersScan result;
      // Raised before the scan starts and lowered on both ways out. An exception that left it up
      // would keep OnConsoleEvent swallowing Ctrl+C for the rest of the run.
      g_hivesInUse = true;
      try {
        kv::ScanAllUsers(platform, hives, paths, language.Get(), result);
      } catch (...) {
        g_hivesInUse = false;
        throw;
      }
      g_hivesInUse = false;
      listed = std::move(result.entries);
      // Only this branch fills failures; a scan without --all-users leaves them empty, which makes
      // profileStatus 0 in ScanListed.
      failures = std::move(result.failures);
    } else {
      kv::AutostartTable entries;
      kv::ScanAutostart(platform, paths, entries, language.Get());
      listed = kv::ListEntries(entries, paths, platform.system);
    }
  } catch (const kv::LanguageIndexError& e) {
    return LanguageTooShort(language, e);
  }
  return kExitOk;
}

// Each file read once, however many entries start it.
void AddDigests(kv::IFileSystem& files, std::vector<kv::ListedEntry>& listed) {
  std::map<std::string, std::string> digests;
  for (kv::ListedEntry& e : listed) {
    if (e.filePath.empty()) continue;
    // The path in lower case is the key, so C:\Tools\A.exe and c:\tools\a.exe share one digest.
    // fresh is true only for the entry that adds the key, and at->second starts empty.
    const auto [at, fresh] = digests.try_emplace(kv::AsciiLower(e.filePath));
    // The outcome is not looked at: whatever the first try leaves in the map is used for each
    // later entry with this path, without a second read.
    if (fresh) kv::FileSha256(files, e.filePath, at->second);
    e.sha256 = at->second;
  }
}

// Each entry's program verified (through the cache file beside kvscan); the
// entries set aside as Windows' own leave the list, the others get their fields.
void AddSignatures(const kv::Platform& platform, const Options& options, std::vector<kv::ListedEntry>& listed,
                   std::vector<kv::EntryFields>& rows) {
  kv::SignatureCache cache;
  const std::string cacheFile = kv::JoinPath(kv::FolderOf(platform.system.ModuleFileName()), kv::kSignatureCacheFileName);
  cache.Load(platform.files, cacheFile);
  std::vector<kv::ListedEntry> kept;
  std::vector<kv::EntryFields> keptRows;
  // rows[i] belongs to listed[i]: both come in with the same order and length, and an entry and
  // its row are kept or dropped together.
  for (size_t i = 0; i < listed.size(); ++i) {
    kv::EntryProgram program = kv::ProgramOfEntry(listed[i].record, platform.files, platform.system);
    const kv::SignatureInfo info = cache.Check(platform.signatures, platform.files, program.file);
    if (options.hide != kv::HideWindowsOwn::Off) kv::ReadSignedNames(program, info, platform.signatures);
    if (kv::HiddenAsWindowsOwn(listed[i].record, program, info, options.hide, kv::ShippedWindowsSigners())) continue;
    kv::AddSignatureFields(rows[i], info, kv::win::AnsiToUtf8);
    kept.push_back(std::move(listed[i]));
    keptRows.push_back(std::move(rows[i]));
  }
  cache.Save(platform.files, cacheFile);  // a cache: a failed write costs time only
  // The loop has moved the kept elements out, so the old vectors hold leftovers and have to be
  // replaced, also when nothing was hidden.
  listed = std::move(kept);
  rows = std::move(keptRows);
}

std::string Render(const std::vector<kv::EntryFields>& rows, const std::vector<std::string_view>& header,
                   const Options& options) {
  // Serves entries, groups and changes alike. The header is used for CSV only, where it is written
  // even with no rows; JSON takes its names from the fields, so no rows give an empty text, which
  // WriteAll accepts.
  std::string text;
  if (options.csv) {
    if (options.bom) text += kv::kUtf8Bom;
    // Names and commands are anyone's text: unless asked for every byte, one
    // that a spreadsheet would run as a formula stays text.
    const kv::CsvText cells = options.rawText ? kv::CsvText::Raw : kv::CsvText::Guarded;
    text += kv::CsvRecord(header, cells);
    for (const kv::EntryFields& row : rows) {
      std::vector<std::string_view> values;
      values.reserve(row.size());
      // Values go out by position and their names are not compared with the header, so callers
      // must build rows in the header's column order. The views point into row and are used up
      // before the next one.
      for (const kv::EntryField& field : row) values.push_back(field.value);
      text += kv::CsvRecord(values, cells);
    }
  } else {
    for (const kv::EntryFields& row : rows) {
      text += kv::FieldsToJson(row);
      text.push_back('\n');
    }
  }
  return text;
}

// --groups: every group of the table, in group order.
int ListGroups(const kv::Platform& platform, const Options& options) {
  Language language;
  if (const int status = ReadLanguage(platform, language); status != kExitOk) return status;
  // All rows are built before anything is written, so a language file that is too short ends in a
  // message with no partial list on standard output.
  std::vector<kv::EntryFields> rows;
  try {
    for (const kv::GroupInfo& group : kv::group_table::kGroups)
      rows.push_back(kv::GroupFields(group, language.Get(), kv::win::AnsiToUtf8));
  } catch (const kv::LanguageIndexError& e) {
    return LanguageTooShort(language, e);
  }
  if (!WriteAll(STD_OUTPUT_HANDLE, Render(rows, kv::GroupFieldNames(), options)))
    return Fail(kExitFailed, "cannot write to standard output");
  return kExitOk;
}

// Every mode that scans: the scan, each profile that could not be read said
// on standard error (profileStatus), the digests when asked.
int ScanListed(const kv::Platform& platform, const Options& options, std::vector<kv::ListedEntry>& listed,
               int& profileStatus) {
  std::vector<std::string> failures;
  if (const int status = Scan(platform, options, listed, failures); status != kExitOk) return status;
  // Fail is used for its line on standard error and its return value is dropped, since an unread
  // profile does not stop the run. Two failures give two lines, and profileStatus becomes 4.
  for (const std::string& failure : failures) Fail(kExitProfileUnread, "profile " + ForMessage(failure));
  profileStatus = failures.empty() ? kExitOk : kExitProfileUnread;
  if (options.hash) AddDigests(platform.files, listed);
  return kExitOk;
}

// The listing of the scan and of --dump: every entry's fields, verified when
// asked, on standard output; `status` when that is written.
int PrintEntries(const kv::Platform& platform, const Options& options, std::vector<kv::ListedEntry>& listed,
                 int status) {
  std::vector<kv::EntryFields> rows;
  rows.reserve(listed.size());
  // One row per entry in the same order, since AddSignatures pairs the two lists by index.
  for (const kv::ListedEntry& e : listed) rows.push_back(kv::ListedFields(e, kv::win::AnsiToUtf8));
  std::vector<std::string_view> header = kv::ListedFieldNames();
  if (options.verify) {
    AddSignatures(platform, options, listed, rows);
    for (std::string_view name : kv::SignatureFieldNames()) header.push_back(name);
  }
  // A failed write outranks the status passed in: a run with an unread profile (4) then ends with
  // 1.
  if (!WriteAll(STD_OUTPUT_HANDLE, Render(rows, header, options)))
    return Fail(kExitFailed, "cannot write to standard output");
  return status;
}

// (no option): the scan, listed.
int PrintScan(const kv::Platform& platform, const Options& options) {
  std::vector<kv::ListedEntry> listed;
  int profileStatus = kExitOk;
  if (const int status = ScanListed(platform, options, listed, profileStatus); status != kExitOk) return status;
  return PrintEntries(platform, options, listed, profileStatus);
}

// --dump FILE: the records of a record file, listed.
int DumpRecordFile(const kv::Platform& platform, const Options& options) {
  std::vector<kv::TAutostartEntry> records;
  if (!platform.files.FileExists(options.file)) return Fail(kExitFailed, "no such file: " + ForMessage(options.file));
  if (!kv::ReadRecordFile(platform.files, options.file, records))
    return Fail(kExitFailed, "cannot read " + ForMessage(options.file));
  kv::AutostartPaths paths;
  kv::ReadSystemDirs(platform.system, paths);
  std::vector<kv::ListedEntry> listed = kv::ListEntries(records, paths, platform.system);
  return PrintEntries(platform, options, listed, kExitOk);
}

// --write FILE: the scan stored as a record file.
int WriteScanRecords(const kv::Platform& platform, const Options& options) {
  std::vector<kv::ListedEntry> listed;
  int profileStatus = kExitOk;
  if (const int status = ScanListed(platform, options, listed, profileStatus); status != kExitOk) return status;
  std::vector<kv::TAutostartEntry> records;
  // Only the record is stored; the digest and the other fields beside it are dropped, in line with
  // ParseArguments refusing --hash for --write.
  for (const kv::ListedEntry& e : listed) records.push_back(e.record);
  if (!kv::WriteRecordFile(platform.files, options.file, records))
    return Fail(kExitFailed, "cannot write " + ForMessage(options.file));
  // profileStatus is not needed: it can differ from 0 only with --all-users, which ParseArguments
  // refuses for --write.
  return kExitOk;
}

// --save-baseline FILE: the scan kept as the baseline, nothing printed.
int SaveBaseline(const kv::Platform& platform, const Options& options) {
  std::vector<kv::ListedEntry> listed;
  int profileStatus = kExitOk;
  if (const int status = ScanListed(platform, options, listed, profileStatus); status != kExitOk) return status;
  if (!kv::WriteBaseline(platform.files, options.file, listed))
    return Fail(kExitFailed, "cannot write " + ForMessage(options.file));
  // The baseline is written even when a profile could not be read, and the status is then 4, so a
  // caller can tell that the file may lack entries of that profile.
  return profileStatus;
}

// --compare FILE: what the scan finds changed from the baseline, printed.
int CompareWithBaselineFile(const kv::Platform& platform, const Options& options) {
  // A baseline that cannot be used is said before the scan.
  std::vector<kv::ListedEntry> baseline;
  std::string reason;
  if (!platform.files.FileExists(options.file)) return Fail(kExitFailed, "no such file: " + ForMessage(options.file));
  if (!kv::ReadBaseline(platform.files, options.file, baseline, reason))
    return Fail(kExitFailed, ForMessage(options.file) + ": " + reason);
  std::vector<kv::ListedEntry> listed;
  int profileStatus = kExitOk;
  if (const int status = ScanListed(platform, options, listed, profileStatus); status != kExitOk) return status;
  // The baseline goes first and the new scan second; swapped, an added entry would be told as
  // removed.
  const std::vector<kv::EntryChange> changes = kv::CompareWithBaseline(baseline, listed);
  std::vector<kv::EntryFields> rows;
  for (const kv::EntryChange& change : changes)
    rows.push_back(kv::ChangeFields(change, kv::win::AnsiToUtf8, options.csv));
  if (!WriteAll(STD_OUTPUT_HANDLE, Render(rows, kv::ChangeFieldNames(), options)))
    return Fail(kExitFailed, "cannot write to standard output");
  // Reached only after the changes are written. With no difference JSON prints nothing and CSV its
  // header alone, and the status is 0, or 4 if a profile was unread.
  return CompareStatus(!changes.empty(), profileStatus != kExitOk);
}

int Run(const std::vector<std::wstring>& args) {
  Options options;
  // Parsed before COM and the platform are set up, so help and usage errors end without them.
  if (const int status = ParseArguments(args, options); status != kExitOk) {
    if (status == -1) return WriteAll(STD_OUTPUT_HANDLE, UsageText()) ? kExitOk : kExitFailed;
    return status;
  }
  kv::win::ComScope com;  // shell links in the startup folders are resolved through COM
  // Made after com and so destroyed before it; it also outlives platform, which is obtained from
  // it.
  kv::win::Win32Platform machine;
  const kv::Platform platform = machine.Get();
  switch (options.mode) {
    case Options::Mode::Groups:
      return ListGroups(platform, options);
    case Options::Mode::Scan:
      return PrintScan(platform, options);
    case Options::Mode::Dump:
      return DumpRecordFile(platform, options);
    case Options::Mode::Write:
      return WriteScanRecords(platform, options);
    case Options::Mode::SaveBaseline:
      return SaveBaseline(platform, options);
    case Options::Mode::Compare:
      return CompareWithBaselineFile(platform, options);
  }
  return kExitFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Installed before any hive can be loaded. Until g_hivesInUse is raised the handler lets each
  // event through to the default.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  try {
    // Leaves out the program name: argc 3 gives argv[1] and argv[2]. With argc 0 both ends are
    // argv, so the list is empty and no element past the end is touched.
    return Run(std::vector<std::wstring>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
  } catch (const std::exception& e) {
    // An exception that nobody catches need not unwind the stack. Caught here, it has the locals
    // of Run and Scan destroyed on the way, the hives object among them, and the status is 1.
    return Fail(kExitFailed, e.what());
  } catch (...) {
    return Fail(kExitFailed, "unexpected failure");
  }
}
