// A decimal number (significant digits and a power of ten) rounded to the
// nearest single or double.
#pragma once

namespace fio {

inline constexpr int max_sig = 40;   // significant digits retained on input

// The value of (neg ? -1 : 1) times the integer that the digits sig[0..nsig)
// write, times 10^exp10, where sig holds no leading zero.
float to_float(bool neg, const char *sig, int nsig, long long exp10);
double to_double(bool neg, const char *sig, int nsig, long long exp10);
// The exact path of to_float: the integer significand m of at most 7 digits
// (below 2^24, so exact as a float) times 10^exp10 for exp10 in -10..10, one
// rounded multiplication or division.
inline constexpr float float_pow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
inline float short_float(bool neg, long m, long long exp10) {
  float v = static_cast<float>(m);
  v = exp10 < 0 ? v / float_pow10[-exp10] : v * float_pow10[exp10];
  return neg ? -v : v;
}

}  // namespace fio
