#include "core/ui/single_copy_model.h"

namespace kv::ui {

StartDecision DecideSingleCopy(ISingleCopySteps& steps, const SingleCopyTiming& timing) {
  const unsigned step = timing.stepMs != 0 ? timing.stepMs : 1;
  for (unsigned waited = 0;; waited += step) {
    if (steps.TryLock()) return StartDecision::Run;
    // A window of this session: the user meant that copy.
    if (steps.BringRunningWindowForward()) return StartDecision::BroughtForward;
    if (waited >= timing.patienceMs) return StartDecision::AnotherCopyRuns;
    steps.Wait(step);
  }
}

}  // namespace kv::ui
