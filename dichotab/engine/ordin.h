// Reciprocal-averaging ordination of the group under division: weights, the two
// sparse products, the range of a vector, and the first axis.
//
// n and m are the group's local item and attribute counts; item i's list starts
// at a.dat(a.iaddr(a.iirow(i))) and holds local attribute numbers, ended by -1.
#pragma once

#include "dichotab/engine/class_.h"

namespace dt {

// x to the power n (n >= 0) by repeated multiplication from the left (four
// products a round, in the same order).
inline float ipow(float x, int n) {
  float p = 1.0f;
  for (; n >= 4; n -= 4) {
    p = p * x;
    p = p * x;
    p = p * x;
    p = p * x;
  }
  for (; n > 0; --n) p = p * x;
  return p;
}

// Sets a.rowwgt (from a.rrwt) and a.colwgt (from a.ccwt, frequency, lims.rarfrq,
// arbs.wtmin, iarbs.wtpow); raises lims.rarfrq to 1e-10 if below; a.x, a.y are work.
// rows_indexed: the index's item lists are current (recode leaves them so).
void weight(const class_args &a, int n, int m, bool rows_indexed = false);
// yout(j) = colwgt(j) * sum of rowwgt(i) * xin(i) over the items holding j.
void xymult(const class_args &a, int n, int m, vec<float> xin, vec<float> yout);
// xout(i) = rowwgt(i) * sum of colwgt(j) * yin(j) over the attributes of item i.
void yxmult(const class_args &a, int n, int m, vec<float> yin, vec<float> xout);
// Indexes the lists of the group's n items for yxmult_ix (index_rows, which
// returns the number of entries) or, with the m attributes, for every product
// of the ordination (index_group); the index holds until the lists or the
// group change.
std::int32_t index_rows(const class_args &a, int n);
// The index's item lists are the run's (ordin_cache::index_at, index_len).
void index_group(const class_args &a, int n, int m, bool rows_indexed = false);
// yxmult on the group's index: the same values to the bit.
void yxmult_ix(const class_args &a, int n, int m, vec<float> yin, vec<float> xout);
// Whether ra has turned the lists of this recode's group round (the index's
// attributes hold their items), for column_side_sums.
bool columns_current();
// indsco's side sums by the index's attributes: over the items i holding
// attribute j, in increasing item order, yp[j - 1] adds tp[i - 1] and
// yn[j - 1] subtracts tn[i - 1], both from +0. Needs columns_current().
void column_side_sums(int m, const float *tp, const float *tn, float *yp, float *yn);
// Largest and smallest of x(1..n); n = 0 gives -1e10 and 1e10.
void xmaxmi(vec<float> x, int n, float &xmax, float &xmin);
// First axis into a.x, eigenvalue into eig; returns the iterations it took
// (0 without an axis). a.rtot, a.ctot left holding the group's totals; a.xx,
// a.ix1..ix3, a.y work. Sets switch_.ifail (1: no axis, eig untouched);
// writes the EIGENVALUE (and BEWARE) line to unit 9.
// rows_indexed: the index's item lists are current (recode leaves them so).
int ra(const class_args &a, int n, int m, float &eig, bool rows_indexed = false);

}  // namespace dt
