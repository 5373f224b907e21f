// The divisive classification engine, written once for both passes.
#pragma once

#include "dichotab/base/run_state.h"
#include "dichotab/base/tables.h"
#include "dichotab/result.h"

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
  // The attributes' numbers in the data file (the species of the pseudospecies);
  // read for the indicators alone, so a pass without indicators leaves it out.
  vec<std::int32_t> afile{};
};

// The index of the group under division: recode returns it and the routines
// of the division take it. The group's item lists are kept in the run's
// ordination cache (item i + 1's list is a.dat.p + at[i], len[i] entries, no
// end mark) until the next recode; the flags say what the routines have left
// there for each other on this group. A routine given no index indexes the
// lists itself (index_rows) and relies on nothing left by another.
struct group_index {
  const std::int32_t *at = nullptr;
  const std::int32_t *len = nullptr;
  bool columns = false;   // ra has turned the lists round: the attributes' columns
                          // (ordination cache: col, start) hold their items
  bool weighed = false;   // a.y holds what weight left: every attribute's sum
                          // of the item weights
  bool totals = false;    // a.rtot holds polish's item totals of the group
};

// Divides the items level by level; on return icode holds every item's code.
// Every division the listing heads is appended to divisions as it is headed.
void class_(const class_args &a, std::vector<result_division> &divisions);
inline void class_(const class_args &a) {
  std::vector<result_division> d;
  class_(a, d);
}

// The sample pass's binding of the run's tables: samples are the items,
// pseudospecies the attributes. The counts and the ordering-file switch are
// the caller's.
inline class_args sample_args(int &nitem, int &nattr, int &lendat, int &maxind, int &ldtab,
                              int &ldsgn, int &iordf) {
  run_tables &t = this_run().t;
  return {.nitem = nitem, .nattr = nattr, .lendat = lendat, .maxind = maxind, .ldtab = ldtab,
          .ldsgn = ldsgn, .ix = view(t.ix), .icode = view(t.iclass), .iirow = view(t.iirow),
          .iaddr = view(t.iaddr), .indpot = view(t.indpot), .indord = view(t.indord),
          .izone = view(t.izone), .iy = view(t.iy), .jjcol = view(t.jjcol),
          .dat = view(t.idat), .isgn = view(t.isgn), .itab = view(t.itab), .x = view(t.x),
          .xx = view(t.xx), .rtot = view(t.rtot), .rrwt = view(t.rrwt),
          .rowwgt = view(t.rowwgt), .y = view(t.y), .yy = view(t.yy), .ctot = view(t.ctot),
          .ccwt = view(t.ccwt), .colwgt = view(t.colwgt), .name1 = view(t.iname1),
          .name2 = view(t.iname2), .aname1 = view(t.jname1), .aname2 = view(t.jname2),
          .alev = view(t.jnam), .ix1 = view(t.ix1), .ix2 = view(t.ix2), .ix3 = view(t.ix3),
          .levpot = view(t.levpot), .ifile = view(t.inflag), .iordf = iordf,
          .afile = view(t.jnflag)};
}

// Indicators of the division of a group (n items, m attributes, lists local;
// scores in a.x with centre c of the band lo..up, zones in a.izone): their
// values, the choice, how many to use and the thresholds in pict, the score
// classes in a.ix, and the indicator lines of the listing. False, with
// pict.nind = 0, when no attribute qualifies.
// ix: the group's index, as recode returns it, or none.
bool indicate(const class_args &a, int n, int m, float lo, float up, float c,
              const group_index *ix = nullptr);

// Turns the axis of group g (n items, m attributes, lists local; scores in
// a.x, centre c) so that the side resembling the neighbours on the left of g
// (the sibling fully, the uncle by half) becomes the negative side: reverses
// the scores and the values xmax, xmin, lo, up and c when needed. Uses a.y,
// a.yy (a.nattr entries) as work. ix: the group's index, as recode returns
// it, or none.
void orient(const class_args &a, int n, int m, int g, float &xmax, float &xmin, float &lo,
            float &up, float &c, const group_index *ix = nullptr);

}  // namespace dt
