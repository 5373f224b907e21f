// The final orderings of samples and species, the order listings and the
// ordered two-way table, block by block.
#pragma once

#include "dichotab/base/tables.h"

namespace dt {

// order(1..n) = the items 1..n ordered by their group codes: first the items
// with code 0 by item number, then the others as binary paths completed with
// zeros (negative side first at every division), ties by item number.
void clord(int n, int maxlev, vec<std::int32_t> code, vec<std::int32_t> order);

// Reverses the species order iy unless the level-weighted covariance of sample
// positions (by ix) and species positions (by iy) over the level data in dat is
// positive. x and y receive the positions; tot(s) the sum of species s's levels.
void covrev(int nsam, int nspe, vec<std::int32_t> dat, vec<std::int32_t> ix,
            vec<std::int32_t> iy, vec<float> x, vec<float> y, vec<std::int32_t> tot);

// The species order and the sample order, five items a line, to the listing:
// each item's number in the data file and name.
void ordlst(int nsam, int nspe, vec<std::int32_t> ix, vec<std::int32_t> iy,
            vec<std::int32_t> inflag, vec<word> iname1, vec<word> iname2,
            vec<std::int32_t> jnflag, vec<word> jname1, vec<word> jname2);

// Moves the min(maxtab, nspe) species with the largest totals (ties: lower
// species number) to the front of iy, both groups keeping their order; returns
// their number. key and flag are work of nspe entries.
int tabsel(int nspe, int maxtab, vec<std::int32_t> iy, vec<std::int32_t> tot,
           vec<std::int32_t> key, vec<std::int32_t> flag);

// Sorts each sample's pairs in the level data by the position of their species
// in iy and sets iaddr(i) to the start of sample i's pairs. jjcol ends holding
// each species' position; key and lev are work (nspe entries each).
void jorder(int nsam, int nspe, vec<std::int32_t> dat, vec<std::int32_t> iaddr,
            vec<std::int32_t> iy, vec<std::int32_t> jjcol, vec<std::int32_t> key,
            vec<std::int32_t> lev);

// One block of the two-way table to the listing: sample positions first..last
// of ix, species rows row1..row2 of iy. Moves iaddr of every sample it prints
// past the pairs it has shown.
void tabout(int first, int last, int row1, int row2, vec<std::int32_t> dat,
            vec<std::int32_t> iaddr, vec<std::int32_t> ix, vec<std::int32_t> iy,
            vec<std::int32_t> inflag, vec<std::int32_t> jnflag, vec<word> jname1,
            vec<word> jname2, vec<std::int32_t> iclass, vec<std::int32_t> jnam);

// The whole two-way table: tabout for every block of nblk sample positions
// (the last block holds the rest), rows 1..t of iy.
void blocks(int nsam, int t, vec<std::int32_t> dat, vec<std::int32_t> iaddr,
            vec<std::int32_t> ix, vec<std::int32_t> iy, vec<std::int32_t> inflag,
            vec<std::int32_t> jnflag, vec<word> jname1, vec<word> jname2,
            vec<std::int32_t> iclass, vec<std::int32_t> jnam);

}  // namespace dt
