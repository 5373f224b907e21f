// Fixed-point text of a non-negative double, exactly as the C library's
// "%#.*f" writes it (rounding to nearest, exact ties to even).
#pragma once

namespace fio {

// Writes the text of a (not negative) with d decimals into buf of cap bytes
// (cap at least d + 320) and returns its length.
int fixed(double a, int d, char *buf, long cap);

}  // namespace fio
