/*
 * Checks that WindowWorker runs a function in the background, posts one message once a result is
 * ready and hands that result over a single time, and that stopped or throwing work yields
 * neither. Start gets a Target's window, kDone and the function; Posts then counts the messages
 * and Take fetches the result. Target is declared before the worker in each test, so the worker is
 * destroyed while its window still exists.
 */
#include "win32/ui/window_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace kv::win::ui {
namespace {

constexpr UINT kDone = WM_APP + 7;

// A message-only window of this thread: the worker's posts land in its queue.
class Target {
 public:
  Target() {
    hwnd_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~Target() { DestroyWindow(hwnd_); }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  HWND Get() const { return hwnd_; }

  // How many of the worker's messages arrive within `ms`.
  int Posts(DWORD ms) const {
    int count = 0;
    // Waits out the whole time instead of leaving at the first message, so that a second post
    // would show as 2.
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
      MSG msg;
      while (PeekMessageW(&msg, hwnd_, kDone, kDone, PM_REMOVE)) ++count;
      Sleep(10);
    }
    return count;
  }

 private:
  HWND hwnd_ = nullptr;
};

TEST(WindowWorker, PostsOnceItsResultIsStoredAndHandsItOverOnce) {
  Target target;
  ASSERT_TRUE(target.Get());
  WindowWorker<int> worker;
  ASSERT_TRUE(worker.Start(target.Get(), kDone, [](const std::atomic<bool>&) { return 42; }));
  EXPECT_EQ(target.Posts(500), 1);
  EXPECT_EQ(worker.Take(), 42);
  EXPECT_FALSE(worker.Take());
}

TEST(WindowWorker, ANewStartOrStopEndsTheRunningWorkWithoutItsResult) {
  Target target;
  WindowWorker<int> worker;
  std::atomic<bool> running{false};
  const auto slow = [&running](const std::atomic<bool>& stop) {
    running = true;
    while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 1;
  };
  ASSERT_TRUE(worker.Start(target.Get(), kDone, slow));
  while (!running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The slow run is stopped and joined; only the new one posts.
  ASSERT_TRUE(worker.Start(target.Get(), kDone, [](const std::atomic<bool>&) { return 2; }));
  EXPECT_EQ(target.Posts(300), 1);
  EXPECT_EQ(worker.Take(), 2);

  // Still true from the first run; without the reset the wait below would end at once and Stop
  // could come before slow has begun.
  running = false;
  ASSERT_TRUE(worker.Start(target.Get(), kDone, slow));
  while (!running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  worker.Stop();
  EXPECT_EQ(target.Posts(200), 0);
  EXPECT_FALSE(worker.Take());
}

TEST(WindowWorker, WorkThatThrowsPostsNothing) {
  Target target;
  WindowWorker<int> worker;
  ASSERT_TRUE(worker.Start(target.Get(), kDone, [](const std::atomic<bool>&) -> int { throw std::runtime_error("x"); }));
  worker.Stop();
  EXPECT_EQ(target.Posts(100), 0);
  EXPECT_FALSE(worker.Take());
}

}  // namespace
}  // namespace kv::win::ui
