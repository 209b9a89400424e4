// An authenticated release: the manifest the maker signs (product, version,
// size and SHA-256 of the file list and of every file) and the checks the
// updater makes before anything is installed.
//
// Manifest format (text, one item per line, LF or CR LF):
//   Kelvane release manifest 1
//   product=Kelvane 6
//   version=6.03
//   expires=2027-01-14T12:00:00Z          (optional: after it the description is no longer current)
//   list=<size> <sha256 hex>
//   file=<size> <sha256 hex> <name>       (one line per file; the name runs to the line end)
// The Ed25519 signature (64 raw bytes) is made over the manifest's raw bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "core/update_platform.h"

namespace kv {

inline constexpr char kManifestHeader[] = "Kelvane release manifest 1";
inline constexpr char kProductName[] = "Kelvane 6";
// Published beside the file list.
inline constexpr char kManifestName[] = "manifest.txt";
inline constexpr char kSignatureName[] = "manifest.sig";
inline constexpr char kFileListName[] = "filelist.txt";
// The verified manifest of the installed release, kept in the program folder
// by the updater: no release older than it is accepted again.
inline constexpr char kInstalledManifestName[] = "kvrelease.txt";
inline constexpr char kInstalledSignatureName[] = "kvrelease.sig";
// The updater's working files and the suffixes of the files it writes beside
// their targets (and the HTTP transfer's partial file): a release never names them.
inline constexpr char kNewSuffix[] = ".kvnew";
inline constexpr char kOldSuffix[] = ".kvold";
inline constexpr char kPartSuffix[] = ".part";
inline constexpr char kFetchedManifestName[] = "updatemanifest.dat";
inline constexpr char kFetchedSignatureName[] = "updatemanifest.sig";
inline constexpr char kFetchedListName[] = "updatefilelist.dat";
// The record of a swap in progress, so that an interrupted one is finished or undone.
inline constexpr char kSwapJournalName[] = "kvswap.txt";
// True for a name (UTF-8) that is one of those files or ends in one of those suffixes, compared by `key`.
bool IsUpdaterWorkingName(std::string_view utf8Name, IFileNames& names);
// Upper bounds for what is fetched before the manifest can say a size.
inline constexpr uint64_t kManifestMaxBytes = 1024 * 1024;

struct FileDigest {
  uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
};

struct ReleaseManifest {
  std::string product;
  std::string version;
  std::optional<int64_t> expires;  // seconds since 1970-01-01 00:00 UTC
  FileDigest list;
  std::map<std::string, FileDigest> files;  // by name as the file list spells it
};

// "<size> <sha256>" and, with `name`, " <name>" to the line's end, as the
// manifest writes a digest; false (digest untouched) for anything else.
bool ParseDigest(std::string_view text, FileDigest& digest, std::string* name);

// nullopt (with a reason in `error`) for anything but a well-formed manifest.
std::optional<ReleaseManifest> ParseManifest(std::string_view text, std::string& error);
std::string WriteManifest(const ReleaseManifest& manifest);

// "2027-01-14T12:00:00Z" (UTC, years 1970 to 9999) and back: seconds since
// 1970-01-01 00:00 UTC. Parsing gives nullopt for anything but that exact form
// of a real date and time.
std::optional<int64_t> ParseUtcTime(std::string_view text);
std::string FormatUtcTime(int64_t seconds);

// True when the description carries an expiry time that `now` has passed.
bool IsExpired(const ReleaseManifest& manifest, int64_t now);

// Compares dotted decimal versions ("6.02" < "6.3" < "6.10"); missing parts are 0.
// nullopt when either is not such a version.
std::optional<int> CompareVersions(std::string_view a, std::string_view b);

// A name that stays inside its target folder: no path separator, drive, "..",
// reserved characters, trailing dot or blank, or device name (CON, NUL, COM1,
// COM¹, ...). The name is ANSI (code page 1252) or UTF-8: both spell ¹²³.
bool IsPlainFileName(std::string_view name);

// The installed release: the manifest the updater keeps in the program folder
// (kInstalledManifestName, signed as the maker signed it).
struct InstalledRelease {
  std::string version;                      // the higher of the built-in one and a verified manifest's
  std::optional<ReleaseManifest> manifest;  // only a verified one
  std::string note;                         // why a kept manifest was not taken; empty otherwise
};
InstalledRelease ReadInstalledRelease(IFileSystem& files, std::string_view appPath,
                                      const std::vector<std::string>& trustedKeys, std::string_view builtInVersion);

// The target field of a list line: "{APPPATH}", "{WINPATH}" or "{SYSPATH}" as
// the whole field (letters compared in capitals) become their folder; anything
// else stays as written.
std::string ResolveTargetFolder(std::string_view field, std::string_view appPath, std::string_view windowsPath,
                                std::string_view systemPath);

// One file of the list, checked against the manifest.
struct PlannedFile {
  std::string name;       // as in the list
  std::string sameFileKey;  // of the local path, as the file system compares it
  std::string localPath;  // target folder + name
  std::string url;        // download base + name
  FileDigest expected;
};

struct ListPlan {
  size_t lineCount = 0;  // every line of the list, used or not
  std::vector<PlannedFile> files;
};

struct ListFolders {
  std::string appPath;
  std::string windowsPath;
  std::string systemPath;
  std::string downloadBase;
};

// Splits every line; a line of exactly two fields names a file. Fails (reason
// in `error`) when a name, in the form that opens it, is not plain or is one of
// the updater's working names, is not in the manifest, or two lines name the
// same local file as the file system compares names, or the list holds more
// than 65,535 lines.
std::optional<ListPlan> PlanFileList(std::string_view listText, const ReleaseManifest& manifest,
                                     const ListFolders& folders, IFileNames& names, std::string& error);

}  // namespace kv
