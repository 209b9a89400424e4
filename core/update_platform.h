// What the update check and the updater need of the machine beyond core/platform.h:
// HTTP downloads into files, atomic moves, waiting for programs to end, the
// guard's stop message and the time of day. win32/ implements them; unit tests use fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// received so far and the transfer's total (0 when the server does not say).
using HttpProgress = std::function<void(uint64_t received, uint64_t total)>;

class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  // GET url. The body is written beside `file` and moved over it only when it
  // has arrived whole, so a failed request never replaces anything. Fails, with
  // a reason in `error`, on no connection, an unknown host, a broken connection,
  // a status of 400 or more, a body longer than maxBytes (nothing past it is
  // read) and a transfer that takes longer than timeLimitMs.
  virtual bool Get(std::string_view url, std::string_view file, uint64_t maxBytes, uint32_t timeLimitMs,
                   const HttpProgress& progress, std::string& error) = 0;
};

// A file held open from its check to its move: nobody can write it, delete it
// or move it away meanwhile, so the bytes checked are the bytes installed.
class IHeldFile {
 public:
  virtual ~IHeldFile() = default;
  // Every byte, from the start.
  virtual bool ReadAll(std::string& data) = 0;
  // Renames this very file to `to` (same volume), replacing `to` when it exists.
  virtual bool MoveTo(std::string_view to) = 0;
};

class IFileMoves {
 public:
  virtual ~IFileMoves() = default;
  // Renames `from` to `to` on the same volume, replacing `to` when it exists,
  // written through to disk. A running program file can be moved away this way.
  virtual bool Move(std::string_view from, std::string_view to) = 0;
  // Opens the file for reading and moving; others may then only read it.
  // nullptr when it cannot be opened so.
  virtual std::unique_ptr<IHeldFile> Hold(std::string_view path) = 0;
};

// File names as the system takes them: the updater checks a name in the form
// that opens it and compares names as the file system does.
class IFileNames {
 public:
  virtual ~IFileNames() = default;
  // The ANSI text converted as the file functions convert it, in UTF-8; false
  // when it does not convert exactly (a lead byte without its trail byte, ...).
  virtual bool OpenedForm(std::string_view ansi, std::string& utf8) = 0;
  // Equal for two UTF-8 names or paths that name the same file: case folded
  // over all of Unicode as the file system folds it.
  virtual std::string SameFileKey(std::string_view utf8) = 0;
};

class IProcessWatch {
 public:
  virtual ~IProcessWatch() = default;
  // True when no process runs any of these program files (full paths, compared
  // without regard to case), waiting at most timeoutMs for them to end. False
  // when one still runs then, and when the running processes cannot be listed.
  virtual bool WaitUntilEnded(const std::vector<std::string>& programFiles, uint32_t timeoutMs) = 0;
};

// kv6's view of the guard of its own folder.
class IGuardLink {
 public:
  virtual ~IGuardLink() = default;
  virtual bool IsGuardRunning() = 0;
  // Posts kMsgStopGuard (core/guard_protocol.h) to the guard's window; its ending is not awaited.
  virtual void StopGuard() = 0;
};

// The system's clock, for the expiry of a release description.
class IClock {
 public:
  virtual ~IClock() = default;
  // Seconds since 1970-01-01 00:00 UTC.
  virtual int64_t UnixSeconds() = 0;
};

}  // namespace kv
