// Decimal to binary: an exact path for short numbers, the C library's
// correctly rounded conversion for the rest.
#include "format/decimal.h"

#include <cstdlib>

namespace fio {
namespace {

// The text "[-]digitsE<exp>" for the library's conversion.
int text(char *t, bool neg, const char *sig, int nsig, long long exp10) {
  int k = 0;
  if (neg) t[k++] = '-';
  for (int j = 0; j < nsig; ++j) t[k++] = sig[j];
  t[k++] = 'e';
  unsigned long long e = exp10 < 0 ? 0ull - static_cast<unsigned long long>(exp10) : static_cast<unsigned long long>(exp10);
  if (exp10 < 0) t[k++] = '-';
  char r[24];
  int n = 0;
  do {
    r[n++] = static_cast<char>('0' + e % 10);
    e /= 10;
  } while (e != 0);
  while (n > 0) t[k++] = r[--n];
  t[k] = '\0';
  return k;
}

constexpr double dpow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// With an integer significand exactly representable and a power of ten that
// is exact too, one rounded multiplication or division gives the nearest value.
float to_float(bool neg, const char *sig, int nsig, long long exp10) {
  if (nsig == 0) return neg ? -0.0f : 0.0f;
  if (nsig <= 7 && exp10 >= -10 && exp10 <= 10) {
    long m = 0;
    for (int j = 0; j < nsig; ++j) m = m * 10 + (sig[j] - '0');
    return short_float(neg, m, exp10);
  }
  char t[max_sig + 32];
  text(t, neg, sig, nsig, exp10);
  return std::strtof(t, nullptr);
}

double to_double(bool neg, const char *sig, int nsig, long long exp10) {
  if (nsig == 0) return neg ? -0.0 : 0.0;
  if (nsig <= 15 && exp10 >= -22 && exp10 <= 22) {
    long long m = 0;
    for (int j = 0; j < nsig; ++j) m = m * 10 + (sig[j] - '0');
    double v = static_cast<double>(m);   // below 2^53: exact
    v = exp10 < 0 ? v / dpow10[-exp10] : v * dpow10[exp10];
    return neg ? -v : v;
  }
  char t[max_sig + 32];
  text(t, neg, sig, nsig, exp10);
  return std::strtod(t, nullptr);
}

}  // namespace fio
