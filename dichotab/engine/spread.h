// How heterogeneous a group of samples is, on the species the data file gives
// them (presence or absence alone): the measures that rank the open groups of
// a --groups run.
#pragma once

#include <cstdint>

#include "dichotab/base/tables.h"

namespace dt {

// Keeps each of the nsam samples' species from the couplets in idat (species,
// abundance code; -1 ends a sample), before the pseudospecies replace them.
void record_presences(int nsam, vec<std::int32_t> idat);

// Of the n samples iirow(1..n) (run numbers): the total inertia of their
// samples-by-species presence table (whittaker false), or the number of
// species present over the mean number per sample, minus 1 (whittaker true);
// 0 for fewer than two samples. Both in double precision, then rounded to 12
// significant digits (0 below 1e-10), so that equal heterogeneities tie.
double spread(vec<std::int32_t> iirow, int n, bool whittaker);

}  // namespace dt
