// Fixed-point conversion: an exact integer path for the values the programs
// print (single-precision values and integers, up to 9 decimals), and the C
// library's conversion for everything else.
#include "format/fixed.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace fio {
namespace {

constexpr std::uint64_t pow10[] = {1ull,         10ull,         100ull,         1000ull,
                                   10000ull,     100000ull,     1000000ull,     10000000ull,
                                   100000000ull, 1000000000ull};

}  // namespace

int fixed(double a, int d, char *buf, long cap) {
  if (std::isfinite(a) && d >= 0 && d <= 9 && a < 1e9) {
    // a = m * 2^e with m an integer of at most 32 bits.
    int e = 0;
    double f = std::frexp(a, &e);
    std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    e -= 53;
    while (m != 0 && (m & 1) == 0) {
      m >>= 1;
      ++e;
    }
    if (m < (1ull << 32)) {
      std::uint64_t p = m * pow10[d];   // below 2^62
      std::uint64_t n;                  // a * 10^d rounded, ties to even
      if (e >= 0) {
        n = p << e;                     // a < 1e9: n stays below 1e18
      } else if (e <= -63) {
        n = 0;                          // below a half
      } else {
        int s = -e;
        std::uint64_t q = p >> s, r = p & ((1ull << s) - 1), half = 1ull << (s - 1);
        n = q + ((r > half || (r == half && (q & 1))) ? 1 : 0);
      }
      std::uint64_t ip = n / pow10[d], fp = n % pow10[d];
      char t[24];
      int k = 0;
      do {
        t[k++] = static_cast<char>('0' + ip % 10);
        ip /= 10;
      } while (ip != 0);
      int len = 0;
      while (k > 0) buf[len++] = t[--k];
      buf[len++] = '.';
      for (int j = d - 1; j >= 0; --j) {
        buf[len + j] = static_cast<char>('0' + fp % 10);
        fp /= 10;
      }
      return len + d;
    }
  }
  return std::snprintf(buf, static_cast<std::size_t>(cap), "%#.*f", d, a);
}

}  // namespace fio
