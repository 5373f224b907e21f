/*
 * Checks that isort puts 32-bit integers in ascending order in place, on small hand-written cases,
 * on a prefix of an array, and on longer generated sequences compared with std::sort.
 */
#include "dichotab/engine/isort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/dichotab/run_names.h"

namespace {

// Takes its vector by value, so the in-place sort leaves the caller's input as it was.
std::vector<std::int32_t> sorted(std::vector<std::int32_t> v) {
  dt::isort({v.data()}, static_cast<int>(v.size()));
  return v;
}

TEST(isort, known_orders) {
  struct scase { std::vector<std::int32_t> in, want; };
  const scase cases[] = {
      {{7}, {7}},
      {{2, 1}, {1, 2}},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
      // Packed ranking keys: negative, of very different sizes.
      {{-19997, 3, -5009996, -10001, 0, -2147483647, 2147483647},
       {-2147483647, -5009996, -19997, -10001, 0, 3, 2147483647}},
      {{4, 1, 4, 1, 3}, {1, 1, 3, 4, 4}},
  };
  for (const auto &c : cases) EXPECT_EQ(sorted(c.in), c.want);
}

TEST(isort, sorts_only_the_first_n) {
  // The last two values are smaller than the first four, so a sort running past n would pull them
  // forward.
  std::int32_t a[6] = {9, 3, 7, 1, -4, -8};
  dt::isort({a}, 4);
  const std::int32_t want[6] = {1, 3, 7, 9, -4, -8};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], want[i]) << i;
}

TEST(isort, long_sequences_in_every_arrangement) {
  // A scrambled permutation and a sequence with many repeats, checked against
  // an independent sort.
  for (int n : {3, 16, 17, 1000, 9999}) {
    std::vector<std::int32_t> v(n), r(n);
    for (int i = 0; i < n; ++i) {
      // 7919 is prime and divides none of these n, so each residue occurs once; n = 3 gives 0, 2,
      // 1, shifted to -1, 1, 0.
      v[i] = static_cast<std::int32_t>((i * 7919L) % n) - n / 2;
      r[i] = (i * 31) % 7;
    }
    std::vector<std::int32_t> wv = v, wr = r;
    std::sort(wv.begin(), wv.end());
    std::sort(wr.begin(), wr.end());
    EXPECT_EQ(sorted(v), wv) << n;
    EXPECT_EQ(sorted(r), wr) << n;
  }
}

}  // namespace
