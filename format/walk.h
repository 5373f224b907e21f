// The walk through a parsed format: repeat counts, groups and reversion.
#pragma once

#include "format/parse.h"

namespace fio {

struct walk_state {          // reset at the start of every statement
  int cur = 1;               // the current entry
  int count[max_nest + 2]{}, ncount = 0;   // remaining repeats
  int ret[max_nest + 2]{}, nret = 0;       // return positions of open groups
  bool moved = false;        // some item transferred since the start
  bool pass_moved = false;   // some item transferred since the last reversion
};

inline constexpr int walk_done = 0;    // no item left: the statement may finish
inline constexpr int walk_stop = -1;   // the format takes no item: the statement stops
inline constexpr int walk_fail = -2;   // a control action failed

// Advances through the entries pf (entry i is pf[i - 1]) to the next data descriptor and takes one repetition of it.
// Control descriptors met on the way go to the sink:
//   bool control(const entry &)  performs X, T, /, P, literals, ...; false on failure
//   bool next_record()           reversion: ends (output) or skips (input) a record
//   bool idle_pass()             true when a whole pass after a reversion that
//                                took no item should stop the statement
// Returns the index of the data entry, or walk_done, walk_stop, walk_fail.
template <class Sink>
int advance(const entry *pf, walk_state &w, Sink &sink, bool item) {
  for (;;) {
    const entry &e = pf[w.cur - 1];
    switch (e.k) {
      case kind::repeat:
        w.count[w.ncount++] = e.p1;
        ++w.cur;
        break;
      case kind::group:
        w.ret[w.nret++] = e.p1;
        ++w.cur;
        break;
      case kind::data:
        if (w.count[w.ncount - 1] <= 0) {
          --w.ncount;
          ++w.cur;
          break;
        }
        if (!item) return walk_done;
        --w.count[w.ncount - 1];
        w.moved = w.pass_moved = true;
        return w.cur;
      case kind::control:
        if (e.c == code::colon) {
          if (!item) return walk_done;
        } else if (!sink.control(e)) {
          return walk_fail;
        }
        ++w.cur;
        break;
      case kind::group_end:
        if (--w.count[w.ncount - 1] > 0) {
          w.cur = w.ret[--w.nret] + 1;   // the group start pushes itself again
        } else {
          --w.ncount;
          --w.nret;
          ++w.cur;
        }
        break;
      case kind::fmt_end:
        w.ncount = w.nret = 0;
        w.cur = e.p1;
        if (!item) return walk_done;
        if (!w.moved) return walk_stop;
        if (!w.pass_moved && sink.idle_pass()) return walk_stop;
        w.pass_moved = false;
        if (!sink.next_record()) return walk_fail;
        break;
    }
  }
}

}  // namespace fio
