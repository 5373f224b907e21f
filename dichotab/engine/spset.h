// The species classification set-up: turns the result of the sample pass into
// the data of the species pass, inside the one data array.
#pragma once

#include "dichotab/base/run_state.h"
#include "dichotab/base/tables.h"

namespace dt {

// The tables of the species set-up, the run's in a run (spset_tables).
struct spset_args {
  int nsam = 0, nspe = 0;
  vec<std::int32_t> idat, iaddr, iclass, indpot;
  vec<float> y, ccwt, rrwt;
  vec<std::int32_t> iirow, izone, jjcol;   // work
  vec<float> grptot, grpocc;               // work, maxgrp entries
};
inline spset_args spset_tables() {
  run_tables &t = this_run().t;
  return {.nsam = t.nsam, .nspe = t.nspe, .idat = view(t.idat), .iaddr = view(t.iaddr),
          .iclass = view(t.iclass), .indpot = view(t.indpot), .y = view(t.y),
          .ccwt = view(t.ccwt), .rrwt = view(t.rrwt), .iirow = view(t.iirow),
          .izone = view(t.izone), .jjcol = view(t.jjcol), .grptot = view(t.grptot),
          .grpocc = view(t.grpocc)};
}

// Works on the tables of a with halves of h words (halfdat in a run): the
// pseudospecies lists in idat(1..h) with iaddr and iclass from the sample pass
// become the level data, (species, level) pairs of each sample ended by -1, in
// idat(1..); the species' lists of group attributes, each ended by -1, are
// written from idat(h + 1). Truncates iclass so that every group number is at
// most maxspe / 3 and returns the largest in ngmax. Sets rrwt(1..nspe) (species
// weights), y(1..nspe) (weighted frequencies), and ccwt and indpot of the
// 3 ngmax group attributes. Returns false when the data do not fit; the caller
// then stops the run for lack of array space.
bool spset(const spset_args &a, int h, int &ngmax);
inline bool spset(int h, int &ngmax) { return spset(spset_tables(), h, ngmax); }

}  // namespace dt
