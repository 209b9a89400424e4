/*
 * Reads and checks the texts that describe a release and turns its file list into a plan of what
 * goes where. ParseManifest yields the product, version and digests; PlanFileList then looks up
 * each named file there and takes its expected size and hash from it. ReadInstalledRelease settles
 * which version counts as installed. The parsers are strict: one bad manifest line or one refused
 * list name fails the whole result. PlanFileList takes the list text as given and does not compare
 * it with manifest.list.
 */
#include "core/release.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "core/crypto.h"
#include "core/delimited_text.h"
#include "core/language.h"
#include "core/text.h"
#include "core/trusted_keys.h"
#include "core/update_check.h"

namespace kv {

namespace {

// Capital hex digits are refused, so a digest has just one accepted spelling.
bool IsHexDigest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool ParseSize(std::string_view text, uint64_t& size) {
  // Nineteen digits always fit: the largest, 9999999999999999999, is below 2^64 (about 1.8e19).
  if (text.empty() || text.size() > 19) return false;
  uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not a digit, so the end pointer must be
  // compared too; otherwise "12x" would pass as 12.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  size = value;
  return true;
}

bool IsDeviceName(std::string_view name) {
  // The device is reached whatever extension follows it.
  std::string base = AsciiUpper(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  // What follows the three letters decides: "COM1" leaves "1" and is a device, while "COM" leaves
  // nothing and "COM10" two digits, so both are ordinary names.
  if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
  // A digit, or a superscript one to three: code page 1252 or UTF-8.
  const std::string_view digit = std::string_view(base).substr(3);
  return (digit.size() == 1 && ((digit[0] >= '0' && digit[0] <= '9') || digit == "\xB9" || digit == "\xB2" ||
                                digit == "\xB3")) ||
         digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

// Splits at the first blank and, when a name is wanted, at the second; later blanks belong to the
// name, so "12 <hash> a b.txt" names "a b.txt". Without name a second blank is an error. name is
// filled before the hash is checked, so after a false result it may have changed although digest
// has not.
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

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before. 1970-01-01 is thus day 306 of year 1969 and comes out as 0; 2000-03-01 comes out
  // as 11017.
  year -= month <= 2;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so negative years are
  // shifted first to round down.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  // Gives the days before a month counted from March: 0 for March, 31 for April, 61 for May. The
  // day of the month is then added from zero.
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  // Takes the leap days out of doe before dividing by 365. On the era's last day, 146096, this
  // gives 145999 / 365 = 399; without the corrections it would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  // Months 10 and 11 counted from March are January and February, which the next line moves into
  // the following calendar year.
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

}  // namespace

std::optional<int64_t> ParseUtcTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  const auto number = [&](size_t pos, size_t count, unsigned& value) {
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
  };
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
      !number(14, 2, minute) || !number(17, 2, second))
    return std::nullopt;
  // Only the day's lower bound is tested here, as its upper bound depends on month and year. A
  // leap second, written as 60, is refused.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  // The day must exist: the next month's first day lies after it.
  const int64_t days = DaysFromCivil(year, month, day);
  // For 2027-02-29 both calls give the same day number, that of 2027-03-01, so the date is
  // refused. December has to step to the next year because DaysFromCivil takes no month 13.
  const int64_t nextMonth = month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, month + 1, 1);
  if (days >= nextMonth) return std::nullopt;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::string FormatUtcTime(int64_t seconds) {
  // Rounds down for times before 1970 so that rest stays within 0 to 86399: -1 gives day -1 and
  // rest 86399, which is 1969-12-31T23:59:59Z.
  const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const int64_t rest = seconds - days * 86400;
  int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  const auto digits = [](int64_t value, size_t width) {
    std::string text = std::to_string(value);
    return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
  };
  return digits(year, 4) + "-" + digits(month, 2) + "-" + digits(day, 2) + "T" + digits(rest / 3600, 2) + ":" +
         digits(rest / 60 % 60, 2) + ":" + digits(rest % 60, 2) + "Z";
}

// Without an expiry time a manifest does not expire, and at the very second of expiry it is still
// current.
bool IsExpired(const ReleaseManifest& manifest, int64_t now) { return manifest.expires && now > *manifest.expires; }

std::optional<ReleaseManifest> ParseManifest(std::string_view text, std::string& error) {
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || lines[0] != kManifestHeader) {
    error = "The release description has an unknown format.";
    return std::nullopt;
  }
  ReleaseManifest manifest;
  bool haveList = false;
  // Each key but "file" may occur once: its branch is open only until the value is set, so a
  // repeated "version=" falls through to the last branch and is refused, as are unknown keys and
  // lines without "=". The lines after the header may come in any order.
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
      // Comparing the version with itself only tests its form; a result of any kind means it is
      // dotted decimal.
      ok = CompareVersions(value, value).has_value();
    } else if (ok && key == "expires" && !manifest.expires) {
      manifest.expires = ParseUtcTime(value);
      ok = manifest.expires.has_value();
    } else if (ok && key == "list" && !haveList) {
      ok = haveList = ParseDigest(value, manifest.list, nullptr);
    } else if (ok && key == "file") {
      FileDigest digest;
      std::string name;
      // emplace leaves an existing name alone and reports it, so a file described twice makes the
      // manifest invalid.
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
  if (manifest.expires) text += "expires=" + FormatUtcTime(*manifest.expires) + "\n";
  text += "list=" + std::to_string(manifest.list.size) + " " + manifest.list.sha256 + "\n";
  // The map runs in name order, so equal manifests give the same text whatever order their files
  // were added in.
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
      // At most nine digits keep the value far below overflow, so the conversion that follows
      // needs no check. An empty part fails too, which refuses "6.", ".6" and "6..1".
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
  // Padding with zeros makes "6" equal to "6.0". Parts compare as numbers, not text: "6.02"
  // becomes 6 and 2 and so lies below "6.3".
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
    // The cast matters where char is signed: accented and UTF-8 bytes would be negative there and
    // be refused as control characters.
    if (static_cast<unsigned char>(c) < 32) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  // Windows drops trailing dots and blanks when it opens a file, so such a name would reach a
  // different file from the one it spells.
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsDeviceName(name);
}

// Names and suffixes are both turned into keys before they are compared, so a different spelling
// of the same file does not get past the check.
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

// Falls back to the built-in version whenever the kept manifest is absent, unreadable or does not
// verify; only the last two leave a note. File names are appended directly, so appPath must end
// with its separator.
InstalledRelease ReadInstalledRelease(IFileSystem& files, std::string_view appPath,
                                      const std::vector<std::string>& trustedKeys, std::string_view builtInVersion) {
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
  std::optional<ReleaseManifest> manifest = VerifyReleaseManifest(text, signature, trustedKeys, error);
  if (!manifest) {
    installed.note = "The installed release's description does not verify (" + error + "); it is ignored.";
    return installed;
  }
  // The built-in version counts too: a program newer than its kept description
  // (installed by hand) is not taken back.
  if (CompareVersions(manifest->version, installed.version).value_or(1) > 0) installed.version = manifest->version;
  installed.manifest = std::move(manifest);
  return installed;
}

std::string ResolveTargetFolder(std::string_view field, std::string_view appPath, std::string_view windowsPath,
                                std::string_view systemPath) {
  const std::string upper = AsciiUpper(field);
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
    // Lines with any other number of fields are skipped without an error, but they still count in
    // lineCount.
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
    // The lookup uses the name exactly as the list spells it, so a difference in case alone makes
    // the file unknown to the release.
    const auto described = manifest.files.find(name);
    if (described == manifest.files.end()) {
      error = where + "\"" + name + "\" is not part of the release.";
      return std::nullopt;
    }
    PlannedFile file;
    file.name = name;
    // No separator is put between folder and name, so the folders, and a folder written out in the
    // list, must end with one.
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
    // The key covers the whole local path: the same name may go to two folders, but a token and
    // the same folder written out collide.
    if (!localPaths.insert(file.sameFileKey).second) {
      error = where + "\"" + file.localPath + "\" is named twice.";
      return std::nullopt;
    }
    plan.files.push_back(std::move(file));
  }
  return plan;
}

}  // namespace kv
