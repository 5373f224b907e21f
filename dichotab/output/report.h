// The division report: item codes, preferential flags and the body of the
// division's entry in the results listing (unit 9).
#pragma once

#include "dichotab/engine/class_.h"

namespace dt {

// Settles the division of group g (n items, m attributes, lists local): a.x(i)
// becomes the item's code 1 to 6 (1-3 negative, 4-6 positive), a.y and a.yy
// the negative and positive side weights of each attribute, a.iy its
// preferential flag 0 to 3; then writes the thresholds, the diagram, the two
// groups with their borderline and misclassified items and, in the sample
// pass, the preferential attributes.
// ix: the group's index, as recode returns it, or none. d, when given,
// receives the sizes of the halves, the threshold and the indicators in use.
void report(const class_args &a, int n, int m, int g, const group_index *ix = nullptr,
            result_division *d = nullptr);
// Frames the count table itab (zones x score classes, as pict describes it)
// in place and prints it.
void diagr(mat<std::int32_t> itab);
// Names of the items (in local order) whose code in x is k1, k2 or k3.
void xlist(int n, vec<float> x, vec<std::int32_t> iirow, int k1, int k2, int k3,
           vec<word> name1, vec<word> name2);
// The attributes whose flag iy is k, with their level and side counts.
void ylist(int m, vec<float> y, vec<float> yy, vec<std::int32_t> iy, vec<std::int32_t> jjcol,
           int k, vec<word> aname1, vec<word> aname2, vec<std::int32_t> alev);

}  // namespace dt
