// The maker's addresses, in one place for the frame, the information page and
// the report.
#pragma once

namespace kv::maker {

inline constexpr char kWebsite[] = "http://www.kelvane.de/";
inline constexpr char kWebsiteShown[] = "www.kelvane.de";
inline constexpr char kMail[] = "info@kelvane.de";
inline constexpr char kBugreportMail[] = "bugreport@kelvane.de";
// Shown as the sponsor's address; a click opens the relocator below instead.
inline constexpr char kSponsorShown[] = "www.kelvane-sponsor.de";
inline constexpr char kSponsorRelocator[] = "http://www.kelvane.de/relocator.php?source=KV6";

}  // namespace kv::maker
