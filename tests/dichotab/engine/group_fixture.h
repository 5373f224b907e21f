// A group under division laid out in the run tables, for the tests of the
// ordination and refinement routines.
#pragma once

#include "tests/dichotab/engine_fixture.h"

namespace dt::testing {

inline int group_lendat = maxdat;

// The engine's arguments bound to the run tables, as the sample pass binds them.
inline class_args group_args() {
  return sample_args(nsam, ntot, group_lendat, maxind, ldtab, ldsgn, iordf);
}

// The standard tuning constants of a run, and no division result yet.
inline void standard() {
  store_constants();
  switch_.ifail = -1;
}

// A group whose items and attributes are their own global numbers, item and
// attribute weights (rrwt, ccwt) 1; lists of local attribute numbers.
// Returns M.
inline int load(item_lists lists) {
  nsam = lay_out(lists);
  int m = 0;
  for (int i = 1; i <= nsam; ++i) {
    iirow(i) = i;
    rrwt(i) = 1.0f;
  }
  for (const auto &l : lists)
    for (int j : l)
      if (j > m) m = j;
  for (int j = 1; j <= m; ++j) {
    jjcol(j) = j;
    ccwt(j) = 1.0f;
  }
  ntot = m;
  return m;
}

}  // namespace dt::testing
