// Walks over a group's lists as the index gives them (a start and a length),
// for the passes that do the same thing to every entry. Entries are taken
// strictly in list order; the len % 4 leading ones are handled first, by a
// jump into a straight run, then a four where len % 8 leaves one, then whole
// eights: a short list pays no loop of its own for its remainder. (A jump
// among eight runs costs fewer instructions but more time: it is mispredicted
// more often.)
#pragma once

#include <cstdint>

namespace dt::lists {

// f(c[0]), ..., f(c[len - 1]), in that order.
template <class I, class F> inline void each(const I *c, int len, F f) {
  const I *const e = c + len;
  // The leading entries at fixed distances before the first whole four.
  c += len & 3;
  switch (len & 3) {
    case 3: f(c[-3]); [[fallthrough]];
    case 2: f(c[-2]); [[fallthrough]];
    case 1: f(c[-1]); [[fallthrough]];
    default: break;
  }
  if (len & 4) {
    f(c[0]);
    f(c[1]);
    f(c[2]);
    f(c[3]);
    c += 4;
  }
  for (; c != e; c += 8) {
    f(c[0]);
    f(c[1]);
    f(c[2]);
    f(c[3]);
    f(c[4]);
    f(c[5]);
    f(c[6]);
    f(c[7]);
  }
}

// The sum of t[c[0]], ..., t[c[len - 1]], added one term at a time in that
// order.
template <class I> inline float sum(const float *t, const I *c, int len) {
  float s = 0.0f;
  each(c, len, [&](I k) { s += t[k]; });
  return s;
}

}  // namespace dt::lists
