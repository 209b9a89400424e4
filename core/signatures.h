// Who made a program file: its Authenticode state and verified signer, whether
// that signer is Windows itself, and which entries may be set aside as
// Windows' own. The system's verification is reached through ISignatures
// (core/platform.h); every rule about its answer lives here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/entry_json.h"
#include "core/platform.h"

namespace kv {

// One state per file. Numbers are stored in the cache file: never reuse one.
enum class SignatureState : uint8_t {
  NotChecked = 0,     // not verified (yet)
  Valid = 1,          // signed, intact, chained to a trusted root
  Invalid = 2,        // signed, but the file changed after signing (or the signature is broken)
  UntrustedRoot = 3,  // signed by a certificate whose root is not trusted
  Expired = 4,        // the certificate expired and the signature has no time stamp
  Unsigned = 5,
  Missing = 6,        // the file does not exist
  Unreadable = 7,     // the file exists but cannot be read (locked, no access)
};

// The result of one verification: the state, the signer (the leaf's common
// name) and the chain from the leaf to the root.
struct SignatureInfo {
  SignatureState state = SignatureState::NotChecked;
  bool byCatalog = false;  // the signature came from a system catalog
  std::vector<SignerCertificate> chain;

  // The leaf's common name; empty without a chain.
  std::string Signer() const { return chain.empty() ? std::string() : chain.front().subject; }
  std::string RootThumbprint() const { return chain.empty() ? std::string() : chain.back().thumbprint; }
  bool operator==(const SignatureInfo&) const = default;
};

// The rule that turns the system's answer into one state: the chain's own
// trust status counts as well as the final result (a verifier may call a
// signature good whose chain ends in an untrusted root).
SignatureInfo ClassifySignature(const SignatureFacts& facts);

// Verifies a file: its embedded signature, else the system's catalogs by its
// SHA-256, then by its SHA-1 hash. A file that is gone is Missing; one that
// cannot be opened is Unreadable.
SignatureInfo VerifyFile(ISignatures& signatures, IFileSystem& files, std::string_view path);

// ---- Windows' own ----

// The one table by which Windows' own signer is recognised: the thumbprints
// (SHA-1, lower-case hex) of the roots it chains to, and the leaf subject
// names it signs with. Both must match.
struct WindowsSigners {
  std::vector<std::string> rootThumbprints;
  std::vector<std::string> subjectNames;
};
// The shipped table. Tests copy it and add their own authority to the copy.
const WindowsSigners& ShippedWindowsSigners();
bool IsWindowsOwn(const SignatureInfo& info, const WindowsSigners& table);

// ---- The program an entry starts ----

// Whether a command runs its program alone. Never for a program that runs
// other code named on its command line (a host: rundll32, regsvr32, mshta,
// script hosts, shells, msiexec, mavinject, ...), by the program file's name
// or by the command's own program; never for a script, which such a host
// runs; and never when the arguments name a file (a path, a name with an
// extension such as "x.dll", "x,Entry", a variable, "/load:x"): a program of
// Windows may load a DLL that its command line names. Names are read as the
// file functions read them (dots and blanks at their end dropped), and a
// short (8.3) name may stand for any host.
bool RunsProgramAlone(std::string_view command, std::string_view programFile);

// Whether a file name, or a name of a version resource (OriginalFilename,
// InternalName), is a host's in the sense of RunsProgramAlone.
bool IsHostName(std::string_view name);

struct EntryProgram {
  // The file that runs, as the scan resolved it (in the view that loads it: a
  // 32-bit place's SysWOW64 file, a print processor's spool folder); empty
  // when the entry names none.
  std::string file;
  // What the entry starts: its program and arguments as written (a link: its
  // target, then its arguments).
  std::string command;
  // False when the record lacks part of the command: a link in a startup
  // folder keeps its target only, not its arguments.
  bool wholeCommand = true;
  // `file` lies in the Windows folder (or below it), outside the folders of it
  // that every user may write to (Temp, Tasks, the spooler's, ...).
  bool inWindowsFolder = false;
  // The names the file's signed version resource gives it (ReadSignedNames);
  // none read: nullopt.
  std::optional<std::vector<std::string>> signedNames;
};
// The program an entry starts: the file the scan resolved (FileName) where the
// record keeps one (an ini value's FileName is its ini file; a group 19 policy
// script keeps its file in Detail); a link's target, with its arguments; else
// the program of a value's command (a bare name found in the system folder,
// then the Windows folder).
EntryProgram ProgramOfEntry(const TAutostartEntry& entry, IFileSystem& files, ISystem& system);

// Reads the names of the program's signed version resource when the filter
// could set it aside: a validly signed file in the Windows folder whose whole
// command runs it alone. The callers that filter (kvscan, kv6's worker) call
// it on the thread that verified the file.
void ReadSignedNames(EntryProgram& program, const SignatureInfo& info, ISignatures& signatures);

// ---- Setting Windows' own entries aside ----

enum class HideWindowsOwn : uint8_t {
  Off = 0,           // show every entry
  DefaultScope = 1,  // hide in the groups DefaultFilter::HidesWindowsOwn names (core/groups.h), the default of kv6
  AllGroups = 2,
};
// Whether the entry is hidden: its group is within the scope, and its program
// is signed by Windows itself (`table`), lies in the Windows folder, is the
// file that runs, runs alone (RunsProgramAlone, with the whole command known),
// and none of its signed names (ReadSignedNames) is a host's. A program whose
// signed names were not read is never hidden.
bool HiddenAsWindowsOwn(const TAutostartEntry& entry, const EntryProgram& program, const SignatureInfo& info,
                        HideWindowsOwn scope, const WindowsSigners& table);

// ---- Words ----

// A short word for a state, for JSON and the report ("valid", "invalid", ...).
std::string_view SignatureStateWord(SignatureState state);

// kvscan's fields of a verified file, on every line (so CSV has one header):
// "signature" (the state word), "signer", and the Elastic Common Schema names
// file.code_signature.exists, .valid, .trusted (booleans), .subject_name and
// .status (empty when the file holds no signature or could not be checked).
std::vector<std::string_view> SignatureFieldNames();
void AddSignatureFields(EntryFields& row, const SignatureInfo& info, TextToUtf8 toUtf8);

// The cache of verdicts by file content: core/signature_cache.h.

}  // namespace kv
