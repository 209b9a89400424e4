/*
 * Checks that listings of BITS jobs and WMI bindings asked through a wrapped platform are answered
 * from a stored result, and taken again when kRefreshMs has passed, when a change went through the
 * wrapper or when the clock went back. Each test wraps the fakes, opens a round with BeginRound
 * and its time, and then asks. Changes made straight in the fakes show whether an answer is stored
 * or fresh.
 */
#include "core/slow_queries.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_platform.h"

namespace kv {
namespace {

using fake::FakePlatform;

TEST(SlowQueries, ListsAgainOnlyAfterTheirPeriodOrAChange) {
  FakePlatform pc;
  pc.bits.Add("{1}", "job", "C:\\x.exe", "C:\\x.exe /run");
  pc.wmi.Add("f", "SELECT * FROM __InstanceCreationEvent", "CommandLineEventConsumer", "c", "C:\\y.exe");
  SlowQueries slow(pc.wmi, pc.bits);
  const Platform wrapped = slow.Wrap(pc.platform());
  std::vector<BitsJob> jobs;
  std::vector<WmiBinding> bindings;

  slow.BeginRound(1000);
  ASSERT_TRUE(wrapped.bits.Jobs(jobs));
  ASSERT_EQ(wrapped.wmi.Bindings(bindings), WmiListing::Listed);
  pc.bits.Add("{2}", "planted", "C:\\z.exe", "C:\\z.exe");
  // One millisecond short of the period: {2} is in the fake already but must not show yet.
  slow.BeginRound(1000 + SlowQueries::kRefreshMs - 1);
  jobs.clear();
  ASSERT_TRUE(wrapped.bits.Jobs(jobs));
  EXPECT_EQ(jobs.size(), 1u) << "the last answer, within the period";
  EXPECT_EQ(pc.bits.listCalls, 1);

  slow.BeginRound(1000 + SlowQueries::kRefreshMs);
  ASSERT_TRUE(wrapped.bits.Jobs(jobs));
  EXPECT_EQ(jobs.size(), 2u) << "taken again once the period has passed";

  // Undo cancels through the wrapper: the next round must not see the job again.
  ASSERT_TRUE(wrapped.bits.Cancel("{2}"));
  ASSERT_TRUE(wrapped.bits.Jobs(jobs));
  EXPECT_EQ(jobs.size(), 1u);
  ASSERT_TRUE(wrapped.wmi.Delete("f", "CommandLineEventConsumer", "c"));
  ASSERT_EQ(wrapped.wmi.Bindings(bindings), WmiListing::Listed);
  EXPECT_TRUE(bindings.empty());
  // One listing in the first round and one after Delete; the bindings are not asked for in
  // between.
  EXPECT_EQ(pc.wmi.listCalls, 2);
}

TEST(SlowQueries, AFailedListingIsAnsweredAsFailedUntilTakenAgain) {
  FakePlatform pc;
  pc.bits.unreachable = true;
  pc.wmi.listing = WmiListing::NotAvailable;
  SlowQueries slow(pc.wmi, pc.bits);
  const Platform wrapped = slow.Wrap(pc.platform());
  std::vector<BitsJob> jobs{BitsJob{}};
  std::vector<WmiBinding> bindings;
  slow.BeginRound(5);
  EXPECT_FALSE(wrapped.bits.Jobs(jobs));
  EXPECT_EQ(jobs.size(), 1u) << "untouched on failure";
  EXPECT_EQ(wrapped.wmi.Bindings(bindings), WmiListing::NotAvailable);
  pc.bits.unreachable = false;
  pc.bits.Add("{1}", "job", "C:\\x.exe", "C:\\x.exe");
  // The service is reachable again, but the stored failure still holds within the period.
  slow.BeginRound(6);
  EXPECT_FALSE(wrapped.bits.Jobs(jobs));
  slow.BeginRound(2);  // the clock went back: taken again
  EXPECT_TRUE(wrapped.bits.Jobs(jobs));
}

}  // namespace
}  // namespace kv
