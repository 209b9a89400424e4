/*
 * Answers WMI and BITS listings from a stored copy until it is sixty seconds old; both wrappers
 * read the one clock value that BeginRound sets, so a round must set it before it scans.
 */
#include "core/slow_queries.h"

namespace kv {

namespace {

// Due when never taken, after a change, or once the period has passed (also
// when the clock went back, as after a restart of the counter).
bool Due(const std::optional<uint64_t>& takenAt, uint64_t now) {
  // A listing taken at 100000 still serves at 159999 and is due at 160000.
  return !takenAt || now < *takenAt || now - *takenAt >= SlowQueries::kRefreshMs;
}

}  // namespace

Platform SlowQueries::Wrap(const Platform& p) {
  // The result refers to this object's own wrappers, so it must not outlive the SlowQueries.
  return Platform{p.registry, p.profiles, p.files,      p.shell, p.system, p.processes, p.tasks,
                  p.services, p.exact,    p.ownPriority, wmi_,   bits_,    p.signatures};
}

WmiListing SlowQueries::Wmi::Bindings(std::vector<WmiBinding>& bindings) {
  if (Due(takenAt_, now_)) {
    std::vector<WmiBinding> fresh;
    listing_ = inner_.Bindings(fresh);
    bindings_ = std::move(fresh);
    // Set after a failed listing too, so the failure is given again for the period instead of
    // being retried on each call.
    takenAt_ = now_;
  }
  if (listing_ == WmiListing::Listed) bindings = bindings_;
  return listing_;
}

bool SlowQueries::Wmi::Delete(std::string_view filterName, std::string_view consumerClass,
                              std::string_view consumerName) {
  // Reset whether or not the deletion succeeds.
  takenAt_.reset();
  return inner_.Delete(filterName, consumerClass, consumerName);
}

bool SlowQueries::Bits::Jobs(std::vector<BitsJob>& jobs) {
  if (Due(takenAt_, now_)) {
    std::vector<BitsJob> fresh;
    listed_ = inner_.Jobs(fresh);
    jobs_ = std::move(fresh);
    takenAt_ = now_;
  }
  // After a failed listing the caller's vector stays untouched.
  if (listed_) jobs = jobs_;
  return listed_;
}

bool SlowQueries::Bits::Cancel(std::string_view id) {
  takenAt_.reset();
  return inner_.Cancel(id);
}

bool SlowQueries::Bits::Suspend(std::string_view id) {
  takenAt_.reset();
  return inner_.Suspend(id);
}

bool SlowQueries::Bits::Resume(std::string_view id) {
  takenAt_.reset();
  return inner_.Resume(id);
}

}  // namespace kv
