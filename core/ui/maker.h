// The maker's addresses, in one place for the frame, the information page and
// the report. Reserved example domains: nothing real is reached by accident.
#pragma once

namespace kv::maker {

inline constexpr char kWebsite[] = "http://www.kelvane.example/";
inline constexpr char kWebsiteShown[] = "www.kelvane.example";
inline constexpr char kMail[] = "info@kelvane.example";
inline constexpr char kBugreportMail[] = "bugreport@kelvane.example";
// Shown as the sponsor's address; a click opens the relocator below instead.
inline constexpr char kSponsorShown[] = "www.sponsor.example.org";
inline constexpr char kSponsorRelocator[] = "http://www.kelvane.example/relocator.php?source=KV6";

}  // namespace kv::maker
