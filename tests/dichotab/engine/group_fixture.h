// A group under division laid out in the run tables, for the tests of the
// ordination and refinement routines.
#pragma once

#include <initializer_list>

#include "dichotab/engine/class_.h"
#include "tests/dichotab/support.h"

namespace dt::testing {

inline int group_lendat = maxdat;

// The engine's arguments bound to the run tables, as the sample pass binds them.
inline class_args group_args() {
  return sample_args(nsam, ntot, group_lendat, maxind, ldtab, ldsgn, iordf);
}

// The standard tuning constants of a run, and no division result yet.
inline void standard() {
  standard_constants();
  switch_.ifail = -1;
}

// A group whose items and attributes are their own global numbers, item and
// attribute weights (rrwt, ccwt) 1; lists of local attribute numbers.
// Returns M.
inline int load(std::initializer_list<std::initializer_list<int>> lists) {
  int k = 1, i = 0, m = 0;
  for (const auto &l : lists) {
    ++i;
    iirow(i) = i;
    iaddr(i) = k;
    rrwt(i) = 1.0f;
    for (int j : l) {
      idat(k++) = j;
      if (j > m) m = j;
    }
    idat(k++) = -1;
  }
  nsam = i;
  for (int j = 1; j <= m; ++j) {
    jjcol(j) = j;
    ccwt(j) = 1.0f;
  }
  ntot = m;
  return m;
}

}  // namespace dt::testing
