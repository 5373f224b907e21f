// The divisive classification engine, written once for both passes.
#pragma once

#include "dichotab/driver/tables.h"

namespace dt {

// The 39 arguments of class_, in the order the routine takes them. Members refer
// to the caller's storage: nothing is copied, writes reach the caller, and one
// table may fill two roles in one call.
struct class_args {
  int &nitem, &nattr, &lendat, &maxind, &ldtab, &ldsgn;
  vec<std::int32_t> ix, icode, iirow, iaddr, indpot, indord, izone, iy, jjcol, dat, isgn, itab;
  vec<float> x, xx, rtot, rrwt, rowwgt, y, yy, ctot, ccwt, colwgt;
  vec<word> name1, name2, aname1, aname2;
  vec<std::int32_t> alev;
  vec<float> ix1, ix2, ix3;
  vec<std::int32_t> levpot, ifile;
  int &iordf;
};

// Divides the items level by level; on return icode holds every item's code.
void class_(const class_args &a);

// Turns the axis of group g (n items, m attributes, lists local; scores in
// a.x, centre c) so that the side resembling the neighbours on the left of g
// (the sibling fully, the uncle by half) becomes the negative side: reverses
// the scores and the values xmax, xmin, lo, up and c when needed. Uses a.y,
// a.yy (a.nattr entries) and a.colwgt as work.
void orient(const class_args &a, int n, int m, int g, float &xmax, float &xmin, float &lo,
            float &up, float &c);

}  // namespace dt
