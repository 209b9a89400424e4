// Slow work for a window on a thread of its own: the work never touches a
// control; it stores its result here and posts a private message, and the
// window takes the result when the message arrives. The owner stops and joins
// the thread before the window or anything the work uses goes away.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace kv::win::ui {

template <class Result>
class WindowWorker {
 public:
  using Work = std::function<Result(const std::atomic<bool>& stop)>;

  WindowWorker() = default;
  WindowWorker(const WindowWorker&) = delete;
  WindowWorker& operator=(const WindowWorker&) = delete;
  ~WindowWorker() { Stop(); }

  // Ends an earlier run (its result is dropped), then runs `work` on a new
  // thread and posts `message` to `target` once its result is stored. False
  // when no thread could be started.
  bool Start(HWND target, UINT message, Work work) {
    Stop();
    stop_ = false;
    try {
      thread_ = std::thread([this, target, message, work = std::move(work)] {
        // Nothing may leave the thread: a failed run posts nothing.
        try {
          Result result = work(stop_);
          if (stop_.load()) return;
          std::lock_guard lock(mutex_);
          result_ = std::move(result);
        } catch (...) {
          return;
        }
        PostMessageW(target, message, 0, 0);
      });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  // Asks the work to stop and waits for its thread; a stored result is dropped.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    result_.reset();
  }

  // The result the message announced; nothing when it was taken already.
  std::optional<Result> Take() {
    std::lock_guard lock(mutex_);
    std::optional<Result> taken = std::move(result_);
    result_.reset();
    return taken;
  }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::optional<Result> result_;
};

}  // namespace kv::win::ui
