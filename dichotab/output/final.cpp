#include "dichotab/output/final.h"

#include "dichotab/driver/dialog.h"
#include "dichotab/driver/put.h"
#include "dichotab/engine/class_.h"
#include "dichotab/engine/spset.h"
#include "dichotab/output/export.h"
#include "dichotab/output/order.h"

namespace dt {

namespace {

[[noreturn]] void no_space() {
  put_stop("(1X,'** STOP **  INSUFFICIENT ARRAY SPACE TO CONTINUE')");
  hold();
}

// The species pass: species are the items, the sample-group attributes of the
// set-up the attributes, held in the upper half of the data array.
void species_pass(int ngmax) {
  int nitem = nspe, nattr = 3 * ngmax, lendat = halfdat, noind = 0;
  class_({.nitem = nitem, .nattr = nattr, .lendat = lendat, .maxind = noind,
          .ldtab = ldtab, .ldsgn = ldsgn,
          .ix = view(ix), .icode = view(jnam), .iirow = view(iirow), .iaddr = view(iaddr),
          .indpot = view(indpot), .indord = view(indord), .izone = view(izone),
          .iy = view(iy), .jjcol = view(jjcol), .dat = view(idat, halfdat + 1),
          .isgn = view(isgn), .itab = view(itab),
          .x = view(x), .xx = view(xx), .rtot = view(rtot), .rrwt = view(rrwt),
          .rowwgt = view(rowwgt), .y = view(y), .yy = view(yy), .ctot = view(ctot),
          .ccwt = view(ccwt), .colwgt = view(colwgt),
          .name1 = view(jname1), .name2 = view(jname2),
          .aname1 = view(iname1), .aname2 = view(iname2),
          .alev = view(jnam),   // never read: the species pass chooses no indicators
          .ix1 = view(ix1), .ix2 = view(ix2), .ix3 = view(ix3),
          .levpot = view(levpot), .ifile = view(jnflag), .iordf = iordf});
}

// Orders, order listings and the two-way table, from the level data in the
// lower half of the data array.
void finale() {
  clord(nsam, iarbs.maxlev, view(iclass), view(ix));
  clord(nspe, iarbs.maxlev, view(jnam), view(iy));
  vec<std::int32_t> dat = view(idat), tot = view(iirow);
  covrev(nsam, nspe, dat, view(ix), view(iy), view(x), view(y), tot);
  ordlst(nsam, nspe, view(ix), view(iy));
  exp::keep_orders();
  if (maxtab == 0) return;
  int t = tabsel(nspe, maxtab, view(iy), tot, view(indpot), view(izone));
  jorder(nsam, nspe, dat, view(iaddr), view(iy), view(jjcol), view(indpot), view(izone));
  blocks(nsam, t);
}

}  // namespace

void species_stage() {
  exp::keep_sample_codes();
  int ngmax = 0;
  if (!spset(halfdat, ngmax)) no_space();
  put(lst, "(/,/,/,/)");
  second.ipass = 2;
  if (iordf == 1) put(ord, "(/,/,1X,'SPECIES CLASSIFICATION')");
  species_pass(ngmax);
  finale();
}

}  // namespace dt
