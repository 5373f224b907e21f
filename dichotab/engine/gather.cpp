#include "dichotab/engine/gather.h"

#include "dichotab/engine/lists.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DT_GATHER_WIDE 1
#else
#define DT_GATHER_WIDE 0
#endif

namespace dt::gather {

namespace {

void row_sums_one(const float *t, const std::int32_t *base, const std::int32_t *at,
                  const std::int32_t *len, int n, const float *w, float *out) {
  for (int i = 0; i < n; ++i) out[i] = w[i] * lists::sum(t, base + at[i], len[i]);
}

void column_sums_one(const float *t, const std::uint16_t *col, const std::int32_t *s, int m,
                     float *out) {
  for (int k = 0; k < m; ++k) out[k] = lists::sum(t, col + s[k], s[k + 1] - s[k]);
}

void column_step_one(const float *t, const std::uint16_t *col, const std::int32_t *s, int m,
                     const float *cw, const float *ct, float *y, float *term) {
  for (int k = 0; k < m; ++k) {
    float u = cw[k] * lists::sum(t, col + s[k], s[k + 1] - s[k]);
    u = u / ct[k];
    y[k] = u;
    term[k] = cw[k] * u;
  }
}

void column_sums2_one(const float *tp, const float *tn, const std::uint16_t *col,
                      const std::int32_t *s, int m, float *op, float *on) {
  for (int k = 0; k < m; ++k) {
    float p = 0.0f, q = 0.0f;
    lists::each(col + s[k], s[k + 1] - s[k], [&](std::uint16_t i) {
      p += tp[i];
      q -= tn[i];
    });
    op[k] = p;
    on[k] = q;
  }
}

#if DT_GATHER_WIDE

#define WIDE __attribute__((target("avx2")))

// Lanes 0..left-1 set (all of them from eight on).
WIDE inline __m256i first_lanes(int left) {
  if (left >= 8) return _mm256_set1_epi32(-1);
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The largest of the eight lanes.
WIDE inline int largest(__m256i v) {
  __m128i h = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  h = _mm_max_epi32(h, _mm_shuffle_epi32(h, 0x4e));
  h = _mm_max_epi32(h, _mm_shuffle_epi32(h, 0xb1));
  return _mm_cvtsi128_si32(h);
}

WIDE void row_sums_wide(const float *t, const std::int32_t *base, const std::int32_t *at,
                        const std::int32_t *len, int n, const float *w, float *out) {
  const __m256i one = _mm256_set1_epi32(1), none = _mm256_setzero_si256();
  const int *b = reinterpret_cast<const int *>(base);
  for (int i = 0; i < n; i += 8) {
    const __m256i use = first_lanes(n - i);
    __m256i p = _mm256_maskload_epi32(reinterpret_cast<const int *>(at + i), use);
    __m256i left = _mm256_maskload_epi32(reinterpret_cast<const int *>(len + i), use);
    __m256 s = _mm256_setzero_ps();
    for (int k = largest(left); k > 0; --k) {
      const __m256i live = _mm256_cmpgt_epi32(left, none);
      const __m256i j = _mm256_mask_i32gather_epi32(none, b, p, live, 4);
      s = _mm256_add_ps(
          s, _mm256_mask_i32gather_ps(_mm256_setzero_ps(), t, j, _mm256_castsi256_ps(live), 4));
      p = _mm256_add_epi32(p, one);
      left = _mm256_sub_epi32(left, one);
    }
    const __m256 r = _mm256_mul_ps(_mm256_maskload_ps(w + i, use), s);
    _mm256_maskstore_ps(out + i, use, r);
  }
}

// The next column entries of the lanes at p: the two-byte item numbers.
WIDE inline __m256i entries(const std::uint16_t *col, __m256i p, __m256i live) {
  const __m256i e = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(),
                                                reinterpret_cast<const int *>(col), p, live, 2);
  return _mm256_and_si256(e, _mm256_set1_epi32(0xffff));
}

// The sums of columns k..k+7 (the lanes in use) into done(k, use, sums).
template <class Done>
WIDE inline void columns_wide(const float *t, const std::uint16_t *col, const std::int32_t *s,
                              int m, Done done) {
  const __m256i one = _mm256_set1_epi32(1), none = _mm256_setzero_si256();
  for (int k = 0; k < m; k += 8) {
    const __m256i use = first_lanes(m - k);
    __m256i p = _mm256_maskload_epi32(reinterpret_cast<const int *>(s + k), use);
    const __m256i e = _mm256_maskload_epi32(reinterpret_cast<const int *>(s + k + 1), use);
    __m256i left = _mm256_sub_epi32(e, p);
    __m256 sum = _mm256_setzero_ps();
    for (int r = largest(left); r > 0; --r) {
      const __m256i live = _mm256_cmpgt_epi32(left, none);
      const __m256i i = entries(col, p, live);
      sum = _mm256_add_ps(sum, _mm256_mask_i32gather_ps(_mm256_setzero_ps(), t, i,
                                                        _mm256_castsi256_ps(live), 4));
      p = _mm256_add_epi32(p, one);
      left = _mm256_sub_epi32(left, one);
    }
    done(k, use, sum);
  }
}

WIDE void column_sums_wide(const float *t, const std::uint16_t *col, const std::int32_t *s,
                           int m, float *out) {
  columns_wide(t, col, s, m, [&](int k, __m256i use, __m256 sum) WIDE {
    _mm256_maskstore_ps(out + k, use, sum);
  });
}

WIDE void column_step_wide(const float *t, const std::uint16_t *col, const std::int32_t *s,
                           int m, const float *cw, const float *ct, float *y, float *term) {
  columns_wide(t, col, s, m, [&](int k, __m256i use, __m256 sum) WIDE {
    const __m256 c = _mm256_maskload_ps(cw + k, use);
    // Lanes out of use divide 0 by 1.
    const __m256 d = _mm256_blendv_ps(_mm256_set1_ps(1.0f), _mm256_maskload_ps(ct + k, use),
                                      _mm256_castsi256_ps(use));
    const __m256 u = _mm256_div_ps(_mm256_mul_ps(c, sum), d);
    _mm256_maskstore_ps(y + k, use, u);
    _mm256_maskstore_ps(term + k, use, _mm256_mul_ps(c, u));
  });
}

WIDE void column_sums2_wide(const float *tp, const float *tn, const std::uint16_t *col,
                            const std::int32_t *s, int m, float *op, float *on) {
  const __m256i one = _mm256_set1_epi32(1), none = _mm256_setzero_si256();
  for (int k = 0; k < m; k += 8) {
    const __m256i use = first_lanes(m - k);
    __m256i p = _mm256_maskload_epi32(reinterpret_cast<const int *>(s + k), use);
    const __m256i e = _mm256_maskload_epi32(reinterpret_cast<const int *>(s + k + 1), use);
    __m256i left = _mm256_sub_epi32(e, p);
    __m256 sp = _mm256_setzero_ps(), sn = _mm256_setzero_ps();
    for (int r = largest(left); r > 0; --r) {
      const __m256i live = _mm256_cmpgt_epi32(left, none);
      const __m256 lv = _mm256_castsi256_ps(live);
      const __m256i i = entries(col, p, live);
      sp = _mm256_add_ps(sp, _mm256_mask_i32gather_ps(_mm256_setzero_ps(), tp, i, lv, 4));
      sn = _mm256_sub_ps(sn, _mm256_mask_i32gather_ps(_mm256_setzero_ps(), tn, i, lv, 4));
      p = _mm256_add_epi32(p, one);
      left = _mm256_sub_epi32(left, one);
    }
    _mm256_maskstore_ps(op + k, use, sp);
    _mm256_maskstore_ps(on + k, use, sn);
  }
}

#undef WIDE

bool detect() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#else

bool detect() { return false; }

#endif

}  // namespace

bool wide = detect();

void row_sums(const float *t, const std::int32_t *base, const std::int32_t *at,
              const std::int32_t *len, int n, const float *w, float *out) {
#if DT_GATHER_WIDE
  if (wide) return row_sums_wide(t, base, at, len, n, w, out);
#endif
  row_sums_one(t, base, at, len, n, w, out);
}

void column_sums(const float *t, const std::uint16_t *col, const std::int32_t *s, int m,
                 float *out) {
#if DT_GATHER_WIDE
  if (wide) return column_sums_wide(t, col, s, m, out);
#endif
  column_sums_one(t, col, s, m, out);
}

void column_step(const float *t, const std::uint16_t *col, const std::int32_t *s, int m,
                 const float *cw, const float *ct, float *y, float *term) {
#if DT_GATHER_WIDE
  if (wide) return column_step_wide(t, col, s, m, cw, ct, y, term);
#endif
  column_step_one(t, col, s, m, cw, ct, y, term);
}

void column_sums2(const float *tp, const float *tn, const std::uint16_t *col,
                  const std::int32_t *s, int m, float *op, float *on) {
#if DT_GATHER_WIDE
  if (wide) return column_sums2_wide(tp, tn, col, s, m, op, on);
#endif
  column_sums2_one(tp, tn, col, s, m, op, on);
}

}  // namespace dt::gather
