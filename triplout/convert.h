// The converter run: a condensed data file in, a database file out.
#pragma once

#include <string>
#include <string_view>

namespace tri {

inline constexpr int indat = 3;   // the condensed data file
inline constexpr int iout = 10;   // the database file
inline constexpr int kbd = 5, con = 6;   // the keyboard, the console
inline constexpr int errs = 0;    // standard error

// A batch run: the file names of the command line take the place of the two
// name answers (any length), and the keyboard is a script of Returns.
struct batch_run {
  bool on = false;
  std::string input, output;   // output empty: the default SAMPLES.DAT
};
extern batch_run batch;
extern bool quiet;   // --quiet: nothing on the console; a stop's message to standard error

// A batch run whose file does not open: "triplout: FILE: REASON" on standard
// error; whatever the run has created is removed; exit status 2.
[[noreturn]] void refuse_file(std::string_view name, int st);

// One whole run, from the banner to the closing sequence; never returns.
[[noreturn]] void triplo();

// The closing sequence: the closing message, then a wait for the Return key
// (an input that has ended counts as Return).
void hold();

}  // namespace tri
