// Many independent sums side by side: eight lists summed at once, one in each
// lane of a wide register, for processors that can gather eight values in one
// instruction. Every lane adds its own list's terms one at a time in list
// order, starting from +0, so every sum has exactly the bits the loop over
// that one list gives; a lane whose list has ended adds +0, which leaves any
// such sum as it is (a sum formed from +0 in round-to-nearest is never -0,
// and s + 0 is s for every other s, infinities and NaN included). Where the
// processor lacks the instructions, the same sums are formed list by list.
#pragma once

#include <cstdint>

namespace dt::gather {

// Whether the eight-lane forms run: set from the processor at start-up; the
// tests clear it to run the list-by-list forms on the same data.
extern bool wide;

// out[i] = w[i] * (t[l[0]] + ... + t[l[len[i] - 1]]) with l = base + at[i],
// for i in 0..n-1.
void row_sums(const float *t, const std::int32_t *base, const std::int32_t *at,
              const std::int32_t *len, int n, const float *w, float *out);

// out[k] = t[col[s[k]]] + ... + t[col[s[k + 1] - 1]] for k in 0..m-1. col
// must hold one entry beyond s[m] - 1 (the wide form reads two bytes past an
// entry).
void column_sums(const float *t, const std::uint16_t *col, const std::int32_t *s, int m,
                 float *out);

// The column sums of a step of the ordination, turned into its averages and
// terms as they are formed: with c the sum of column k as above,
// u = (cw[k] * c) / ct[k], y[k] = u and term[k] = cw[k] * u.
void column_step(const float *t, const std::uint16_t *col, const std::int32_t *s, int m,
                 const float *cw, const float *ct, float *y, float *term);

// The column sums for two term tables at once: op[k] adds the terms of tp,
// on[k] subtracts those of tn (each from +0; subtracting +0 leaves any value
// as it is).
void column_sums2(const float *tp, const float *tn, const std::uint16_t *col,
                  const std::int32_t *s, int m, float *op, float *on);

}  // namespace dt::gather
