// The converter run: a condensed data file in, a database file out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "triplout/stores.h"

namespace tri {

inline constexpr int indat = 3;   // the condensed data file
inline constexpr int iout = 10;   // the database file
inline constexpr int kbd = 5, con = 6;   // the keyboard, the console
inline constexpr int errs = 0;    // standard error

// A batch run: the file names take the place of the two name answers (any
// length), and the keyboard is a script of Returns.
struct batch_run {
  bool on = false;
  std::string input, output;   // output empty: the default SAMPLES.DAT
};

// How a caller asks a run to end: a flag it sets, or a function answering
// true; either may be empty.
struct cancel_hook {
  const std::atomic<bool> *flag = nullptr;
  std::function<bool()> ask;
  bool operator()() const {
    return (flag != nullptr && flag->load(std::memory_order_relaxed)) || (ask && ask());
  }
};
inline constexpr int cancel_every = 10000;        // data records and name cards between two looks
inline constexpr int status_interrupted = 130;    // the status of a cancelled run

// The state of one run: made when the run starts, gone when it ends.
struct run_state {
  explicit run_state(const limits &l = classic) : s(l) {}
  stores s;                    // the name stores and the record's couplets
  std::int32_t isam = 0;       // the sample number of the data record last read
  batch_run batch;
  bool quiet = false;          // nothing on the console; a stop's message to standard error
  // No limit but memory: the data are looked over before the first pass,
  // and the stores and the console's number fields sized from them.
  bool large = false;
  cancel_hook cancel;
  int unasked = 0;             // records and cards read since the hook was last asked
  bool interrupted = false;    // the run ended at the hook
  std::string refusal;         // a batch run's file that did not open: its one-line refusal
};

// A batch run whose file does not open: "triplout: FILE: REASON" kept in
// rs.refusal for the caller to write, and the end of the run with status 2.
[[noreturn]] void refuse_file(run_state &rs, std::string_view name, int st);

// One whole run, from the banner to the closing sequence; never returns.
[[noreturn]] void triplo(run_state &rs);

// The closing sequence: the closing message, then a wait for the Return key
// (an input that has ended counts as Return).
void hold();

}  // namespace tri
