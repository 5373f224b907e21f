// The walk through a parsed format: repeat counts, groups and reversion.
#pragma once

#include <type_traits>

#include "format/parse.h"

namespace fio {

// Positions, pending moves and skips are held in 64-bit arithmetic that
// saturates at +-2^62: far beyond any record, so a position past a record's
// end is simply past the end, and no sum of counts from a format can wrap.
inline constexpr long long pos_cap = 1LL << 62;
constexpr long long sat(long long v) { return v > pos_cap ? pos_cap : v < -pos_cap ? -pos_cap : v; }
// a + b for a, b within +-2^62 (and a count added to them): the sum cannot wrap.
constexpr long long sat_add(long long a, long long b) {
  long long r = 0;
  if (__builtin_add_overflow(a, b, &r)) return a > 0 ? pos_cap : -pos_cap;
  return sat(r);
}

// A repeated group whose pass transfers no item is not walked one repeat at a
// time: passes that leave the state unchanged end the repeats at once, and
// passes that move the position by the same amount each time, clear of any
// limit (a clamp at column 1, the record end, the saturation bound), are
// added up in one step. A sink that supports this derives from fold_sink and
// keeps its counters up to date:
//   events    every action whose effect does not simply shift with the position
//             (a clamp, a saturation, T, a record or character taken or written)
//   progress  every record or character taken or written
//   mlo, mhi  the least distance, over the values seen, to a lower limit
//             (clamp, record end) and to the saturation bound
//   snap(s)   the state the passes act on: positions a and b, and the rest
//   shift(da, db)  adds da and db to the two positions
struct fold_snap {
  long long a = 0, b = 0;       // the two positions a pass may move
  long long o[6]{};             // everything else that a pass may set
  friend bool operator==(const fold_snap &, const fold_snap &) = default;
};
struct fold_sink {
  long long events = 0, progress = 0;
  long long mlo = pos_cap, mhi = pos_cap;
  void lo(long long v) { if (v < mlo) mlo = v; }
  void hi(long long v) {
    long long d = pos_cap - (v < 0 ? -v : v);
    if (d < mhi) mhi = d;
  }
};

struct walk_state {          // reset at the start of every statement
  bool fold = true;          // repeats are folded (off: every repeat walked, the
                             // reference the tests compare the folded walk with)
  int cur = 1;               // the current entry
  int count[max_nest + 2]{}, ncount = 0;   // remaining repeats
  int ret[max_nest + 2]{}, nret = 0;       // return positions of open groups
  bool moved = false;        // some item transferred since the start
  bool pass_moved = false;   // some item transferred since the last reversion
  long long taken = 0;       // items transferred so far
  bool again = false;        // the group start is entered for a further pass
};

// Folding: per open group, the state at the start of its current pass. Every
// field is set when the group's first pass begins, before it is read, so the
// frames are kept outside the walk state (one walk is in progress at a time
// in a run: the frames are the run's) and starting a statement does not
// clear them.
struct fold_pass {
  long long taken, events, progress;
  fold_snap start;
  bool took;                 // the previous pass took an item: so does this one, or
                             // the walk ends inside it (the same descriptors come in
                             // the same order), and there is nothing to fold
  bool have_prev;            // the previous pass was clear of limits and moved by da, db
  long long da, db;
  long long saved_lo, saved_hi, acc_lo, acc_hi;
};
inline constexpr int fold_levels = max_nest + 2;
fold_pass *fold_frames();   // the current run's fold_levels frames

inline constexpr int walk_done = 0;    // no item left: the statement may finish
inline constexpr int walk_stop = -1;   // the format takes no item: the statement stops
inline constexpr int walk_fail = -2;   // a control action failed

namespace detail {

inline long long mag(long long v) { return v < 0 ? -v : v; }

template <class Sink>
void pass_begins(walk_state &w, Sink &s, int lvl) {
  fold_pass &f = fold_frames()[lvl];
  if (!w.again) {
    f.took = false;
    f.have_prev = false;
    f.saved_lo = s.mlo;
    f.saved_hi = s.mhi;
    f.acc_lo = f.acc_hi = pos_cap;
  }
  w.again = false;
  s.mlo = s.mhi = pos_cap;
  f.taken = w.taken;
  if (f.took) return;   // no start state needed
  f.events = s.events;
  f.progress = s.progress;
  f.start = fold_snap{};
  s.snap(f.start);
}

// At the end of a pass of group lvl that has *left further repeats: folds what
// can be folded. A pass that transferred no item is followed by passes that
// transfer none either, since the same descriptors are met in the same order.
template <class Sink>
void pass_ends(walk_state &w, Sink &s, int lvl, int &left) {
  fold_pass &f = fold_frames()[lvl];
  long long plo = s.mlo, phi = s.mhi;
  if (left > 0 && w.taken == f.taken && f.took) {
    f.have_prev = false;   // no start state was kept: walked, not folded
  } else if (left > 0 && w.taken == f.taken) {
    fold_snap now;
    s.snap(now);
    bool quiet = s.progress == f.progress;
    bool clear = s.events == f.events;
    bool same_rest = true;
    for (int i = 0; i < 6; ++i) same_rest = same_rest && now.o[i] == f.start.o[i];
    if (quiet && now == f.start) {
      left = 0;                       // the rest of the passes change nothing
    } else if (clear && same_rest) {
      long long da = now.a - f.start.a, db = now.b - f.start.b;
      long long dab = 0;
      bool wide = __builtin_add_overflow(da, db, &dab) || mag(da) >= pos_cap || mag(db) >= pos_cap ||
                  mag(dab) >= pos_cap;   // a shift that large is walked, not folded
      if (f.have_prev && !wide && da == f.da && db == f.db) {
        long long d = mag(da);
        if (mag(db) > d) d = mag(db);
        if (mag(dab) > d) d = mag(dab);
        bool up = da >= 0 && db >= 0;
        long long m = up ? phi : (plo < phi ? plo : phi);
        long long n = m / d;
        if (n > left) n = left;
        if (n > 0) {
          s.shift(n * da, n * db);
          left -= static_cast<int>(n);
          if (!up) plo -= n * d;
          phi -= n * d;
        }
      }
      f.have_prev = true;
      f.da = da;
      f.db = db;
    } else {
      f.have_prev = false;
    }
  }
  f.took = w.taken != f.taken;
  if (plo < f.acc_lo) f.acc_lo = plo;
  if (phi < f.acc_hi) f.acc_hi = phi;
  if (left > 0) {
    w.again = true;
  } else {
    s.mlo = f.saved_lo < f.acc_lo ? f.saved_lo : f.acc_lo;
    s.mhi = f.saved_hi < f.acc_hi ? f.saved_hi : f.acc_hi;
  }
}

// Takes one repetition of the data entry the walk stands at (it has one left)
// and returns its index; after the last one the walk moves past it at once.
inline int take(walk_state &w) {
  int k = w.cur;
  if (--w.count[w.ncount - 1] == 0) {
    --w.ncount;
    ++w.cur;
  }
  ++w.taken;
  w.moved = w.pass_moved = true;
  return k;
}

// The steps walk_on and advance share. A repeat count: pushed, and a data
// entry right after it taken at once, as the next step would (its index; 0
// when there is none to take).
inline int push_count(const entry *pf, walk_state &w, const entry &e, bool item) {
  w.count[w.ncount++] = e.p1;
  ++w.cur;
  if (item && e.p1 > 0 && pf[w.cur - 1].k == kind::data) return take(w);
  return 0;
}

// A data entry whose repeats are used up: popped, and the walk moves past it.
inline bool used_up(walk_state &w) {
  if (w.count[w.ncount - 1] > 0) return false;
  --w.ncount;
  ++w.cur;
  return true;
}

// The end of a pass of the innermost group, with left repeats still to come:
// back to the group start, which pushes itself again, or past the group.
inline void end_pass(walk_state &w, int left) {
  if (left > 0) {
    w.cur = w.ret[--w.nret] + 1;
  } else {
    --w.ncount;
    --w.nret;
    ++w.cur;
  }
}

}  // namespace detail

// Takes one more repetition of the data entry the walk stands at, when it has
// one left: the commonest step of a walk, which needs no sink. Returns the
// index of the entry, or 0 (advance takes over).
inline int take_here(const entry *pf, walk_state &w) {
  if (pf[w.cur - 1].k != kind::data || w.count[w.ncount - 1] <= 0) return 0;
  return detail::take(w);
}

namespace detail {

// The walk of advance (below) through every kind of entry.
template <class Sink>
[[gnu::noinline]] int walk_on(const entry *pf, walk_state &w, Sink &sink, bool item) {
  constexpr bool folds = std::is_base_of_v<fold_sink, Sink>;
  for (;;) {
    const entry &e = pf[w.cur - 1];
    switch (e.k) {
      case kind::repeat:
        if (int k = detail::push_count(pf, w, e, item)) return k;
        break;
      case kind::group:
        // A group whose every pass takes an item is never folded. Leaving out
        // its bookkeeping leaves mlo and mhi as the minima over all its
        // passes, the value its end would restore, and `again` unset.
        if constexpr (folds) {
          if (w.fold && e.p2 == 0) detail::pass_begins(w, sink, w.nret);
        }
        w.ret[w.nret++] = e.p1;
        ++w.cur;
        break;
      case kind::data:
        if (detail::used_up(w)) break;
        if (!item) return walk_done;
        return detail::take(w);
      case kind::control:
        if (e.c == code::colon) {
          if (!item) return walk_done;
        } else if (!sink.control(e)) {
          return walk_fail;
        }
        ++w.cur;
        break;
      case kind::group_end: {
        int &left = w.count[w.ncount - 1];
        --left;
        if constexpr (folds) {
          if (w.fold && e.p2 == 0) detail::pass_ends(w, sink, w.nret - 1, left);
        }
        detail::end_pass(w, left);
        break;
      }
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

}  // namespace detail

// Advances through the entries pf (entry i is pf[i - 1]) to the next data descriptor and takes one repetition of it.
// Control descriptors met on the way go to the sink:
//   bool control(const entry &)  performs X, T, /, P, literals, ...; false on failure
//   bool next_record()           reversion: ends (output) or skips (input) a record
//   bool idle_pass()             true when a whole pass after a reversion that
//                                took no item should stop the statement
// Returns the index of the data entry, or walk_done, walk_stop, walk_fail.
//
// The steps met most often, from one item to the next inside a record, are
// taken here as walk_on takes them; a group with folding bookkeeping, a
// colon and a reversion go to walk_on, which carries on from the same state.
template <class Sink>
inline int advance(const entry *pf, walk_state &w, Sink &sink, bool item) {
  constexpr bool folds = std::is_base_of_v<fold_sink, Sink>;
  for (;;) {
    const entry &e = pf[w.cur - 1];
    switch (e.k) {
      case kind::repeat:
        if (int k = detail::push_count(pf, w, e, item)) return k;
        break;
      case kind::data:
        if (detail::used_up(w)) break;
        if (!item) return walk_done;
        return detail::take(w);
      case kind::control:
        if (e.c == code::colon) return detail::walk_on(pf, w, sink, item);
        if (!sink.control(e)) return walk_fail;
        ++w.cur;
        break;
      case kind::group:
        if (folds && w.fold && e.p2 == 0) return detail::walk_on(pf, w, sink, item);
        w.ret[w.nret++] = e.p1;
        ++w.cur;
        break;
      case kind::group_end:
        if (folds && w.fold && e.p2 == 0) return detail::walk_on(pf, w, sink, item);
        detail::end_pass(w, --w.count[w.ncount - 1]);
        break;
      case kind::fmt_end:
        if (item) return detail::walk_on(pf, w, sink, item);
        w.ncount = w.nret = 0;   // the statement ends here
        w.cur = e.p1;
        return walk_done;
      default: return detail::walk_on(pf, w, sink, item);
    }
  }
}

}  // namespace fio
