#include "dichotab/engine/isort.h"

#include <algorithm>
#include <cstring>

#include "dichotab/base/run_state.h"

namespace dt {

namespace {

// A least-significant-digit radix sort on four 8-bit digits handles the sorts
// of up to MMAX keys (the attributes and items of a group), in the run's
// scratch (isort_cache); larger lists, the keys of the species set-up, go to
// the library's in-place sort, which needs no scratch the size of the data
// array.
void radix(const isort_cache &sc, std::uint32_t *v, int n) {
  std::uint32_t *const scratch = sc.scratch.v;
  std::uint32_t(*const counts)[256] = reinterpret_cast<std::uint32_t(*)[256]>(sc.counts.v);
  std::memset(sc.counts.v, 0, sizeof(std::uint32_t) * 4 * 256);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t k = v[i];
    ++counts[0][k & 0xff];
    ++counts[1][(k >> 8) & 0xff];
    ++counts[2][(k >> 16) & 0xff];
    ++counts[3][k >> 24];
  }
  std::uint32_t *from = v, *to = scratch;
  for (int d = 0; d < 4; ++d) {
    std::uint32_t *c = counts[d];
    // A digit that every key shares leaves the order as it is.
    if (c[(from[0] >> (8 * d)) & 0xff] == static_cast<std::uint32_t>(n)) continue;
    std::uint32_t pos = 0;
    for (int b = 0; b < 256; ++b) {
      const std::uint32_t t = c[b];
      c[b] = pos;
      pos += t;
    }
    for (int i = 0; i < n; ++i) {
      const std::uint32_t k = from[i];
      to[c[(k >> (8 * d)) & 0xff]++] = k;
    }
    std::swap(from, to);
  }
  if (from != v) std::memcpy(v, from, sizeof(std::uint32_t) * static_cast<std::size_t>(n));
}

}  // namespace

// Ascending order of the values is the same whatever the method: short lists
// by insertion, the rest by radix or by the library sort.
void isort(vec<std::int32_t> a, int n) {
  std::int32_t *v = a.p;
  if (n <= 32) {
    for (int i = 1; i < n; ++i) {
      const std::int32_t k = v[i];
      int j = i;
      for (; j > 0 && v[j - 1] > k; --j) v[j] = v[j - 1];
      v[j] = k;
    }
    return;
  }
  const isort_cache &sc = this_run().eng.sort;
  if (n > sc.scratch.n) {
    std::sort(v, v + n);
    return;
  }
  // Flipping the sign bit maps signed order onto unsigned order.
  auto *u = reinterpret_cast<std::uint32_t *>(v);
  for (int i = 0; i < n; ++i) u[i] ^= 0x80000000u;
  radix(sc, u, n);
  for (int i = 0; i < n; ++i) u[i] ^= 0x80000000u;
}

}  // namespace dt
