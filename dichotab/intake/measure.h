// The first pass of a large run: the data file read as the intake reads it,
// for the sizes of the run's tables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dt {

// What the data records of a condensed data file hold, read up to the record
// of sample 0 or the first record the intake would stop at (a read that
// fails, a number out of order or negative, an abundance too large): the
// run then stops there as well, within what was counted.
struct data_extent {
  std::int64_t last_sample = 0;   // the highest sample number
  std::int64_t max_species = 0;   // the highest species number of a couplet
  std::int64_t couplets = 0;      // couplets of a species number above 0
  std::int64_t runs = 0;          // sample runs: a new sample number, or the end
  std::int64_t entries = 0;       // pseudospecies entries of the couplets at the cut levels
  std::int64_t pseudospecies = 0; // the pseudospecies: each species' highest level count
};

// Reads the file name (or, when text is not null, that text as the file
// name) on a context of its own: nothing is written and nothing of the run
// is touched. icut holds the cut levels x 1000, non-decreasing. cancel (when
// not empty) is asked every 10000 records: true ends the pass there, and the
// run that follows is cancelled within as many records.
data_extent measure(const std::string &name, const std::string *text,
                    const std::vector<std::int32_t> &icut, const std::function<bool()> &cancel);

}  // namespace dt
