// The species classification set-up: turns the result of the sample pass into
// the data of the species pass, inside the one data array.
#pragma once

#include "dichotab/driver/tables.h"

namespace dt {

// Works on the run tables with halves of h words (halfdat in a run): the
// pseudospecies lists in idat(1..h) with iaddr and iclass from the sample pass
// become the level data, (species, level) pairs of each sample ended by -1, in
// idat(1..); the species' lists of group attributes, each ended by -1, are
// written from idat(h + 1). Truncates iclass so that every group number is at
// most maxspe / 3 and returns the largest in ngmax. Sets rrwt(1..nspe) (species
// weights), y(1..nspe) (weighted frequencies), and ccwt and indpot of the
// 3 ngmax group attributes. Returns false when the data do not fit; the caller
// then stops the run for lack of array space.
bool spset(int h, int &ngmax);

}  // namespace dt
