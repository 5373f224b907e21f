// The state of one dichotab run: its limits, tables, parameter blocks, the
// engine's caches, the export's store, the batch settings and the console's
// switches. A run_state is made when a run starts and freed when it ends;
// nothing of a run lives outside it.
//
// Code reaches the run it works for through this_run(), the run_state that a
// run_scope has made current on the calling thread. A routine takes what it
// needs once, at its start (`run_tables &rt = this_run().t;`, or a block by its
// name, `lims_blk &lims = this_run().b.lims;`), and its loops work on those
// references and on local views, never on this_run() again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dichotab/base/tables.h"
#include "dichotab/base/cache.h"
#include "dichotab/base/wide.h"
#include "dichotab/result.h"

namespace dt {

// A batch run's files and keyboard script.
struct batch_run {
  bool on = false;               // a batch run: no keyboard
  std::string data, listing;     // the two files of the command line
  std::string ordering;          // --ordering, or empty
};

// The order of the sample divisions: the classic one, level by level, or
// (groups > 0, --groups) the most heterogeneous open group first until that
// many final groups.
struct division_order {
  enum measure_t : std::uint8_t { inertia, whittaker, eigenvalue };
  int groups = 0;
  measure_t measure = inertia;
  // Each sample's species as the data file has them before the pseudospecies
  // (every couplet that a cut level at 0 would count, once each, ascending):
  // sample i's are species[at[i - 1]] .. species[at[i] - 1]. Filled for a
  // --groups run alone.
  std::vector<std::int32_t> species;
  std::vector<int> at;
  std::vector<int> freq;   // work: the species' counts in a group, 0 between uses
};

namespace exp {
// What the export keeps of a run: where it writes and whether it has. Every
// file is written from the run's result.
struct store {
  bool on = false;                    // an export was prepared
  bool written = false;
  std::string dir;
  // The synoptic table's settings, as prepare was given them.
  int synoptic_level = 0;
  double diagnostic_phi = 0.0, diagnostic_p = 0.0;
  // The report page (--report): its file, whether it was asked for and
  // written, and the original names of the key file (--names) by number,
  // with the 8-character names the key gives them (empty: none).
  std::string report;
  bool report_on = false, report_written = false;
  std::string names_file;
  std::vector<std::string> sample_key, sample_original, species_key, species_original;
};
}  // namespace exp

// Whether a run of these limits keeps the classic representations.
bool representable(const limits &l);

struct run_state {
  // Sizes every table from l and allocates them all at once, zero-filled and
  // untouched (pages that a run never writes cost no memory).
  explicit run_state(const limits &l = classic);
  ~run_state();
  run_state(const run_state &) = delete;
  run_state &operator=(const run_state &) = delete;

  // The limits; in a large run the species set-up may let the data array
  // grow (grow_data), which changes maxdat.
  limits lim;
  field_widths wide;     // the widened fields of a large run
  std::unordered_map<std::string, std::string> wide_texts;   // the formats wide made
  run_tables t;
  run_blocks b;
  engine_cache eng;
  result res;            // the classification as the stages hand it back
  exp::store exp;
  batch_run batch;
  division_order order;
  bool quiet = false;     // --quiet: the console writes nowhere
  int stop_status = 0;    // 1 once a stop's message is written
  bool keep_result = true;   // res is filled (else only what the run needs itself)
  bool notes = false;     // stops and warnings copied to the units stop_note and warn_note
  // The caller's cancel hook, asked by cancelled() at least once a division
  // and every 10000 data records; none when empty.
  std::function<bool()> cancel;
  int unasked = 0;        // data records read since the hook was last asked
  std::string refusal;    // a batch run's file refused: its one line, for the caller
  // Called by hold before the closing message (the export's note of files
  // it did not write); none when empty.
  std::function<void()> closing;

  // Reallocates the data array with maxdat words, zero-filled, keeping its
  // words 1..keep (a large run's species set-up); the fatal report when
  // memory runs out.
  void grow_data(int maxdat, int keep);

 private:
  void *mem_ = nullptr;   // the storage of every table but the data array
  void *dat_ = nullptr;   // the data array's
};

// The run of the calling thread; null between runs.
inline constinit thread_local run_state *current_run = nullptr;

inline run_state &this_run() { return *current_run; }

// The field widths of the run (see wide.h).
inline const field_widths &widths() { return current_run->wide; }

// The status of a run that its caller cancelled.
inline constexpr int st_cancelled = -2;

// Ends the run with st_cancelled when the caller's hook asks for it; records
// counts the data records read since the last call (0: a division).
void cancelled(int records = 0);

// Makes a run for the life of the scope, current on this thread; the run that
// was current before is current again afterwards.
class run_scope {
 public:
  explicit run_scope(const limits &l = classic) : run_(l), prev_(current_run) {
    current_run = &run_;
  }
  ~run_scope() { current_run = prev_; }
  run_scope(const run_scope &) = delete;
  run_scope &operator=(const run_scope &) = delete;
  run_state &run() { return run_; }

 private:
  run_state run_;
  run_state *prev_;
};

}  // namespace dt
