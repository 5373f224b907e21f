// The integer sort and the indicator ranking take different paths by the size
// and the spread of their keys; every path must give the order the heap sort
// the program used before gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dichotab/engine/isort.h"
#include "dichotab/engine/refine.h"
#include "tests/dichotab/engine/group_fixture.h"

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace {

// The former sort: a max-heap built by sifting up, then emptied from the top.
void heap_sort(std::vector<std::int32_t> &v) {
  const int n = static_cast<int>(v.size());
  auto a = [&](int i) -> std::int32_t & { return v[static_cast<std::size_t>(i - 1)]; };
  for (int i = 2; i <= n; ++i)
    for (int c = i; c > 1 && a(c / 2) < a(c); c /= 2) std::swap(a(c), a(c / 2));
  for (int last = n; last > 1; --last) {
    std::swap(a(1), a(last));
    for (int p = 1, len = last - 1;;) {
      int c = 2 * p;
      if (c > len) break;
      if (c < len && a(c + 1) > a(c)) ++c;
      if (a(c) <= a(p)) break;
      std::swap(a(c), a(p));
      p = c;
    }
  }
}

std::uint64_t state = 0x9E3779B97F4A7C15ull;
std::uint32_t draw(std::uint32_t n) {   // xorshift64, 0 .. n - 1
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<std::uint32_t>(state >> 32) % n;
}

// Keys formed as the runs form them, at sizes on both sides of every change
// of method (insertion up to 32, radix up to 9999, the library sort beyond).
TEST(sort_paths, the_keys_of_runs_sort_as_the_heap_sort_sorts_them) {
  struct shape {
    const char *what;
    std::int32_t (*key)(int i);
  };
  const shape shapes[] = {
      // Indicator ranking: attribute - 10000 (step + 1), steps mostly small.
      {"ranking", [](int i) {
         const int step =
             draw(8) == 0 ? static_cast<int>(draw(214748)) : static_cast<int>(draw(600));
         return static_cast<std::int32_t>(i % 9999 + 1 - 10000 * (step + 1));
       }},
      // Species set-up: species x 10000 + group, repeats included.
      {"set-up", [](int) {
         return static_cast<std::int32_t>((1 + draw(9999)) * 10000 + 1 + draw(3333));
       }},
      // Sample order: completed code x 10000 + item, codes to 2^17.
      {"order", [](int i) {
         return static_cast<std::int32_t>((1 + draw(1 << 17)) * 10000 + i % 9999 + 1);
       }},
      // Species ranking: 33 bits shifted into the signed range.
      {"ranking by totals", [](int i) {
         const std::int64_t k =
             std::int64_t{draw(309999)} * 10000 + i % 9999 + 1 - (std::int64_t{1} << 31);
         return static_cast<std::int32_t>(k);
       }},
      // The extremes of the range.
      {"extremes", [](int) {
         const std::int32_t e[4] = {std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max(), -1, 0};
         return e[draw(4)];
       }},
  };
  for (const shape &s : shapes)
    for (int n : {1, 2, 31, 32, 33, 256, 9998, 9999, 10000, 160000}) {
      std::vector<std::int32_t> v(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = s.key(i);
      std::vector<std::int32_t> want = v;
      heap_sort(want);
      dt::isort({v.data()}, n);
      EXPECT_EQ(v, want) << s.what << ", " << n << " keys";
    }
}

// With no indicator wanted, topind leaves the whole ranking in indord: by
// step of 0.002 from the highest, and by attribute within a step. Small
// steps go by counting, a value beyond 8.19 sends the list to the sort.
TEST(sort_paths, the_indicator_ranking_is_the_order_of_its_keys) {
  dt::testing::standard();
  dt::maxind = 0;
  struct rcase {
    const char *what;
    float spread;   // values drawn from -spread to spread
    float extra;    // and one value set apart, at attribute 7
  };
  const rcase cases[] = {
      {"all below 1", 1.0f, 0.5f},
      {"largest step counted", 1.0f, 8.19f},
      {"first step beyond the count", 1.0f, 8.2f},
      {"an undefined value", 1.0f, std::numeric_limits<float>::quiet_NaN()},
      {"a value beyond every step", 3.0f, 1e9f},
  };
  for (const rcase &c : cases)
    for (int m : {1, 40, 9999}) {
      std::vector<float> v(static_cast<std::size_t>(m));
      for (int j = 0; j < m; ++j)
        v[static_cast<std::size_t>(j)] =
            (static_cast<float>(draw(20001)) / 10000.0f - 1.0f) * c.spread;
      if (m >= 7) v[6] = c.extra;
      // The keys as the ranking defines them, sorted independently.
      std::vector<std::int64_t> keys;
      for (int j = 1; j <= m; ++j) {
        const float w = std::fabs(500.0f * v[static_cast<std::size_t>(j - 1)]);
        const std::int64_t step =
            w < 214748.0f ? static_cast<std::int64_t>(w) : (w >= 214748.0f ? 214747 : 0);
        keys.push_back(j - 10000 * (step + 1));
      }
      std::sort(keys.begin(), keys.end());
      int nind = -1;
      dt::topind(dt::testing::group_args(), m, {v.data()}, nind);
      EXPECT_EQ(nind, 0);
      for (int l = 1; l <= m; ++l) {
        const std::int64_t k = keys[static_cast<std::size_t>(l - 1)];
        const std::int64_t j = ((k % 10000) + 10000) % 10000;
        ASSERT_EQ(dt::indord(l), j) << c.what << ", m " << m << ", place " << l;
      }
    }
}

}  // namespace
