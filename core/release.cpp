#include "core/release.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "core/crypto.h"
#include "core/delimited_text.h"
#include "core/language.h"
#include "core/update_check.h"

namespace kv {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool IsHexDigest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool ParseSize(std::string_view text, uint64_t& size) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  size = value;
  return true;
}

bool IsDeviceName(std::string_view name) {
  // The device is reached whatever extension follows it.
  std::string base = Upper(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
  // A digit, or a superscript one to three: code page 1252 or UTF-8.
  const std::string_view digit = std::string_view(base).substr(3);
  return (digit.size() == 1 && ((digit[0] >= '0' && digit[0] <= '9') || digit == "\xB9" || digit == "\xB2" ||
                                digit == "\xB3")) ||
         digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

bool ParseDigest(std::string_view text, FileDigest& digest, std::string* name) {
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  FileDigest parsed;
  if (!ParseSize(text.substr(0, blank), parsed.size)) return false;
  std::string_view rest = text.substr(blank + 1);
  const size_t blank2 = rest.find(' ');
  if (name) {
    if (blank2 == std::string_view::npos || blank2 + 1 >= rest.size()) return false;
    *name = std::string(rest.substr(blank2 + 1));
    rest = rest.substr(0, blank2);
  } else if (blank2 != std::string_view::npos) {
    return false;
  }
  if (!IsHexDigest(rest)) return false;
  parsed.sha256 = std::string(rest);
  digest = parsed;
  return true;
}

std::optional<ReleaseManifest> ParseManifest(std::string_view text, std::string& error) {
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || lines[0] != kManifestHeader) {
    error = "The release description has an unknown format.";
    return std::nullopt;
  }
  ReleaseManifest manifest;
  bool haveList = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t equals = line.find('=');
    const std::string key = line.substr(0, equals);
    const std::string_view value =
        equals == std::string::npos ? std::string_view() : std::string_view(line).substr(equals + 1);
    bool ok = equals != std::string::npos;
    if (ok && key == "product" && manifest.product.empty()) {
      manifest.product = value;
      ok = !value.empty();
    } else if (ok && key == "version" && manifest.version.empty()) {
      manifest.version = value;
      ok = CompareVersions(value, value).has_value();
    } else if (ok && key == "list" && !haveList) {
      ok = haveList = ParseDigest(value, manifest.list, nullptr);
    } else if (ok && key == "file") {
      FileDigest digest;
      std::string name;
      ok = ParseDigest(value, digest, &name) && manifest.files.emplace(name, digest).second;
    } else {
      ok = false;
    }
    if (!ok) {
      error = "Line " + std::to_string(i + 1) + " of the release description is not valid.";
      return std::nullopt;
    }
  }
  if (manifest.product.empty() || manifest.version.empty() || !haveList) {
    error = "The release description is incomplete.";
    return std::nullopt;
  }
  return manifest;
}

std::string WriteManifest(const ReleaseManifest& manifest) {
  std::string text = std::string(kManifestHeader) + "\n";
  text += "product=" + manifest.product + "\n";
  text += "version=" + manifest.version + "\n";
  text += "list=" + std::to_string(manifest.list.size) + " " + manifest.list.sha256 + "\n";
  for (const auto& [name, digest] : manifest.files) {
    text += "file=" + std::to_string(digest.size) + " " + digest.sha256 + " " + name + "\n";
  }
  return text;
}

std::optional<int> CompareVersions(std::string_view a, std::string_view b) {
  const auto parts = [](std::string_view text, std::vector<uint64_t>& out) {
    if (text.empty()) return false;
    size_t start = 0;
    for (;;) {
      const size_t dot = text.find('.', start);
      const std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
      uint64_t value = 0;
      if (part.empty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), [](char c) {
            return c >= '0' && c <= '9';
          }))
        return false;
      std::from_chars(part.data(), part.data() + part.size(), value);
      out.push_back(value);
      if (dot == std::string_view::npos) return true;
      start = dot + 1;
    }
  };
  std::vector<uint64_t> pa, pb;
  if (!parts(a, pa) || !parts(b, pb)) return std::nullopt;
  const size_t count = std::max(pa.size(), pb.size());
  pa.resize(count, 0);
  pb.resize(count, 0);
  for (size_t i = 0; i < count; ++i) {
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  }
  return 0;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsDeviceName(name);
}

bool IsUpdaterWorkingName(std::string_view utf8Name, IFileNames& names) {
  const std::string key = names.SameFileKey(utf8Name);
  for (const char* suffix : {kNewSuffix, kOldSuffix, kPartSuffix}) {
    if (key.ends_with(names.SameFileKey(suffix))) return true;
  }
  for (const char* file : {kUpdateIni, kFetchedManifestName, kFetchedSignatureName, kFetchedListName,
                           kSwapJournalName, kInstalledManifestName, kInstalledSignatureName, kCheckAnswerName}) {
    if (key == names.SameFileKey(file)) return true;
  }
  return false;
}

InstalledRelease ReadInstalledRelease(IFileSystem& files, std::string_view appPath, std::string_view publicKey,
                                      std::string_view builtInVersion) {
  InstalledRelease installed;
  installed.version = builtInVersion;
  const std::string manifestFile = std::string(appPath) + kInstalledManifestName;
  if (!files.FileExists(manifestFile)) return installed;
  std::string text, signature, error;
  if (!files.ReadWhole(manifestFile, text) ||
      !files.ReadWhole(std::string(appPath) + kInstalledSignatureName, signature)) {
    installed.note = "The installed release's description cannot be read; it is ignored.";
    return installed;
  }
  if (!crypto::Ed25519Verify(text, signature, publicKey)) {
    installed.note = "The installed release's description is not signed by the maker; it is ignored.";
    return installed;
  }
  std::optional<ReleaseManifest> manifest = ParseManifest(text, error);
  if (!manifest || manifest->product != kProductName) {
    installed.note = "The installed release's description is not valid; it is ignored.";
    return installed;
  }
  // The built-in version counts too: a program newer than its kept description
  // (installed by hand) is not taken back.
  if (CompareVersions(manifest->version, installed.version).value_or(1) > 0) installed.version = manifest->version;
  installed.manifest = std::move(manifest);
  return installed;
}

std::string WithTrailingBackslash(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\') out.push_back('\\');
  return out;
}

std::string ResolveTargetFolder(std::string_view field, std::string_view appPath, std::string_view windowsPath,
                                std::string_view systemPath) {
  const std::string upper = Upper(field);
  if (upper == "{APPPATH}") return std::string(appPath);
  if (upper == "{WINPATH}") return std::string(windowsPath);
  if (upper == "{SYSPATH}") return std::string(systemPath);
  return std::string(field);
}

std::optional<ListPlan> PlanFileList(std::string_view listText, const ReleaseManifest& manifest,
                                     const ListFolders& folders, IFileNames& names, std::string& error) {
  const std::vector<std::string> lines = SplitLines(listText);
  if (lines.size() > 65535) {
    error = "The file list has more than 65535 lines.";
    return std::nullopt;
  }
  ListPlan plan;
  plan.lineCount = lines.size();
  std::set<std::string> localPaths;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitDelimited(lines[i]);
    if (fields.size() != 2) continue;
    const std::string& name = fields[0];
    const std::string where = "Line " + std::to_string(i + 1) + " of the file list: ";
    // Checked as the file functions will read it: a byte that converts to a
    // device digit or a lead byte left without its trail cannot slip through.
    std::string opened;
    if (!names.OpenedForm(name, opened) || !IsPlainFileName(name) || !IsPlainFileName(opened)) {
      error = where + "\"" + name + "\" is not a plain file name.";
      return std::nullopt;
    }
    if (IsUpdaterWorkingName(opened, names)) {
      error = where + "\"" + name + "\" is a name the updater uses for its own files.";
      return std::nullopt;
    }
    const auto described = manifest.files.find(name);
    if (described == manifest.files.end()) {
      error = where + "\"" + name + "\" is not part of the release.";
      return std::nullopt;
    }
    PlannedFile file;
    file.name = name;
    file.localPath =
        ResolveTargetFolder(fields[1], folders.appPath, folders.windowsPath, folders.systemPath) + name;
    file.url = folders.downloadBase + name;
    file.expected = described->second;
    std::string openedPath;
    if (!names.OpenedForm(file.localPath, openedPath)) {
      error = where + "\"" + file.localPath + "\" is not a valid path.";
      return std::nullopt;
    }
    file.sameFileKey = names.SameFileKey(openedPath);
    if (!localPaths.insert(file.sameFileKey).second) {
      error = where + "\"" + file.localPath + "\" is named twice.";
      return std::nullopt;
    }
    plan.files.push_back(std::move(file));
  }
  return plan;
}

}  // namespace kv
