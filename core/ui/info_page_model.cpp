/*
 * Turns memory and version figures plus one registry key into caption and value rows, and maps
 * link labels to their targets. BuildInfoRows fixes the row order, with empty rows as separators,
 * and asks WindowsName, which picks the 9x names itself and hands NT platforms to NtName. A
 * version outside the tables gives an empty name, not an error.
 */
#include "core/ui/info_page_model.h"

#include <algorithm>

#include "core/language.h"
#include "core/text.h"
#include "core/ui/maker.h"

namespace kv::ui {
namespace {

// The shift by 20 divides by 1,048,576 and drops the rest: 1,572,864 bytes show as "1 MB".
std::string Megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Blanks and control characters at both ends.
std::string TrimControls(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// Server and workstation releases can share major and minor, so productType splits them; any value
// but 1 counts as a server.
std::string NtName(const VersionFigures& v) {
  const bool server = v.productType != kProductWorkstation;
  if (v.major == 3 && v.minor == 51) return "Windows NT 3.51";
  if (v.major == 4 && v.minor == 0) return "Windows NT 4.0";
  if (v.major == 5 && v.minor == 0) return "Windows 2000";
  if (v.major == 5 && v.minor == 1) return "Windows XP";
  if (v.major == 5 && v.minor == 2) return server ? "Windows Server 2003" : "Windows XP";
  if (v.major == 6 && v.minor == 0) return server ? "Windows Server 2008" : "Windows Vista";
  if (v.major == 6 && v.minor == 1) return server ? "Windows Server 2008 R2" : "Windows 7";
  if (v.major == 6 && v.minor == 2) return server ? "Windows Server 2012" : "Windows 8";
  if (v.major == 6 && v.minor == 3) return server ? "Windows Server 2012 R2" : "Windows 8.1";
  // Here only the build tells releases apart, so the server limits must run from newest to oldest:
  // 20348 fails the test for 26100 and stops at 2022.
  if (v.major == 10 && v.minor == 0) {
    if (!server) return v.build >= 22000 ? "Windows 11" : "Windows 10";
    if (v.build >= 26100) return "Windows Server 2025";
    if (v.build >= 20348) return "Windows Server 2022";
    if (v.build >= 17763) return "Windows Server 2019";
    return "Windows Server 2016";
  }
  return {};
}

}  // namespace

std::string WindowsName(const VersionFigures& v) {
  if (v.platformId == kPlatformWin9x && v.major == 4) {
    if (v.minor == 0) return "Windows 95";
    if (v.minor == 10) return "Windows 98";
    if (v.minor == 90) return "Windows ME";
    return {};
  }
  if (v.platformId == kPlatformNT) return NtName(v);
  return {};
}

std::vector<InfoRow> BuildInfoRows(const LanguageStrings& language, const MemoryFigures& memory,
                                   const VersionFigures& version, IRegistry& registry) {
  std::vector<InfoRow> rows;
  rows.push_back({language.At(kInfoMemoryLoadLine), std::to_string(memory.loadPercent) + " %"});
  rows.push_back({});
  rows.push_back({language.At(kInfoPhysicalLine), Megabytes(memory.totalPhys)});
  rows.push_back({language.At(kInfoAvailableLine), Megabytes(memory.availPhys)});
  rows.push_back({});
  rows.push_back({language.At(kInfoVirtualLine), Megabytes(memory.totalVirtual)});
  rows.push_back({language.At(kInfoAvailableLine), Megabytes(memory.availVirtual)});
  rows.push_back({});

  const std::string extra = AsciiUpper(version.csdVersion);
  // The row is added even when the name is empty. The extra text is its value on 9x only; on NT it
  // goes to the Servicepack row below.
  rows.push_back({WindowsName(version), version.platformId == kPlatformWin9x ? extra : std::string()});

  auto key = registry.Open(RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", RegAccess::ReadOnly);
  // Without the key or its "Version" value there is no row; an unreadable "VersionNumber" still
  // gives one, with an empty value.
  if (key && key->HasValue("Version")) {
    RegValue number;
    rows.push_back({"Version", key->ReadValue("VersionNumber", number) ? number.text : std::string()});
  }

  if (version.platformId == kPlatformNT) {
    // Thirteen is the length of "SERVICE PACK ", and min keeps the count within a shorter text. A
    // text of 2 to 13 characters is erased whole and adds no row.
    std::string servicePack = TrimControls(extra);
    // "SERVICE PACK 2" -> "2"; a single character stays as it is.
    if (servicePack.size() > 1) servicePack.erase(0, std::min<size_t>(13, servicePack.size()));
    if (!servicePack.empty()) rows.push_back({"Servicepack", servicePack});
  }
  return rows;
}

std::string InfoLinkTarget(InfoLink link) {
  switch (link) {
    case InfoLink::Website:
      return maker::kWebsite;
    case InfoLink::Email:
      return std::string("mailto:") + maker::kMail;
    case InfoLink::Bugreport:
      return std::string("mailto:") + maker::kBugreportMail;
    case InfoLink::Sponsor:
      return maker::kSponsorRelocator;
  }
  return {};
}

}  // namespace kv::ui
