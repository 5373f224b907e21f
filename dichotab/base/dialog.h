// The start-up screens, the prompt, the closing sequence and the numeric
// answer primitives of the console dialogue.
#pragma once

#include <string_view>

#include "dichotab/base/put.h"
#include "dichotab/base/tables.h"

namespace dt {

void screen();               // start-up screens; waits twice for Return
void prompt();               // " > " left on the input line
// The closing sequence of every run: exit status 0, or 1 after a stop's message.
[[noreturn]] void hold();
// Reads one typed line under (A20): its first 20 characters, blank-padded.
void read20(char (&ans)[20]);
// Echoes a file name under (1X,A20); a longer one (a batch run's) whole.
void echo_name(int unit, std::string_view name);
// The same to both units of u, first to u.first.
void echo_name(unit_pair u, std::string_view name);

// One integer answer with limits and a default.
void para(int &ival, int imin, int imax, int idef);
// nval integers, or the default of all ones.
void vpara(vec<std::int32_t> ivec, int nval, int imin, int imax);
// Sets to 0 the flags (1..nflag) of the items the user names.
void omit(vec<std::int32_t> iflag, int nflag);

}  // namespace dt
