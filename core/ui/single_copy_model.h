// What kv6 does at its start when another copy may run on the same program
// folder. kv6 rewrites aseinactive.dat and asedb.dat from memory, so two
// copies on one folder would each drop what the other deactivated: only one
// may run, whatever the session, user or spelling of the folder.
#pragma once

#include <cstddef>

#include "core/language_lines.h"

namespace kv::ui {

// The machine's side, implemented in win32/.
class ISingleCopySteps {
 public:
  virtual ~ISingleCopySteps() = default;
  // Takes the program folder's lock; false while another copy holds it (or
  // the lock cannot be had at all, which counts the same).
  virtual bool TryLock() = 0;
  // Brings the main window of the copy that runs on this folder to the front
  // when it is one of this session; false when there is none here.
  virtual bool BringRunningWindowForward() = 0;
  virtual void Wait(unsigned milliseconds) = 0;
};

enum class StartDecision {
  Run,             // this copy holds the lock
  BroughtForward,  // the running copy's window came forward; end quietly
  AnotherCopyRuns, // say so (line 185) and end
};

struct SingleCopyTiming {
  // A copy that is still ending (its window gone, its process not yet) lets
  // go of the lock within this time.
  unsigned patienceMs = 5000;
  unsigned stepMs = 100;
};

StartDecision DecideSingleCopy(ISingleCopySteps& steps, const SingleCopyTiming& timing = {});

}  // namespace kv::ui
