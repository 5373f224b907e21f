// Four floats handled side by side, for the engine's loops that treat each
// attribute or item on its own (never a sum across them): every lane is
// rounded exactly as the single operation would be, so the values are the
// same as the one-at-a-time loop gives.
#pragma once

#include <cstdint>
#include <cstring>

namespace dt::lanes {

using four = float __attribute__((vector_size(16)));
using mask = std::int32_t __attribute__((vector_size(16)));   // a comparison: all ones or zero

inline four load(const float *p) {
  four v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(float *p, four v) { std::memcpy(p, &v, sizeof v); }
inline four splat(float x) { return four{x, x, x, x}; }

// m ? a : b, lane by lane.
inline four pick(mask m, four a, four b) {
  mask ai, bi;
  std::memcpy(&ai, &a, sizeof ai);
  std::memcpy(&bi, &b, sizeof bi);
  const mask r = (m & ai) | (~m & bi);
  four o;
  std::memcpy(&o, &r, sizeof o);
  return o;
}

inline four abs(four a) {
  mask ai;
  std::memcpy(&ai, &a, sizeof ai);
  ai &= mask{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
  four o;
  std::memcpy(&o, &ai, sizeof o);
  return o;
}

// p[0..n-1] = 0, four at a time, kept as stores (g++ would otherwise call
// the library's clear, which on this machine's library clears blocks with a
// repeated byte store that instruction counts charge byte by byte).
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
inline void clear(float *p, int n) {
  const four z = splat(0.0f);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    store(p + i, z);
    store(p + i + 4, z);
    store(p + i + 8, z);
    store(p + i + 12, z);
  }
  for (; i + 4 <= n; i += 4) store(p + i, z);
  for (; i < n; ++i) p[i] = 0.0f;
}

// x to the power n by repeated multiplication from the left, as ipow (whose
// first product, 1 * x, is x itself).
inline four pow(four x, int n) {
  if (n <= 0) return splat(1.0f);
  four p = x;
  for (int k = 1; k < n; ++k) p = p * x;
  return p;
}

}  // namespace dt::lanes
