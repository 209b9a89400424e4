#include "core/ui/single_copy_model.h"

#include <gtest/gtest.h>


namespace kv::ui {
namespace {

// The lock is free after `freeAfter` tries (-1: never); a window of this
// session is there or not.
struct ScriptedSteps : ISingleCopySteps {
  int freeAfter = 0;
  bool windowHere = false;
  int tries = 0;
  unsigned waited = 0;
  int windowLooks = 0;

  bool TryLock() override { return tries++ >= freeAfter && freeAfter >= 0; }
  bool BringRunningWindowForward() override {
    ++windowLooks;
    return windowHere;
  }
  void Wait(unsigned milliseconds) override { waited += milliseconds; }
};

TEST(SingleCopy, OneCopyPerFolderWithPatienceForOneThatIsEnding) {
  struct Case {
    const char* name;
    int freeAfter;
    bool windowHere;
    StartDecision decision;
    unsigned waited;
  };
  const Case cases[] = {
      {"alone", 0, false, StartDecision::Run, 0},
      {"a copy in this session", -1, true, StartDecision::BroughtForward, 0},
      // Its window is gone, its process not yet: wait until it lets go.
      {"a copy still ending", 12, false, StartDecision::Run, 1200},
      {"a copy of another session or user", -1, false, StartDecision::AnotherCopyRuns, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSteps steps;
    steps.freeAfter = c.freeAfter;
    steps.windowHere = c.windowHere;
    EXPECT_EQ(DecideSingleCopy(steps), c.decision);
    EXPECT_EQ(steps.waited, c.waited);
  }
}

TEST(SingleCopy, AZeroStepStillEnds) {
  ScriptedSteps steps;
  steps.freeAfter = -1;
  EXPECT_EQ(DecideSingleCopy(steps, SingleCopyTiming{3, 0}), StartDecision::AnotherCopyRuns);
  EXPECT_EQ(steps.tries, 4);
}

}  // namespace
}  // namespace kv::ui
