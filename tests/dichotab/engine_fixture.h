// The engine's arguments and the item lists of a pass laid out by hand, for
// the tests of the division driver, the group codes and the division report.
#pragma once

#include <initializer_list>

#include "dichotab/engine/class_.h"
#include "tests/dichotab/support.h"

namespace dt::testing {

// The counts and switches that the engine's arguments refer to; args() binds
// them with the run tables as the sample pass does. A test sets the counts of
// its data and the switches it needs.
struct engine_counts {
  int nitem = 0, nattr = 0, lendat = maxdat, maxind = 0, ldtab = 20, ldsgn = 4, iordf = 0;
  class_args args() { return sample_args(nitem, nattr, lendat, maxind, ldtab, ldsgn, iordf); }
};

using item_lists = std::initializer_list<std::initializer_list<int>>;

// Lays the lists out back to back from idat(1), each ended by -1, as the lists
// of items offset + 1, offset + 2, ..., and sets their iaddr. Returns the
// number of lists.
inline int lay_out(item_lists ls, int offset = 0) {
  int p = 1, i = offset;
  for (const auto &l : ls) {
    iaddr(++i) = p;
    for (int t : l) idat(p++) = t;
    idat(p++) = -1;
  }
  return i - offset;
}

}  // namespace dt::testing
