// Decimal to binary conversion agrees with the C library's correctly rounded
// conversion, on the short numbers of the exact path and around its limits.
#include "format/decimal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

TEST(decimal, agrees_with_the_library) {
  std::mt19937 r(2024);
  for (int i = 0; i < 200000; ++i) {
    int nsig = 1 + static_cast<int>(r() % 17);
    std::string sig(1, static_cast<char>('1' + r() % 9));
    for (int j = 1; j < nsig; ++j) sig += static_cast<char>('0' + r() % 10);
    long long e = static_cast<long long>(r() % 61) - 30;
    bool neg = r() % 2;
    std::string t = (neg ? "-" : "") + sig + "e" + std::to_string(e);
    float f = fio::to_float(neg, sig.data(), nsig, e);
    double d = fio::to_double(neg, sig.data(), nsig, e);
    ASSERT_EQ(f, std::strtof(t.c_str(), nullptr)) << t;
    ASSERT_EQ(d, std::strtod(t.c_str(), nullptr)) << t;
  }
  EXPECT_EQ(fio::to_float(false, "", 0, 5), 0.0f);
  EXPECT_EQ(fio::to_float(false, "1", 1, 99999999), std::strtof("1e99999999", nullptr));
}

}  // namespace
