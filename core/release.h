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
// reserved characters, trailing dot or blank, or device name (CON, NUL, COM1, ...).
bool IsPlainFileName(std::string_view name);

// The target field of a list line: "{APPPATH}", "{WINPATH}" or "{SYSPATH}" as
// the whole field (letters compared in capitals) become their folder; anything
// else stays as written.
std::string ResolveTargetFolder(std::string_view field, std::string_view appPath, std::string_view windowsPath,
                                std::string_view systemPath);

// "C:\\WINDOWS" -> "C:\\WINDOWS\\"; an empty text stays empty.
std::string WithTrailingBackslash(std::string_view folder);

// One file of the list, checked against the manifest.
struct PlannedFile {
  std::string name;       // as in the list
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
// in `error`) when a name is not plain, is not in the manifest, or two lines
// name the same local file, or the list holds more than 65,535 lines.
std::optional<ListPlan> PlanFileList(std::string_view listText, const ReleaseManifest& manifest,
                                     const ListFolders& folders, std::string& error);

}  // namespace kv
