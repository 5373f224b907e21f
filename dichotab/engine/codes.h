// Group codes and their bookkeeping. The hierarchy lives in one code per item:
// 1 is the whole set, the halves of group g are 2g (negative) and 2g + 1
// (positive); a finished group's items carry its code plus iarbs.ifinal.
#pragma once

#include "dichotab/engine/class_.h"

namespace dt {

// Indexes the groups of the items' codes for the pass about to start, with
// iarbs.ifinal set: at the start of a pass group 1 (code 1; a finished item
// carries its code plus ifinal, an item of no group ifinal). Groups of the
// three deepest levels are indexed, as a pass keeps them. Until the pass ends,
// recode, update and closer take a group's items from the index, so that a
// division costs its own group and its neighbours rather than every item;
// update drops the index at the end of the pass, and they serve only while
// it stands.
void start_index(const class_args &a);
// Extracts group g: n items whose code is g (global numbers into a.iirow,
// ascending), m attributes present (a.jjcol(local) = global, ascending), and
// rewrites the group's lists to local attribute numbers. Returns the group's
// index, its lists indexed on the way, for the routines of its division.
group_index recode(const class_args &a, int &n, int &m, int g);
// Restores global attribute numbers in the lists of the n items of the group.
void decode(const class_args &a, int n);
// Rebuilds from the codes the index rows that the division of group g reads
// (its level and the level above), for a pass that does not take the groups
// level by level.
void index_for(const class_args &a, int g);
// The part of update that gives the n items of group g their new codes (or
// finishes the group when switch_.ifail is 1) and files the children in the
// index; clears switch_.ifail.
void assign(const class_args &a, int n, int g);
// The items of group g as the index last filed them (a group just made by
// assign, or one whose row index_for has built).
int group_size(int g);
// Ends a pass's codes: drops the index and takes iarbs.ifinal off every
// finished item's code.
void end_codes(const class_args &a);
// New codes for the n items of group g after its division (a.ix(i): side 0 or
// 1; switch_.ifail = 1 finishes the group instead); then the next group g and
// its level, the end-of-level lines, and the end of the pass (switch_.iend).
void update(const class_args &a, int n, int &g, int &lev);
// The printed form of code g (g >= 0) into w(1..30): "*" for the leading 1,
// then one "0" or "1" per division, padded with blanks; g = 0 prints as g = 1.
void bin(vec<word> w, int g);
// How much the target group (every item whose code descends from it, at any
// depth, finished or not) resembles
// the positive side of the division in progress: positive for the positive
// side, negative for the negative side, not a number for an empty target.
// yneg, ypos: per-species side sums of the group (indexed by the global number
// of the species' representative) with side totals wn, wp. The target's sums
// are kept for the next call on it while its row of the index stands.
float closer(const class_args &a, int target, int m, float wn, float wp, vec<float> yneg,
             vec<float> ypos);
// closer for two targets at once (c1 for target1, then c2 for target2): the
// same values as two calls in that order, with the terms of the group's own
// species formed once for both.
void closer(const class_args &a, int target1, int target2, int m, float wn, float wp,
            vec<float> yneg, vec<float> ypos, float &c1, float &c2);

}  // namespace dt
