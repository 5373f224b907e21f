// Many independent sums over a group's lists, one list after another: each
// sum adds its own list's terms one at a time in list order, starting from
// +0, exactly as the loop over that one list.
#pragma once

#include <cstdint>

namespace dt::gather {

// out[i] = w[i] * (t[l[0]] + ... + t[l[len[i] - 1]]) with l = base + at[i],
// for i in 0..n-1.
void row_sums(const float *t, const std::int32_t *base, const std::int32_t *at,
              const std::int32_t *len, int n, const float *w, float *out);

// out[k] = t[col[s[k]]] + ... + t[col[s[k + 1] - 1]] for k in 0..m-1.
void column_sums(const float *t, const std::uint16_t *col, const std::int32_t *s, int m,
                 float *out);

// The column sums of a step of the ordination, turned into its averages and
// terms as they are formed: with c the sum of column k as above,
// u = (cw[k] * c) / ct[k], y[k] = u and term[k] = cw[k] * u.
void column_step(const float *t, const std::uint16_t *col, const std::int32_t *s, int m,
                 const float *cw, const float *ct, float *y, float *term);

// The column sums for two term tables at once: op[k] adds the terms of tp,
// on[k] subtracts those of tn (each from +0).
void column_sums2(const float *tp, const float *tn, const std::uint16_t *col,
                  const std::int32_t *s, int m, float *op, float *on);

}  // namespace dt::gather
