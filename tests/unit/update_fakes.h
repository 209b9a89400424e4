// Fakes for the update check and the updater: an HTTP server of canned
// answers writing into the fake file system, moves that can be made to fail,
// programs that end or not, a clock that is set, and prompts answered from a script.
#pragma once

#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ui/prompts.h"
#include "core/update_platform.h"
#include "tests/fakes/fake_file_names.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/fakes/fake_platform.h"

namespace kv::test {

class FakeHttp final : public IHttpClient {
 public:
  struct Answer {
    std::string body;
    bool fails = false;  // no connection, status >= 400, ...
  };
  explicit FakeHttp(fake::FakeFileSystem& files) : files_(files) {}

  std::map<std::string, Answer> answers;  // by URL; a missing one is a 404
  std::vector<std::string> requests;

  bool Get(std::string_view url, std::string_view file, uint64_t maxBytes, uint32_t, const HttpProgress& progress,
           std::string& error) override {
    requests.emplace_back(url);
    const auto found = answers.find(std::string(url));
    if (found == answers.end() || found->second.fails) {
      error = "The server answered with status 404.";
      return false;
    }
    const std::string& body = found->second.body;
    if (body.size() > maxBytes) {
      error = "too large";
      return false;
    }
    if (progress) {
      progress(body.size() / 2, body.size());
      progress(body.size(), body.size());
    }
    if (files_.WriteWhole(file, body)) return true;
    error = "cannot write " + std::string(file);
    return false;
  }

 private:
  fake::FakeFileSystem& files_;
};

// Moves in the fake file system. A held file refuses writes, deletes and moves
// by others (as the system's sharing does) until it is released.
class FakeMoves final : public IFileMoves {
 public:
  explicit FakeMoves(fake::FakeFileSystem& files) : files_(files) {
    files_.failWrite = [this](std::string_view path) { return held_.count(fake::Lower(path)) > 0; };
  }
  std::set<std::string> failTo;  // lower-case targets a move onto fails
  std::vector<std::string> moves;

  bool Move(std::string_view from, std::string_view to) override {
    if (held_.count(fake::Lower(files_.Resolve(from)))) return false;
    return MoveNode(from, to);
  }

  std::unique_ptr<IHeldFile> Hold(std::string_view path) override {
    const std::string resolved = fake::Lower(files_.Resolve(path));
    if (!files_.FileExists(path) || held_.count(resolved)) return nullptr;
    held_.insert(resolved);
    files_.SetLocked(path);
    return std::make_unique<Held>(*this, files_.Resolve(path));
  }

  // Another program writes the file: refused while it is held.
  bool WriteAsOther(std::string_view path, std::string_view data) { return files_.WriteWhole(path, data); }

 private:
  class Held final : public IHeldFile {
   public:
    Held(FakeMoves& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
    ~Held() override { Release(); }
    bool ReadAll(std::string& data) override { return !released_ && owner_.files_.ReadWhole(path_, data); }
    bool MoveTo(std::string_view to) override {
      if (released_) return false;
      Release();
      const bool moved = owner_.MoveNode(path_, to);
      if (moved) path_ = owner_.files_.Resolve(to);
      released_ = false;
      owner_.held_.insert(fake::Lower(path_));
      owner_.files_.SetLocked(path_);
      return moved;
    }

   private:
    void Release() {
      if (released_) return;
      released_ = true;
      owner_.held_.erase(fake::Lower(path_));
      if (owner_.files_.FileExists(path_)) owner_.files_.SetLocked(path_, false);
    }
    FakeMoves& owner_;
    std::string path_;
    bool released_ = false;
  };

  // One step, as a rename is: the file system's change hook sees the move once.
  bool MoveNode(std::string_view from, std::string_view to) {
    if (files_.beforeChange) files_.beforeChange(files_.Resolve(from));
    moves.push_back(std::string(from) + " -> " + std::string(to));
    if (failTo.count(fake::Lower(to)) || held_.count(fake::Lower(files_.Resolve(to)))) return false;
    std::string data;
    if (!files_.ReadWhole(from, data)) return false;
    auto hook = std::move(files_.beforeChange);
    files_.beforeChange = nullptr;
    const bool moved = (!files_.FileExists(to) || files_.Delete(to)) && files_.WriteWhole(to, data) && files_.Delete(from);
    files_.beforeChange = std::move(hook);
    return moved;
  }

  fake::FakeFileSystem& files_;
  std::set<std::string> held_;  // lower-case resolved paths
};

class FakeProcesses final : public IProcessWatch {
 public:
  bool ended = true;
  std::vector<std::string> asked;
  bool WaitUntilEnded(const std::vector<std::string>& programFiles, uint32_t) override {
    asked = programFiles;
    return ended;
  }
};

class FakeGuard final : public IGuardLink {
 public:
  bool running = false;
  int stops = 0;
  bool IsGuardRunning() override { return running; }
  void StopGuard() override { ++stops; }
};

class FakeClock final : public IClock {
 public:
  int64_t now = 1'800'000'000;  // 2027-01-15T08:00:00Z
  int64_t UnixSeconds() override { return now; }
};

}  // namespace kv::test
