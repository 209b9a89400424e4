// The guard's WMI and BITS listings, taken again once a minute: each is a call
// into another service that costs tens to hundreds of milliseconds (measured
// under Wine: WMI 16 ms, BITS 213 ms a call), while every other place of a
// round costs a few. Between two listings the last answer is given again, so
// the entries neither vanish nor come back in the comparison. A change made
// through them (Delete, Cancel, Suspend, Resume) is passed on and the next
// listing is taken fresh. The guard's own changes go through its entry
// operations on the plain platform (the alert's Undo), or through kv6 (which
// then asks for a new snapshot): the guard calls TakeFresh after each alert
// and before each new snapshot, so neither lists what is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/platform.h"

namespace kv {

class SlowQueries {
 public:
  static constexpr uint64_t kRefreshMs = 60'000;

  SlowQueries(IWmiSubscriptions& wmi, IBitsJobs& bits) : wmi_(wmi, now_), bits_(bits, now_) {}
  SlowQueries(const SlowQueries&) = delete;
  SlowQueries& operator=(const SlowQueries&) = delete;

  // The time of the round about to scan (a monotonic clock in milliseconds).
  void BeginRound(uint64_t nowMs) { now_ = nowMs; }
  // Both listings are taken again at their next call, whatever their age.
  void TakeFresh() {
    wmi_.TakeFresh();
    bits_.TakeFresh();
  }
  // The platform with these two listings in place of its own.
  Platform Wrap(const Platform& platform);

 private:
  class Wmi final : public IWmiSubscriptions {
   public:
    Wmi(IWmiSubscriptions& inner, const uint64_t& now) : inner_(inner), now_(now) {}
    WmiListing Bindings(std::vector<WmiBinding>& bindings) override;
    bool Delete(std::string_view filterName, std::string_view consumerClass, std::string_view consumerName) override;
    void TakeFresh() { takenAt_.reset(); }

   private:
    IWmiSubscriptions& inner_;
    const uint64_t& now_;
    std::optional<uint64_t> takenAt_;
    WmiListing listing_ = WmiListing::Failed;
    std::vector<WmiBinding> bindings_;
  };
  class Bits final : public IBitsJobs {
   public:
    Bits(IBitsJobs& inner, const uint64_t& now) : inner_(inner), now_(now) {}
    bool Jobs(std::vector<BitsJob>& jobs) override;
    bool Cancel(std::string_view id) override;
    bool Suspend(std::string_view id) override;
    bool Resume(std::string_view id) override;
    void TakeFresh() { takenAt_.reset(); }

   private:
    IBitsJobs& inner_;
    const uint64_t& now_;
    std::optional<uint64_t> takenAt_;
    bool listed_ = false;
    std::vector<BitsJob> jobs_;
  };

  uint64_t now_ = 0;
  Wmi wmi_;
  Bits bits_;
};

}  // namespace kv
