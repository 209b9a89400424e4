/*
 * Tells a window when watched registry keys or folders change. Arm opens a Watch for each new
 * place, requests a notification and registers a thread pool wait that posts the watch's number.
 * The window passes that number to Fired, which only marks the watch; RearmFired later starts the
 * marked ones again. The pool's callback reads nothing but its own Watch, and `watches_` has no
 * lock, so the methods belong on one thread.
 */
#include "win32/change_watch.h"

#include <vector>

#include "core/text.h"
#include "win32/handles.h"
#include "win32/registry.h"
#include "win32/strconv.h"

namespace kv::win {

namespace {

constexpr DWORD kKeyFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
// A swapped program is a write, a rename or a time stamp; a new file a name.
constexpr DWORD kFolderFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES;

// "Software\A" gives "Software", which gives "", and the empty path opens the root itself.
std::string ParentKey(std::string_view path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

bool HasTwinView(const WatchedKey& key) {
  const std::string path = AsciiLower(key.path);
  return key.root == RootKey::LocalMachine && path.starts_with("software\\") &&
         !path.starts_with("software\\wow6432node") && !path.starts_with("software\\classes");
}

}  // namespace

// One watched place: with `key` set it is a registry key signalled through `event`, otherwise a
// folder signalled through `change`. The pool holds this object's address while a wait is
// registered, so it must not move; the map therefore stores pointers.
struct ChangeWatch::Watch {
  ~Watch() { StopWaiting(); }

  // Blocks until a running callback has returned.
  void StopWaiting() {
    // INVALID_HANDLE_VALUE is what makes the call wait for the callback. Called from Signalled
    // itself, it would wait forever.
    if (wait) UnregisterWaitEx(wait, INVALID_HANDLE_VALUE);
    wait = nullptr;
  }
  bool StartWaiting() {
    fired = false;
    HANDLE signal = key ? event.Get() : change.Get();
    // A folder's handle stays signalled until the next Notify, so a repeating wait would post
    // without end. Running in the wait thread is acceptable because the callback only posts a
    // message.
    return RegisterWaitForSingleObject(&wait, signal, &Signalled, this, INFINITE,
                                       WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD) != FALSE;
  }
  bool Notify() {
    // The call returns at once and reports a single change, so each round needs a new request. The
    // request is also tied to the calling thread and signals the event when that thread exits.
    if (key) return RegNotifyChangeKeyValue(key.Get(), subtree, kKeyFilter, event.Get(), TRUE) == ERROR_SUCCESS;
    return FindNextChangeNotification(change.Get()) != FALSE;
  }
  static VOID CALLBACK Signalled(PVOID context, BOOLEAN) noexcept {
    const Watch* watch = static_cast<const Watch*>(context);
    PostMessageW(watch->window, watch->message, watch->number, 0);
  }

  HWND window = nullptr;
  UINT message = 0;
  uintptr_t number = 0;
  std::string folder;  // empty for a key
  BOOL subtree = TRUE;
  bool fired = false;
  UniqueRegKey key;
  UniqueKernelHandle event;
  UniqueChangeNotification change;
  HANDLE wait = nullptr;  // unregistered in ~Watch's body, before the members' handles close
};

ChangeWatch::ChangeWatch(HWND window, UINT message) : window_(window), message_(message) {}

ChangeWatch::~ChangeWatch() { watches_.clear(); }

std::unique_ptr<ChangeWatch::Watch> ChangeWatch::Open(const WatchedKey& watched, bool view32) {
  auto watch = std::make_unique<Watch>();
  const REGSAM view = view32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  // A missing key is watched for its creation: the nearest key above it that
  // opens, without its subkeys (a new subkey there is a change of names).
  std::string path = watched.path;
  watch->subtree = watched.opened ? TRUE : FALSE;
  while (RegOpenKeyExW(RootHandle(watched.root), Widen(path).c_str(), 0, KEY_NOTIFY | view, watch->key.Put()) !=
         ERROR_SUCCESS) {
    if (path.empty()) return nullptr;
    path = ParentKey(path);
    watch->subtree = FALSE;
  }
  // Resets itself when a wait takes the signal, so the next wait does not fire on an old change.
  watch->event = UniqueKernelHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!watch->event) return nullptr;
  return watch;
}

std::unique_ptr<ChangeWatch::Watch> ChangeWatch::Open(const WatchedFolder& watched) {
  auto watch = std::make_unique<Watch>();
  watch->folder = watched.path;
  watch->change = UniqueChangeNotification(
      FindFirstChangeNotificationW(Widen(watched.path).c_str(), watched.tree ? TRUE : FALSE, kFolderFilter));
  if (!watch->change) return nullptr;
  return watch;
}

void ChangeWatch::RearmFired() {
  for (auto& [name, watch] : watches_) {
    if (!watch->fired) continue;
    watch->StopWaiting();
    // Notify comes first because it clears a folder handle's signal; a wait started before it
    // would fire at once.
    if (!watch->Notify() || !watch->StartWaiting()) {
      watch->StopWaiting();
      watch->fired = true;  // tried again before the next round
    }
  }
}

void ChangeWatch::Arm(const WatchSet& set) {
  std::map<std::string, std::unique_ptr<Watch>> next;
  // Moves an existing watch over to `next` or opens a new one. A name already in `next` is a
  // duplicate and is skipped.
  auto keep = [&](std::string name, auto open) {
    if (next.contains(name)) return;
    if (auto at = watches_.find(name); at != watches_.end()) {
      next.emplace(std::move(name), std::move(at->second));
      watches_.erase(at);
      return;
    }
    std::unique_ptr<Watch> watch = open();
    if (!watch) return;
    // Filled in before the wait starts, because the callback may run on another thread at once.
    watch->window = window_;
    watch->message = message_;
    // Numbers are not reused, so a late message from a removed watch matches nothing in Fired.
    watch->number = nextNumber_++;
    if (!watch->Notify() || !watch->StartWaiting()) return;
    next.emplace(std::move(name), std::move(watch));
  };
  for (const WatchedKey& key : set.keys) {
    // The sign is part of the name: when a missing key appears, "K2-software\a" becomes
    // "K2+software\a", so the watch on its parent is replaced by one on the key.
    const std::string name = "K" + std::to_string(static_cast<uint32_t>(key.root)) + (key.opened ? "+" : "-") +
                             AsciiLower(key.path);
    keep(name, [&] { return Open(key, false); });
    if (HasTwinView(key)) keep(name + "|32", [&] { return Open(key, true); });
  }
  for (const WatchedFolder& folder : set.folders) {
    keep(std::string(folder.tree ? "T" : "F") + FolderKey(folder.path), [&] { return Open(folder); });
  }
  // What is no longer watched ends here, each wait before its handles.
  watches_ = std::move(next);
}

bool ChangeWatch::Fired(WPARAM number, std::string& folder) {
  for (auto& [name, watch] : watches_) {
    if (watch->number != number) continue;
    watch->fired = true;
    folder = watch->folder;
    return true;
  }
  return false;
}

}  // namespace kv::win
