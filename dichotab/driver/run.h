// The run driver of dichotab: start-up, the two files, the tuning constants,
// then the stages in their fixed order, each on the run's static tables; every
// end of the run, normal or on an error, goes through hold.
#pragma once

namespace dt {

[[noreturn]] void run();   // one whole run; ends through hold

}  // namespace dt
