// The update check's protocol: the server's address, the addresses derived
// from it, the answer format and the order file update.ini for the updater.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/version.h"

namespace kv {

class IRegistry;

// The update server's address: value "UpdateServer" under HKLM\Software\Kelvane\6,
// else the maker's host. Always ends in a slash.
inline constexpr char kSettingsKey[] = "Software\\Kelvane\\6";
inline constexpr char kUpdateServerValue[] = "UpdateServer";
inline constexpr char kDefaultUpdateServer[] = "http://update.kelvane.example/";
std::string ReadUpdateServer(IRegistry& registry);

std::string CheckAddress(std::string_view server);     // .../update/checkforupdate.php?version=6.02
std::string FileListAddress(std::string_view server);  // .../update/filelist.txt
std::string DownloadBaseAddress(std::string_view server);  // .../update/
// The signed release description beside the file list.
std::string ManifestAddress(std::string_view server);           // .../update/manifest.txt
std::string ManifestSignatureAddress(std::string_view server);  // .../update/manifest.sig

// The answer: optional blanks and line ends, then a whole decimal number with
// an optional sign, ended by a blank, a control character or the end, at most
// 32 characters. Empty counts as 0. nullopt when the first word is no number.
// Numbers beyond the 64-bit range are clamped (they mean nothing to kv6).
std::optional<int64_t> ParseUpdateAnswer(std::string_view body);

// The check's answer, in the program folder only between the request and its reading.
inline constexpr char kCheckAnswerName[] = "update.dat";

// update.ini, section "Update".
inline constexpr char kUpdateIni[] = "update.ini";
inline constexpr char kUpdateSection[] = "Update";
inline constexpr char kKeyFileList[] = "FileListDeliverURL";
inline constexpr char kKeyBaseUrl[] = "FileDownloadBaseURL";
inline constexpr char kKeyAppPath[] = "ApplicationPath";
inline constexpr char kKeyRestart[] = "RestartApplication";
// "1" when the guard ran before kv6 stopped it for the update: an updater that
// installs nothing starts it again.
inline constexpr char kKeyRestartGuard[] = "RestartGuard";

}  // namespace kv
