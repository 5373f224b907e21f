// Walks over a group's lists as the index gives them (a start and a length),
// for the passes that do the same thing to every entry. Entries are taken
// strictly in list order; the len % 8 leading ones are handled first, by a
// jump into a straight run, then whole eights: a short list pays no loop of
// its own for its remainder.
#pragma once

#include <cstdint>

namespace dt::lists {

// f(c[0]), ..., f(c[len - 1]), in that order.
template <class I, class F> inline void each(const I *c, int len, F f) {
  const I *const e = c + len;
  // The leading entries at fixed distances before the first whole eight.
  c += len & 7;
  switch (len & 7) {
    case 7: f(c[-7]); [[fallthrough]];
    case 6: f(c[-6]); [[fallthrough]];
    case 5: f(c[-5]); [[fallthrough]];
    case 4: f(c[-4]); [[fallthrough]];
    case 3: f(c[-3]); [[fallthrough]];
    case 2: f(c[-2]); [[fallthrough]];
    case 1: f(c[-1]); [[fallthrough]];
    default: break;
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
