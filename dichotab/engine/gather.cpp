/*
 * Sums a group's entries by row or by column for the ordination, walking each list through lists.h
 * so that the order of additions, and hence the rounding, stays fixed.
 */
#include "dichotab/engine/gather.h"

#include "dichotab/engine/lists.h"

namespace dt::gather {

void row_sums(const float *t, const std::int32_t *base, const std::int32_t *at,
              const std::int32_t *len, int n, const float *w, float *out) {
  for (int i = 0; i < n; ++i) out[i] = w[i] * lists::sum(t, base + at[i], len[i]);
}

void column_sums(const float *t, const std::uint16_t *col, const std::int32_t *s, int m,
                 float *out) {
  // s holds m + 1 positions: with s = {1, 4, 4}, column 1 is empty and sums to 0.
  for (int k = 0; k < m; ++k) out[k] = lists::sum(t, col + s[k], s[k + 1] - s[k]);
}

void column_step(const float *t, const std::uint16_t *col, const std::int32_t *s, int m,
                 const float *cw, const float *ct, float *y, float *term) {
  for (int k = 0; k < m; ++k) {
    float u = cw[k] * lists::sum(t, col + s[k], s[k + 1] - s[k]);
    // Divides only after the product is rounded, as the item-by-item form in ordin.cpp does, so
    // both give the same bits.
    u = u / ct[k];
    y[k] = u;
    term[k] = cw[k] * u;
  }
}

void column_sums2(const float *tp, const float *tn, const std::uint16_t *col,
                  const std::int32_t *s, int m, float *op, float *on) {
  for (int k = 0; k < m; ++k) {
    float p = 0.0f, q = 0.0f;
    lists::each(col + s[k], s[k + 1] - s[k], [&](std::uint16_t i) {
      p += tp[i];
      // Subtracting from +0, rather than negating a finished sum, leaves an empty column at +0.
      q -= tn[i];
    });
    op[k] = p;
    on[k] = q;
  }
}

}  // namespace dt::gather
