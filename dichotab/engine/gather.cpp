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

// Entries k..k+7 (those below m) of two tables, p from start and e from end
// (the lists' starts and their ends or lengths): loads where all eight are
// there, else loads of the lanes in use (the others 0: empty lists).
WIDE inline void bounds(const std::int32_t *start, const std::int32_t *end, int k, int m,
                        __m256i &p, __m256i &e) {
  if (m - k >= 8) {
    p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(start + k));
    e = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(end + k));
  } else {
    const __m256i use = first_lanes(m - k);
    p = _mm256_maskload_epi32(reinterpret_cast<const int *>(start + k), use);
    e = _mm256_maskload_epi32(reinterpret_cast<const int *>(end + k), use);
  }
}

WIDE inline __m256 load8(const float *p, int k, int m) {
  if (m - k >= 8) return _mm256_loadu_ps(p + k);
  return _mm256_maskload_ps(p + k, first_lanes(m - k));
}

WIDE inline void store8(float *p, int k, int m, __m256 v) {
  if (m - k >= 8) _mm256_storeu_ps(p + k, v);
  else _mm256_maskstore_ps(p + k, first_lanes(m - k), v);
}

WIDE void row_sums_wide(const float *t, const std::int32_t *base, const std::int32_t *at,
                        const std::int32_t *len, int n, const float *w, float *out) {
  const __m256i one = _mm256_set1_epi32(1);
  const int *b = reinterpret_cast<const int *>(base);
  for (int i = 0; i < n; i += 8) {
    __m256i p, l;
    bounds(at, len, i, n, p, l);
    const __m256i e = _mm256_add_epi32(p, l);
    __m256i j = _mm256_setzero_si256();   // a lane whose list has ended keeps its last entry
    __m256 s = _mm256_setzero_ps();
    auto entry = [&]() WIDE {
      const __m256i live = _mm256_cmpgt_epi32(e, p);
      j = _mm256_mask_i32gather_epi32(j, b, p, live, 4);
      s = _mm256_add_ps(
          s, _mm256_mask_i32gather_ps(_mm256_setzero_ps(), t, j, _mm256_castsi256_ps(live), 4));
      p = _mm256_add_epi32(p, one);
    };
    // Two entries a round: item lists run long and even.
    int k = largest(l);
    for (; k >= 2; k -= 2) {
      entry();
      entry();
    }
    if (k == 1) entry();
    store8(out, i, n, _mm256_mul_ps(load8(w, i, n), s));
  }
}

// The sums of columns k..k+7 (those below m) into done(k, sums).
template <class Done>
WIDE inline void columns_wide(const float *t, const std::uint16_t *col, const std::int32_t *s,
                              int m, Done done) {
  const __m256i one = _mm256_set1_epi32(1), low = _mm256_set1_epi32(0xffff);
  const int *c = reinterpret_cast<const int *>(col);
  for (int k = 0; k < m; k += 8) {
    __m256i p, e;
    bounds(s, s + 1, k, m, p, e);
    __m256i i = _mm256_setzero_si256();   // a lane whose column has ended keeps its last entry
    __m256 sum = _mm256_setzero_ps();
    for (int r = largest(_mm256_sub_epi32(e, p)); r > 0; --r) {
      const __m256i live = _mm256_cmpgt_epi32(e, p);
      // Two bytes an entry: the gather reads four and the upper two go.
      i = _mm256_and_si256(_mm256_mask_i32gather_epi32(i, c, p, live, 2), low);
      sum = _mm256_add_ps(sum, _mm256_mask_i32gather_ps(_mm256_setzero_ps(), t, i,
                                                        _mm256_castsi256_ps(live), 4));
      p = _mm256_add_epi32(p, one);
    }
    done(k, sum);
  }
}

WIDE void column_sums_wide(const float *t, const std::uint16_t *col, const std::int32_t *s,
                           int m, float *out) {
  columns_wide(t, col, s, m, [&](int k, __m256 sum) WIDE { store8(out, k, m, sum); });
}

WIDE void column_step_wide(const float *t, const std::uint16_t *col, const std::int32_t *s,
                           int m, const float *cw, const float *ct, float *y, float *term) {
  columns_wide(t, col, s, m, [&](int k, __m256 sum) WIDE {
    const __m256 c = load8(cw, k, m);
    __m256 d = load8(ct, k, m);
    // Lanes out of use divide 0 by 1.
    if (m - k < 8) d = _mm256_blendv_ps(_mm256_set1_ps(1.0f), d, _mm256_castsi256_ps(first_lanes(m - k)));
    const __m256 u = _mm256_div_ps(_mm256_mul_ps(c, sum), d);
    store8(y, k, m, u);
    store8(term, k, m, _mm256_mul_ps(c, u));
  });
}

WIDE void column_sums2_wide(const float *tp, const float *tn, const std::uint16_t *col,
                            const std::int32_t *s, int m, float *op, float *on) {
  const __m256i one = _mm256_set1_epi32(1), low = _mm256_set1_epi32(0xffff);
  const int *c = reinterpret_cast<const int *>(col);
  for (int k = 0; k < m; k += 8) {
    __m256i p, e;
    bounds(s, s + 1, k, m, p, e);
    __m256i i = _mm256_setzero_si256();
    __m256 sp = _mm256_setzero_ps(), sn = _mm256_setzero_ps();
    for (int r = largest(_mm256_sub_epi32(e, p)); r > 0; --r) {
      const __m256i live = _mm256_cmpgt_epi32(e, p);
      const __m256 lv = _mm256_castsi256_ps(live);
      i = _mm256_and_si256(_mm256_mask_i32gather_epi32(i, c, p, live, 2), low);
      sp = _mm256_add_ps(sp, _mm256_mask_i32gather_ps(_mm256_setzero_ps(), tp, i, lv, 4));
      sn = _mm256_sub_ps(sn, _mm256_mask_i32gather_ps(_mm256_setzero_ps(), tn, i, lv, 4));
      p = _mm256_add_epi32(p, one);
    }
    store8(op, k, m, sp);
    store8(on, k, m, sn);
  }
}

#undef WIDE

[[maybe_unused]] bool detect() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#else

bool detect() { return false; }

#endif

}  // namespace

// Off: on this machine's processors a gather of eight values takes longer than
// the eight loads it replaces, so the side-by-side form runs slower than the
// list-by-list one although it executes fewer instructions.
bool wide = false;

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
