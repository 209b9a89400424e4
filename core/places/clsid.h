// Where a COM class is served from, found as COM finds it: the user's classes
// (HKCU\Software\Classes) before the machine's, in the 64-bit or the 32-bit
// view, through TreatAs. Reads only; every answer is kept for the scan.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/platform.h"

namespace kv::places {

class Scan;

// The 64-bit classes (Software\Classes\CLSID) or the 32-bit ones
// (Software\Classes\Wow6432Node\CLSID), in either root.
enum class ClassView { Native, Wow64 };

// "Software\Classes\CLSID\" or "Software\Classes\Wow6432Node\CLSID\", below either root.
std::string_view ClassesPath(ClassView view);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}": braces, 32 hex digits and four dashes.
bool LooksLikeClsid(std::string_view text);

// One class's server as registered.
struct ClassServer {
  RootKey root = RootKey::LocalMachine;  // CurrentUser: the user's own class
  std::string clsid;                     // the class that serves (after TreatAs)
  std::string keyPath;  // below root: "Software\Classes\CLSID\{...}\InprocServer32"; its default value names the server
  std::string command;  // that default value as stored
  bool local = false;   // LocalServer32 (a program started) rather than InprocServer32 (a DLL loaded)
  std::string file;     // the file that runs, as the system finds it; empty when the class names none
};

class ClsidResolver {
 public:
  // Files are found as the scan finds program files (Scan::ProgramFile).
  explicit ClsidResolver(Scan& scan) : scan_(scan) {}

  // The server COM uses for `clsid`: TreatAs followed (a few steps, never in a
  // circle), then the user's registration before the machine's, InprocServer32
  // before LocalServer32. False when no registration names a server.
  bool Resolve(std::string_view clsid, ClassView view, ClassServer& server);
  // One root's own registration of `clsid`, without TreatAs.
  bool ServerIn(RootKey root, std::string_view clsid, ClassView view, ClassServer& server);
  // The class a ProgID names (Software\Classes\<progId>\CLSID, the user's first).
  bool ClassOfProgId(std::string_view progId, std::string& clsid);
  // The file a server's command runs: a DLL path, or a program's command line.
  std::string FileOf(std::string_view command, bool local);

 private:
  bool TreatAsOf(std::string_view clsid, ClassView view, std::string& target);

  Scan& scan_;
  std::map<std::string, std::pair<bool, ClassServer>> servers_;  // by root, view and lower-case CLSID
};

}  // namespace kv::places
