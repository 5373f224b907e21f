// The fixed-point conversion agrees with the C library's "%#.*f" on values
// widened from single precision and on integers.
#include "format/fixed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

void check(double a, int d) {
  char want[400], got[400];
  int nw = std::snprintf(want, sizeof want, "%#.*f", d, a);
  int ng = fio::fixed(a, d, got, sizeof got);
  ASSERT_EQ(std::string(got, static_cast<std::size_t>(ng)), std::string(want, static_cast<std::size_t>(nw)))
      << a << " with " << d << " decimals";
}

TEST(fixed, agrees_with_the_library) {
  const double edges[] = {0.0, 0.5, 0.125, 0.375, 2.5, 1e9, 999999999.0, 0.05, 1e-30, 3.4e38, double(99.9996f), double(0.0004f)};
  for (double a : edges)
    for (int d = 0; d <= 12; ++d) check(a, d);
  std::mt19937 r(12345);
  for (int i = 0; i < 100000; ++i) {
    std::uint32_t bits = r() & 0x7fffffffu;   // every non-negative single
    float f;
    std::memcpy(&f, &bits, 4);
    check(static_cast<double>(f), static_cast<int>(r() % 10));
    // Values with few decimals, where ties are common.
    double t = static_cast<double>(r() % 2000000) / 1024.0;
    check(t, static_cast<int>(r() % 10));
    check(static_cast<double>(static_cast<std::int32_t>(r() & 0x7fffffffu)), static_cast<int>(r() % 4));
  }
}

}  // namespace
