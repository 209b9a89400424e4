/*
 * Lists, cancels, suspends and resumes the transfer jobs of the system's background copy service.
 * Jobs walks the service's enumerator and reports the jobs that have a notify program, while the
 * other three turn an id text back into a live job through JobById. Both ways reach the service
 * through Connect. No interface is kept between calls, so a job listed earlier may be gone when
 * its id is used.
 */
#include "win32/bits_jobs.h"

#include <windows.h>
#include <bits.h>
#include <bits1_5.h>

#include <string>
#include <vector>

#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::win {
namespace {

// A text the service allocated with CoTaskMemAlloc.
struct TaskMemTraits {
  using Value = LPWSTR;
  static Value None() { return nullptr; }
  static void Close(Value v) { CoTaskMemFree(v); }
};
using UniqueTaskMem = UniqueHandle<TaskMemTraits>;

std::string NarrowOf(const UniqueTaskMem& text) { return text ? Narrow(text.Get()) : std::string(); }

bool Connect(ComPtr<IBackgroundCopyManager>& manager) {
  ComPtr<IBackgroundCopyManager> made;
  if (FAILED(CoCreateInstance(CLSID_BackgroundCopyManager, nullptr, CLSCTX_LOCAL_SERVER,
                              __uuidof(IBackgroundCopyManager), made.PutVoid())) ||
      !made)
    return false;
  manager = std::move(made);
  return true;
}

// Expects the braced form that Jobs writes with StringFromGUID2. `job` is set only on success.
bool JobById(std::string_view id, ComPtr<IBackgroundCopyJob>& job) {
  GUID guid{};
  const std::wstring wide = Widen(id);
  if (FAILED(CLSIDFromString(wide.c_str(), &guid))) return false;
  ComPtr<IBackgroundCopyManager> manager;
  ComPtr<IBackgroundCopyJob> got;
  if (!Connect(manager) || FAILED(manager->GetJob(guid, got.Put())) || !got) return false;
  job = std::move(got);
  return true;
}

}  // namespace

bool Win32BitsJobs::Jobs(std::vector<BitsJob>& jobs) {
  // Declared first so that it is destroyed last: the interface pointers below are released while
  // COM is still set up.
  ComScope com;
  ComPtr<IBackgroundCopyManager> manager;
  if (!Connect(manager)) return false;
  ComPtr<IEnumBackgroundCopyJobs> items;
  // Every user's jobs need an administrator; without, this user's.
  if (FAILED(manager->EnumJobs(BG_JOB_ENUM_ALL_USERS, items.Put())) || !items) {
    if (FAILED(manager->EnumJobs(0, items.Put())) || !items) return false;
  }
  std::vector<BitsJob> result;
  for (;;) {
    ComPtr<IBackgroundCopyJob> job;
    ULONG got = 0;
    // The end of the list is a success code with `got` at 0, so only a real error leaves here, and
    // `jobs` then keeps its old content.
    if (FAILED(items->Next(1, job.Put(), &got))) return false;
    if (got == 0 || !job) break;
    ComPtr<IBackgroundCopyJob2> job2;
    UniqueTaskMem program, parameters;
    // A job of before version 1.5 has no notify command.
    if (FAILED(job.As(job2)) || FAILED(job2->GetNotifyCmdLine(program.Put(), parameters.Put())) || !program ||
        !*program.Get())
      continue;
    BitsJob one;
    one.program = NarrowOf(program);
    one.parameters = NarrowOf(parameters);
    GUID guid{};
    // A GUID in braces takes 38 characters and a terminator, 39 in all, so 40 is enough.
    wchar_t text[40] = {};
    if (SUCCEEDED(job->GetId(&guid)) && StringFromGUID2(guid, text, 40) > 0) one.id = Narrow(text);
    UniqueTaskMem name, owner;
    if (SUCCEEDED(job->GetDisplayName(name.Put()))) one.displayName = NarrowOf(name);
    if (SUCCEEDED(job->GetOwner(owner.Put()))) one.owner = NarrowOf(owner);
    BG_JOB_STATE state = BG_JOB_STATE_QUEUED;
    if (SUCCEEDED(job->GetState(&state))) one.state = static_cast<uint32_t>(state);
    // Without an id the other methods could not find the job again, so it is not listed.
    if (!one.id.empty()) result.push_back(std::move(one));
  }
  jobs = std::move(result);
  return true;
}

bool Win32BitsJobs::Cancel(std::string_view id) {
  ComScope com;
  ComPtr<IBackgroundCopyJob> job;
  return JobById(id, job) && SUCCEEDED(job->Cancel());
}

bool Win32BitsJobs::Suspend(std::string_view id) {
  ComScope com;
  ComPtr<IBackgroundCopyJob> job;
  BG_JOB_STATE state = BG_JOB_STATE_QUEUED;
  // Read back: a service that accepts the call but keeps the state must not look like success.
  return JobById(id, job) && SUCCEEDED(job->Suspend()) && SUCCEEDED(job->GetState(&state)) &&
         state == BG_JOB_STATE_SUSPENDED;
}

bool Win32BitsJobs::Resume(std::string_view id) {
  ComScope com;
  ComPtr<IBackgroundCopyJob> job;
  BG_JOB_STATE state = BG_JOB_STATE_SUSPENDED;
  // A resumed job may be queued, connecting or already transferring, so any state but suspended
  // counts as success.
  return JobById(id, job) && SUCCEEDED(job->Resume()) && SUCCEEDED(job->GetState(&state)) &&
         state != BG_JOB_STATE_SUSPENDED;
}

}  // namespace kv::win
