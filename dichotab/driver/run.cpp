// The run of dichotab, its stages in the order the listing shows them.
#include "dichotab/driver/run.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "dichotab/driver/cli.h"
#include "dichotab/driver/dialog.h"
#include "dichotab/driver/enter.h"
#include "dichotab/driver/put.h"
#include "dichotab/engine/class_.h"
#include "dichotab/engine/spset.h"
#include "dichotab/intake/pseudo.h"
#include "dichotab/intake/quikin.h"
#include "dichotab/output/export.h"
#include "dichotab/output/order.h"

namespace dt {

using namespace tables;

namespace {

// Asks for a file name under (A20) until unit opens on it with status st. A
// batch run gives its name after the prompt and ends when it does not open.
void open_named(int unit, char (&name)[20], fio::status_kw st, std::string_view refusal,
                const std::string &given) {
  for (;;) {
    prompt();
    if (batch.on) {
      if (const int r = fio::open(unit, given, st, false, true); r != 0) refuse_file(given, r);
      return;
    }
    read20(name);
    if (fio::open(unit, std::string_view(name, 20), st, false, true) == 0) return;
    fio::lout(con) << refusal;
  }
}

std::string_view shown(const char (&name)[20], const std::string &given) {
  return batch.on ? std::string_view(given) : std::string_view(name, 20);
}

// The start-up screens and banner, then the data file and the listing, asked
// for until they open; the listing begins with the two questions and names.
void start_up() {
  screen();
  blank_lines(8);
  put(con, "(1X,'RUNNING DICHOTAB',/,/,1X,'Dimensioned for maximum',/,5X,I6,' samples',/,5X,I6,' species',/,5X,I6,' non-zero items in datamatrix')",
      9999, 9999, 300000);
  blank_lines(13);
  constexpr std::string_view ask_data = "(1X,'DICHOTAB VERSION 1.2',/,/,1X,'Enter name of file with input data ','(Halvern Condensed Format)')";
  constexpr std::string_view ask_list = "(/,1X,'Enter name of file with answers')";
  put(con, ask_data);
  open_named(dfile, fname8, fio::status_kw::old_, " *** FILE DOES NOT EXIST - TYPE ANOTHER NAME ***",
             batch.data);
  put(con, ask_list);
  open_named(lst, fname9, fio::status_kw::new_, " *** FILE ALREADY EXISTS - TYPE ANOTHER NAME ***",
             batch.listing);
  put(lst, ask_data);
  echo_name(lst, shown(fname8, batch.data));
  put(lst, ask_list);
  echo_name(lst, shown(fname9, batch.listing));
}

// A batch run that made no division says so on standard error, the listing
// being the only other sign of it; the exit status stays that of the run.
void no_division(const std::string &why) {
  if (!batch.on) return;
  std::fprintf(stderr, "dichotab: warning: no division was made: %s\n", why.c_str());
}

[[noreturn]] void no_space() {
  put_stop("(1X,'** STOP **  INSUFFICIENT ARRAY SPACE TO CONTINUE')");
  hold();
}

// Lengths given to the engine: the whole data array for the sample pass.
constinit int lendat = maxdat;

// The sample pass: samples are the items, pseudospecies the attributes.
void sample_pass() {
  put(lst, "(/,/,/,/)");
  second.ipass = 1;
  if (iordf == 1) put(ord, "(1X,19A4,/,/,1X,'SAMPLE CLASSIFICATION')", entries<word>{title.from(1), 19});
  class_(sample_args(nsam, ntot, lendat, maxind, ldtab, ldsgn, iordf));
}

// The species pass: species are the items, the sample-group attributes of the
// set-up the attributes, held in the upper half of the data array.
void species_pass(int ngmax) {
  put(lst, "(/,/,/,/)");
  second.ipass = 2;
  if (iordf == 1) put(ord, "(/,/,1X,'SPECIES CLASSIFICATION')");
  int nitem = nspe, nattr = 3 * ngmax, halflen = halfdat, noind = 0;
  class_({.nitem = nitem, .nattr = nattr, .lendat = halflen, .maxind = noind,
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
void final_orders() {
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

void store_constants() {
  lims = {.prfmin = 0.2f, .indmin = 0.1f, .rarfrq = 0.2f, .ratol = 0.003f, .difrat = 3.0f, .prfrat = 2.0f};
  switch_.npolsh = 2;
  iarbs.wtpow = 1;
  iarbs.difpow = 4;
  arbs = {.wtmin = 0.01f, .cenfrc = 0.2f, .polfrc = 0.2f};
  pict.nzcen = 8;
  pict.nbord = 4;
  pict.nzout = 4;
  spespe = {.prefwt = 2.0f, .prflv1 = 0.8f, .prflv2 = 2.0f, .prflv3 = 6.0f};
}

void sample_pass_setup() {
  for (int i = 1; i <= nsam; ++i) rrwt(i) = 1.0f;
  for (int k = 1; k <= ntot; ++k) ccwt(k) = static_cast<float>(levwt(jnam(k))) + 0.00001f;
  // Species barred from the indicators bar all their pseudospecies.
  for (int k = 1; k <= ntot; ++k) {
    const int s = indpot(k) < 0 ? -indpot(k) : indpot(k);
    if (indord(jnflag(s)) == 0) indpot(k) = -s;
  }
}

void species_stage() {
  exp::keep_sample_codes();
  int ngmax = 0;
  if (!spset(halfdat, ngmax)) no_space();
  species_pass(ngmax);
  final_orders();
}

void run() {
  start_up();
  store_constants();
  quikin(MMAX, maxspe, maxdat, nsam, nspe, view(iname1), view(iname2), view(jname1),
         view(jname2), view(idat), view(iaddr), ndat, view(title), view(inflag), view(jomit));
  if (ndat > halfdat) no_space();
  enter(nspe, ncut, view(icut), iarbs.mingrp, maxind, maxtab, iarbs.maxlev, switch_.idiagr,
        iordf, view(levwt), view(levpot), view(indord));

  pict.nzone = pict.nzcen + 2 * pict.nzout;
  ldtab = pict.nzone + 4;
  ldsgn = maxind + 4;

  for (int s = 1; s <= nspe; ++s) jnflag(s) = s;
  pseudo(nsam, ntot, maxspe, ncut, maxdat, nspe, view(idat), view(icut), view(jnflag),
         view(jname1), view(jname2), view(jnam), view(indpot));

  // No division asked for (a minimum group size above the number of samples,
  // or level 0) ends the run without a word; no sample left is worth one.
  if (iarbs.mingrp > nsam || iarbs.maxlev == 0) {
    if (nsam == 0 && iarbs.maxlev > 0) no_division("every sample is omitted");
    hold();
  }
  if (nspe > MMAX) {
    put_stop("(/,/,1X,'*** BEWARE ***  NUMBER OF SPECIES EXCEEDS',' MMAX (=',I4,').',/,1X,'NO SPECIES CLASSIFICATION IS POSSIBLE.')", MMAX);
    hold();
  }

  sample_pass_setup();
  sample_pass();
  bool divided = false;   // a sample in a group below the whole set
  for (int i = 1; i <= nsam; ++i) divided = divided || (iclass(i) >= 2 && iclass(i) < iarbs.ifinal);
  species_stage();
  exp::write_all();
  if (!divided)
    no_division(ntot == 0 ? "no sample holds a pseudospecies (no abundance reaches the lowest cut level)"
                          : "no group could be divided (see the listing)");
  hold();
}

}  // namespace dt
