// Refined ordination, zones and indicators of the group under division.
//
// n and m are the group's local item and attribute counts; the lists hold local
// attribute numbers while the group is divided.
#pragma once

#include "dichotab/engine/class_.h"

namespace dt {

// Fuzzy side sums over the band [lo, hi] of the scores x, weighted by a.rowwgt:
// ypos/yneg per attribute, p (positive) and q (negative) side totals.
// ix: the group's index, as recode returns it, or none; with one, a.xx and
// a.ix3 are work, unless x is one of them (ra and polish set both before
// they read them).
void indsco(const class_args &a, int n, int m, vec<float> x, float &p, float &q, float lo,
            float hi, vec<float> yneg, vec<float> ypos, const group_index *ix = nullptr);
// One refinement pass: replaces a.x by the refined scores. Leaves a.y = the
// differentials, a.yy = 1, a.colwgt = ccwt; a.xx, a.rtot work. Reads
// arbs.polfrc, lims.difrat, lims.rarfrq, iarbs.wtpow, iarbs.difpow.
// ix: the group's index, as recode returns it (and ra leaves it), or none; a
// further pass on the same index finds the item totals in a.rtot, which is
// left alone between passes.
void polish(const class_args &a, int n, int m, group_index *ix = nullptr);
// a.izone(1..n) from a.x and the band; sets pict.nzcen = nzone - 2 nzout first
// and reads pict.nzone, pict.nzout.
void zoneup(const class_args &a, float xmin, float lo, float up, float xmax, int n);
// Chooses up to a.maxind indicators from the values v(1..m) (lims.indmin,
// a.indpot, a.alev, a.levpot): sets nind, a.indord(1..nind), a.isgn(1..nind);
// a.indord(1..m) holds the ranking; a.indpot is restored on return.
void topind(const class_args &a, int m, vec<float> v, int &nind);
// a.iy(j) = bit value of attribute j (2^(l-1) for indicator l, else 0);
// a.ix(i) = bitwise or of the bit values in item i's list.
void codesc(const class_args &a, int n, int m, int nind);
// Count table a.itab (ld a.ldtab) by a.izone and score class with the first l
// indicators; sets pict.nscore, pict.iszero; store = 1 puts the class in a.ix.
void table(const class_args &a, int n, int store, int l);
// Best zone threshold u, score threshold t and misclassification count on the
// table last filled (turned cumulative in place); reads pict.
void find(const class_args &a, int &u, int &t, int &m);

}  // namespace dt
