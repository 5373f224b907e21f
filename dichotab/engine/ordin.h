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
// ix: the group's index, as recode returns it, or none; weight leaves what
// ra can use in a.y and says so in ix.
void weight(const class_args &a, int n, int m, group_index *ix = nullptr);
// yout(j) = colwgt(j) * sum of rowwgt(i) * xin(i) over the items holding j.
void xymult(const class_args &a, int n, int m, vec<float> xin, vec<float> yout);
// xout(i) = rowwgt(i) * sum of colwgt(j) * yin(j) over the attributes of item i.
void yxmult(const class_args &a, int n, int m, vec<float> yin, vec<float> xout);
// Indexes the lists of the group's n items for yxmult_ix and returns the
// index (index_rows), as recode does on the way; or, with the m attributes,
// for every product of the ordination (index_group: the lists of ix, or
// indexed afresh without one, and turned round into the attributes' columns
// where that pays, which it returns and records in ix). The index holds until
// the lists or the group change; its item lists are the run's
// (ordin_cache::index_at, index_len).
group_index index_rows(const class_args &a, int n);
bool index_group(const class_args &a, int n, int m, group_index *ix = nullptr);
// yxmult on the group's index: the same values to the bit.
void yxmult_ix(const class_args &a, int n, int m, vec<float> yin, vec<float> xout);
// indsco's side sums by the index's attributes: over the items i holding
// attribute j, in increasing item order, yp[j - 1] adds tp[i - 1] and
// yn[j - 1] subtracts tn[i - 1], both from +0. Needs an index whose columns
// ra has turned (group_index::columns).
void column_side_sums(int m, const float *tp, const float *tn, float *yp, float *yn);
// Largest and smallest of x(1..n); n = 0 gives -1e10 and 1e10.
void xmaxmi(vec<float> x, int n, float &xmax, float &xmin);
// First axis into a.x, eigenvalue into eig; returns the iterations it took
// (0 without an axis). a.rtot, a.ctot left holding the group's totals; a.xx,
// a.ix1..ix3, a.y work. Sets switch_.ifail (1: no axis, eig untouched);
// writes the EIGENVALUE (and BEWARE) line to unit 9.
// ix: the group's index, as recode returns it (and weight leaves it), or none;
// ra records in it whether the columns are turned. listed false: nothing is
// written (an axis asked for only to rank the groups).
int ra(const class_args &a, int n, int m, float &eig, group_index *ix = nullptr,
       bool listed = true);

}  // namespace dt
