// One formatted output statement with its values, for the many lines of the
// dialogue and the reports that go to the console, the listing or both.
#pragma once

#include <string_view>

#include "dichotab/base/run_state.h"
#include "format/fio.h"

namespace dt {

inline constexpr int kbd = 5, con = 6, lst = 9, ord = 7, dfile = 8;   // units of a run
inline constexpr int errs = 0;   // standard error
// Copies of a stop's message and of the warnings of a run that goes on, for a
// caller that asked for them (run_state::notes): held in memory by the run.
inline constexpr int stop_note = 97, warn_note = 96;

// The two units one line goes to, in the order it is written to them.
struct unit_pair {
  int first, second;
};
inline constexpr unit_pair lst_con{lst, con};   // the listing, then the console
inline constexpr unit_pair con_lst{con, lst};   // the console, then the listing

// Entries 1..n of a table, given to a statement as one value: every entry in
// turn, as a loop of items would.
template <class T> struct entries {
  const T *p;
  int n;
};
template <class T> fio::out &operator<<(fio::out &o, const entries<T> &e) {
  for (int i = 0; i < e.n; ++i) o << e.p[i];
  return o;
}

// Writes the values under fmt to unit as one statement.
template <class... T> void put(int unit, std::string_view fmt, const T &...v) {
  fio::out o(unit, fmt);
  ((o << v), ...);
  o.end();
}
// The same statement to both units of u, first to u.first.
template <class... T> void put(unit_pair u, std::string_view fmt, const T &...v) {
  put(u.first, fmt, v...);
  put(u.second, fmt, v...);
}
// A stop's message: to the listing, then to the console (with --quiet to
// standard error instead). The run then ends through hold, with exit status 1.
template <class... T> void put_stop(std::string_view fmt, const T &...v) {
  run_state &r = this_run();
  r.stop_status = 1;
  put(unit_pair{lst, r.quiet ? errs : con}, fmt, v...);
  if (r.notes) put(stop_note, fmt, v...);
}
// One empty list-directed record on the console, n times.
inline void blank_lines(int n) {
  for (int i = 0; i < n; ++i) fio::lout(con).end();
}

}  // namespace dt
