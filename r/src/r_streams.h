// Read before every source of the package (-include): what the suite's
// code writes to the process's standard output or standard error goes to R's
// console, the only place a package may write.
#pragma once

#include <cstdio>
#include <stdio.h>

extern "C" std::FILE *dichotab_r_stream(int fd);   // 1 R's output, 2 R's messages

#undef stdout
#undef stderr
#define stdout (dichotab_r_stream(1))
#define stderr (dichotab_r_stream(2))
