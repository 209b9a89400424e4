/*
 * Decides whether an item found in one of the Windows-filled places belongs to a clean
 * installation, so that a caller can leave it out. The knowledge sits in one constant table whose
 * rows pair a place, a name and a file with an inclusive range of builds. WindowsBuild reads the
 * running build from the registry, and its result is meant to be passed to IsWindowsDefault, which
 * scans the table for a matching row. A build of 0 links the two: the first returns it on failure,
 * the second reads it as the newest Windows.
 */
#include "core/places/windows_defaults.h"

#include <limits>

#include "core/platform.h"
#include "core/text.h"

namespace kv::places {
namespace {

// First builds of each Windows version.
constexpr uint32_t kXp = 2600;
constexpr uint32_t kVista = 6000;
constexpr uint32_t kWindows7 = 7600;
constexpr uint32_t kWindows8 = 9200;
// Ranges include both ends, so a row that stops before a version ends at that version's first
// build minus one: kWindows10 - 1 is 10239, which still covers every build from 9200 up to Windows
// 10.
constexpr uint32_t kWindows10 = 10240;
// Open upper end for items that no later Windows in the table drops. It also replaces an unknown
// build in IsWindowsDefault, so it must stay at least as large as any real build number.
constexpr uint32_t kNewest = std::numeric_limits<uint32_t>::max();

// One row matches only when place, build range, name and file all agree. The two empty strings
// differ in meaning: an empty name accepts whatever name is passed, while an empty file matches
// only an empty file.
struct DefaultItem {
  DefaultPlace place;
  std::string_view name;  // empty: any name
  std::string_view file;  // empty: the place names no file
  uint32_t firstBuild;    // from this Windows on
  uint32_t lastBuild;     // up to this one
};

using P = DefaultPlace;

// A clean installation's items, each with the Windows versions that have it.
constexpr DefaultItem kCleanInstallation[] = {
    {P::AuthenticationPackages, "msv1_0", "", kXp, kNewest},
    {P::NotificationPackages, "scecli", "", kXp, kNewest},
    {P::NotificationPackages, "rassfm", "", kXp, kNewest},  // servers with remote access
    {P::SecurityPackages, "kerberos", "", kXp, kNewest},
    {P::SecurityPackages, "msv1_0", "", kXp, kNewest},
    {P::SecurityPackages, "schannel", "", kXp, kNewest},
    {P::SecurityPackages, "wdigest", "", kXp, kNewest},
    {P::SecurityPackages, "tspkg", "", kVista, kNewest},
    {P::SecurityPackages, "pku2u", "", kWindows7, kNewest},
    {P::SecurityPackages, "livessp", "", kWindows8, kWindows10 - 1},
    {P::SecurityPackages, "cloudap", "", kWindows10, kNewest},

    {P::PrintMonitors, "Local Port", "localspl.dll", kXp, kNewest},
    {P::PrintMonitors, "Standard TCP/IP Port", "tcpmon.dll", kXp, kNewest},
    {P::PrintMonitors, "USB Monitor", "usbmon.dll", kXp, kNewest},
    {P::PrintMonitors, "LPR Port", "lprmon.dll", kXp, kNewest},  // an optional feature of Windows
    {P::PrintMonitors, "Microsoft Shared Fax Monitor", "fxsmon.dll", kXp, kNewest},
    {P::PrintMonitors, "BJ Language Monitor", "cnbjmon.dll", kXp, kWindows8 - 1},
    {P::PrintMonitors, "PJL Language Monitor", "pjlmon.dll", kXp, kWindows8 - 1},
    {P::PrintMonitors, "WSD Port", "wsdmon.dll", kVista, kNewest},
    {P::PrintMonitors, "Appmon", "appmon.dll", kWindows8, kNewest},
    {P::PrintProcessors, "winprint", "winprint.dll", kXp, kNewest},

    {P::NetshHelpers, "2", "ifmon.dll", kXp, kNewest},
    {P::NetshHelpers, "4", "rasmontr.dll", kXp, kNewest},
    {P::NetshHelpers, "aaaamon", "aaaamon.dll", kXp, kWindows7 - 1},
    {P::NetshHelpers, "dhcpmon", "dhcpmon.dll", kXp, kVista - 1},
    {P::NetshHelpers, "ipmontr", "ipmontr.dll", kXp, kVista - 1},
    {P::NetshHelpers, "ipv6mon", "ipv6mon.dll", kXp, kVista - 1},
    {P::NetshHelpers, "ipxmontr", "ipxmontr.dll", kXp, kVista - 1},
    {P::NetshHelpers, "ipxpromn", "ipxpromn.dll", kXp, kVista - 1},
    {P::NetshHelpers, "napmontr", "napmontr.dll", kVista, kWindows10 - 1},
    {P::NetshHelpers, "authfwcfg", "authfwcfg.dll", kVista, kNewest},
    {P::NetshHelpers, "dhcpclient", "dhcpcmonitor.dll", kVista, kNewest},
    {P::NetshHelpers, "dot3cfg", "dot3cfg.dll", kVista, kNewest},
    {P::NetshHelpers, "fwcfg", "fwcfg.dll", kXp, kNewest},
    {P::NetshHelpers, "hnetmon", "hnetmon.dll", kXp, kNewest},
    {P::NetshHelpers, "netiohlp", "netiohlp.dll", kVista, kNewest},
    {P::NetshHelpers, "nettrace", "nettrace.dll", kWindows7, kNewest},
    {P::NetshHelpers, "nshhttp", "nshhttp.dll", kVista, kNewest},
    {P::NetshHelpers, "nshipsec", "nshipsec.dll", kXp, kNewest},
    {P::NetshHelpers, "nshwfp", "nshwfp.dll", kVista, kNewest},
    {P::NetshHelpers, "p2pnetsh", "p2pnetsh.dll", kVista, kNewest},
    {P::NetshHelpers, "peerdistsh", "peerdistsh.dll", kWindows7, kNewest},
    {P::NetshHelpers, "rpc", "rpcnsh.dll", kVista, kNewest},
    {P::NetshHelpers, "WcnNetsh", "wcnnetsh.dll", kVista, kNewest},
    {P::NetshHelpers, "whhelper", "whhelper.dll", kVista, kNewest},
    {P::NetshHelpers, "wlancfg", "wlancfg.dll", kVista, kNewest},
    {P::NetshHelpers, "wshelper", "wshelper.dll", kXp, kNewest},
    {P::NetshHelpers, "wwancfg", "wwancfg.dll", kWindows7, kNewest},

    {P::TimeProviders, "NtpClient", "w32time.dll", kXp, kNewest},
    {P::TimeProviders, "NtpServer", "w32time.dll", kXp, kNewest},
    {P::TimeProviders, "VMICTimeProvider", "vmictimeprovider.dll", kWindows8, kNewest},

    {P::BootExecute, "autocheck autochk *", "", kXp, kNewest},

    {P::WinsockProviders, "", "mswsock.dll", kXp, kNewest},
    {P::WinsockProviders, "", "winrnr.dll", kXp, kNewest},
    {P::WinsockProviders, "", "rsvpsp.dll", kXp, kVista - 1},
    {P::WinsockProviders, "", "rasadhlp.dll", kXp, kVista - 1},
    {P::WinsockProviders, "", "wshbth.dll", kXp, kNewest},
    {P::WinsockProviders, "", "napinsp.dll", kVista, kNewest},
    {P::WinsockProviders, "", "pnrpnsp.dll", kVista, kNewest},
    {P::WinsockProviders, "", "nlaapi.dll", kVista, kNewest},
    {P::WinsockProviders, "", "nlansp_c.dll", kWindows7, kNewest},
    {P::WinsockProviders, "", "vsocklib.dll", kWindows8, kNewest},
};

}  // namespace

// The value is stored as text, so it is parsed as a decimal number, for example "7601" to 7601.
uint32_t WindowsBuild(IRegistry& registry) {
  auto key = registry.Open(RootKey::LocalMachine, "\\Software\\Microsoft\\Windows NT\\CurrentVersion",
                           RegAccess::ReadOnly);
  RegValue build;
  uint32_t number = 0;
  // The order matters: the null check on the key must come before the read, and the read before
  // the parse. A failure at any step returns 0 explicitly, whatever the parse may have left in
  // number.
  if (!key || !key->ReadValue("CurrentBuildNumber", build) || !ParseDecimal32(build.text, number)) return 0;
  return number;
}

// A linear search in which the first matching row decides. Several rows may share a place and name
// or a file, so a mismatch only moves on to the next row.
bool IsWindowsDefault(uint32_t build, DefaultPlace place, std::string_view name, std::string_view file) {
  // With the build unknown, only rows open to kNewest can match: "cloudap" is still a default, but
  // "livessp", which ends at 10239, is not.
  if (build == 0) build = kNewest;
  for (const DefaultItem& item : kCleanInstallation) {
    // For build 7601, "pku2u" (from 7600) passes this test and "livessp" (from 9200) is skipped.
    if (item.place != place || build < item.firstBuild || build > item.lastBuild) continue;
    if (!item.name.empty() && !EqualsNoCaseAscii(item.name, name)) continue;
    // Compared even when the row's file is empty, so a package passed with a file name does not
    // match. A full path fails too, because the rows hold bare names.
    if (!EqualsNoCaseAscii(item.file, file)) continue;
    return true;
  }
  return false;
}

}  // namespace kv::places
