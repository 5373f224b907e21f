// A decimal number (significant digits and a power of ten) rounded to the
// nearest single or double.
#pragma once

namespace fio {

inline constexpr int max_sig = 40;   // significant digits retained on input

// The value of (neg ? -1 : 1) * 0.sig... as digits sig[0..nsig) times 10^exp10,
// where sig holds no leading zero.
float to_float(bool neg, const char *sig, int nsig, long long exp10);
double to_double(bool neg, const char *sig, int nsig, long long exp10);

}  // namespace fio
