// One formatted output statement with its values, for the many lines of the
// dialogue and the reports that go to the console, the listing or both.
#pragma once

#include <string_view>

#include "format/fio.h"

namespace dt {

inline constexpr int kbd = 5, con = 6, lst = 9, ord = 7, dfile = 8;   // units of a run
inline constexpr int errs = 0;   // standard error

inline constinit bool quiet = false;     // --quiet: the console writes nowhere
inline constinit int stop_status = 0;    // 1 once a stop's message is written

// Writes the values under fmt to unit as one statement.
template <class... T> void put(int unit, std::string_view fmt, const T &...v) {
  fio::out o(unit, fmt);
  ((o << v), ...);
  o.end();
}
// The same line to the listing, then to the console.
template <class... T> void put2(std::string_view fmt, const T &...v) {
  put(lst, fmt, v...);
  put(con, fmt, v...);
}
// A stop's message: to the listing, then to the console (with --quiet to
// standard error instead). The run then ends through hold, with exit status 1.
template <class... T> void put_stop(std::string_view fmt, const T &...v) {
  stop_status = 1;
  put(lst, fmt, v...);
  put(quiet ? errs : con, fmt, v...);
}
// One empty list-directed record on the console, n times.
inline void blank_lines(int n) {
  for (int i = 0; i < n; ++i) fio::lout(con).end();
}

}  // namespace dt
