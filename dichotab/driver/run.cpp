// The run of dichotab, its stages in the order the listing shows them.
#include "dichotab/driver/run.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "dichotab/base/dialog.h"
#include "dichotab/driver/enter.h"
#include "dichotab/base/put.h"
#include "dichotab/base/run_state.h"
#include "dichotab/engine/class_.h"
#include "dichotab/engine/spset.h"
#include "dichotab/intake/pseudo.h"
#include "dichotab/engine/spread.h"
#include "dichotab/intake/quikin.h"
#include "dichotab/export/export.h"
#include "dichotab/output/order.h"

namespace dt {

namespace {

// Asks for a file name under (A20) until unit opens on it with status st. A
// batch run gives its name after the prompt and ends when it does not open.
void open_named(int unit, char (&name)[20], fio::status_kw st, std::string_view refusal,
                const std::string &given) {
  const batch_run &batch = this_run().batch;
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
  return this_run().batch.on ? std::string_view(given) : std::string_view(name, 20);
}

// The start-up screens and banner, then the data file and the listing, asked
// for until they open; the listing begins with the two questions and names.
void start_up() {
  run_tables &rt = this_run().t;
  batch_run &batch = this_run().batch;
  screen();
  blank_lines(8);
  put(con, "(1X,'RUNNING DICHOTAB',/,/,1X,'Dimensioned for maximum',/,5X,I6,' samples',/,5X,I6,' species',/,5X,I6,' non-zero items in datamatrix')",
      9999, 9999, 300000);
  blank_lines(13);
  constexpr std::string_view ask_data = "(1X,'DICHOTAB VERSION 1.2',/,/,1X,'Enter name of file with input data ','(Halvern Condensed Format)')";
  constexpr std::string_view ask_list = "(/,1X,'Enter name of file with answers')";
  put(con, ask_data);
  open_named(dfile, rt.fname8, fio::status_kw::old_,
             " *** FILE DOES NOT EXIST - TYPE ANOTHER NAME ***", batch.data);
  put(con, ask_list);
  open_named(lst, rt.fname9, fio::status_kw::new_,
             " *** FILE ALREADY EXISTS - TYPE ANOTHER NAME ***", batch.listing);
  put(lst, ask_data);
  echo_name(lst, shown(rt.fname8, batch.data));
  put(lst, ask_list);
  echo_name(lst, shown(rt.fname9, batch.listing));
}

// A batch run that made no division says so on standard error, the listing
// being the only other sign of it; the exit status stays that of the run.
void no_division(const std::string &why) {
  if (!this_run().batch.on) return;
  fio::out(errs, "(A)") << "dichotab: warning: no division was made: " + why;
}

// Whether the intake numbered the run's items in res. The stages after it
// fill the result only then: stages run on tables set by hand keep nothing.
bool numbered(const result &res, int nsam, int nspe) {
  return res.sample_run.size() == static_cast<std::size_t>(nsam) &&
         res.species_run.size() == static_cast<std::size_t>(nspe);
}

// The result's items from the names of the data file.
void record_names(result &res, const names_read &names) {
  const auto items = [](std::vector<result_item> &to, const std::vector<name8> &from) {
    to.assign(from.size(), {});
    for (std::size_t k = 0; k < from.size(); ++k) {
      to[k].number = static_cast<int>(k) + 1;
      to[k].name8 = from[k];
    }
  };
  items(res.samples, names.samples);
  items(res.species, names.species);
}

// The couplets of the samples the run keeps (those left out, or without
// data, have no run number).
void record_couplets(result &res, const std::vector<result_couplet> &read) {
  res.couplets.clear();
  for (const result_couplet &c : read)
    if (c.sample >= 1 && static_cast<std::size_t>(c.sample) <= res.samples.size() &&
        res.samples[static_cast<std::size_t>(c.sample) - 1].run != 0)
      res.couplets.push_back(c);
}

// The run's n items: run gets each one's number in the data file (number(i)
// for run item i), and the item of the file its run number.
void record_run_items(std::vector<int> &run, std::vector<result_item> &items, int n,
                      vec<std::int32_t> number) {
  run.resize(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    run[static_cast<std::size_t>(i) - 1] = number(i);
    items[static_cast<std::size_t>(number(i)) - 1].run = i;
  }
}

// The final orders: ix and iy as the order listings show them, before the
// tabulated species move to the front.
void record_orders(result &res, int nsam, int nspe, vec<std::int32_t> ix, vec<std::int32_t> iy) {
  res.sample_order.resize(static_cast<std::size_t>(nsam));
  res.species_order.resize(static_cast<std::size_t>(nspe));
  for (int p = 1; p <= nsam; ++p) {
    const int k = res.sample_file(ix(p));
    res.sample_order[static_cast<std::size_t>(p) - 1] = k;
    res.samples[static_cast<std::size_t>(k) - 1].order = p;
  }
  for (int q = 1; q <= nspe; ++q) {
    const int k = res.species_file(iy(q));
    res.species_order[static_cast<std::size_t>(q) - 1] = k;
    res.species[static_cast<std::size_t>(k) - 1].order = q;
  }
}

// The two-way table of the ntab species at the front of iy: the levels of
// the level data in the lower half of dat (each sample's pairs of species and
// level, one pair a species, ended by -1), by row in column order (the sample
// order ix).
void record_table(result &res, int nsam, int nspe, int ntab, vec<std::int32_t> dat,
                  vec<std::int32_t> ix, vec<std::int32_t> iy) {
  std::vector<int> row_of(static_cast<std::size_t>(nspe) + 1, 0);
  std::vector<int> at(static_cast<std::size_t>(nsam) + 1, 0);   // run sample -> its pairs
  res.table_species.resize(static_cast<std::size_t>(ntab));
  for (int q = 1; q <= ntab; ++q) {
    row_of[static_cast<std::size_t>(iy(q))] = q;
    const int k = res.species_file(iy(q));
    res.table_species[static_cast<std::size_t>(q) - 1] = k;
    res.species[static_cast<std::size_t>(k) - 1].tabulated = true;
  }
  // Cells per row, then each row's cells in column order.
  std::vector<int> &start = res.row_start;
  start.assign(static_cast<std::size_t>(ntab) + 1, 0);
  int w = 1;
  for (int i = 1; i <= nsam; ++i) {
    at[static_cast<std::size_t>(i)] = w;
    for (; dat(w) != -1; w += 2)
      if (const int r = row_of[static_cast<std::size_t>(dat(w))]; r != 0) ++start[r];
    ++w;
  }
  for (int q = 1; q <= ntab; ++q) start[q] += start[q - 1];
  res.cells.resize(static_cast<std::size_t>(start[ntab]));
  std::vector<int> next(start.begin(), start.end() - 1);
  for (int p = 1; p <= nsam; ++p)
    for (int v = at[static_cast<std::size_t>(ix(p))]; dat(v) != -1; v += 2)
      if (const int r = row_of[static_cast<std::size_t>(dat(v))]; r != 0)
        res.cells[static_cast<std::size_t>(next[r - 1]++)] = {p, dat(v + 1)};
}

[[noreturn]] void no_space() {
  put_stop("(1X,'** STOP **  INSUFFICIENT ARRAY SPACE TO CONTINUE')");
  hold();
}

// The sample pass: samples are the items, pseudospecies the attributes.
void sample_pass() {
  run_state &rs = this_run();
  run_tables &rt = rs.t;
  int lendat = rs.lim.maxdat;   // the whole data array
  put(lst, "(/,/,/,/)");
  rs.b.second.ipass = 1;
  if (rt.iordf == 1)
    put(ord, "(1X,19A4,/,/,1X,'SAMPLE CLASSIFICATION')", entries<word>{rt.title.from(1), 19});
  class_(sample_args(rt.nsam, rt.ntot, lendat, rt.maxind, rt.ldtab, rt.ldsgn, rt.iordf),
         rs.res.divisions);
  // The sample groups as the pass leaves them, before the species set-up
  // merges the deepest.
  if (numbered(rs.res, rt.nsam, rt.nspe))
    for (int i = 1; i <= rt.nsam; ++i) rs.res.samples[rs.res.sample_file(i) - 1].group = rt.iclass(i);
}

// The species pass: species are the items, the sample-group attributes of the
// set-up the attributes, held in the upper half of the data array.
void species_pass(int ngmax) {
  run_state &rs = this_run();
  run_tables &rt = rs.t;
  const int halfdat = rs.lim.halfdat();
  put(lst, "(/,/,/,/)");
  rs.b.second.ipass = 2;
  if (rt.iordf == 1) put(ord, "(/,/,1X,'SPECIES CLASSIFICATION')");
  int nitem = rt.nspe, nattr = 3 * ngmax, halflen = halfdat, noind = 0;
  class_({.nitem = nitem, .nattr = nattr, .lendat = halflen, .maxind = noind,
          .ldtab = rt.ldtab, .ldsgn = rt.ldsgn,
          .ix = view(rt.ix), .icode = view(rt.jnam), .iirow = view(rt.iirow),
          .iaddr = view(rt.iaddr), .indpot = view(rt.indpot), .indord = view(rt.indord),
          .izone = view(rt.izone), .iy = view(rt.iy), .jjcol = view(rt.jjcol),
          .dat = view(rt.idat, halfdat + 1), .isgn = view(rt.isgn), .itab = view(rt.itab),
          .x = view(rt.x), .xx = view(rt.xx), .rtot = view(rt.rtot), .rrwt = view(rt.rrwt),
          .rowwgt = view(rt.rowwgt), .y = view(rt.y), .yy = view(rt.yy),
          .ctot = view(rt.ctot), .ccwt = view(rt.ccwt), .colwgt = view(rt.colwgt),
          .name1 = view(rt.jname1), .name2 = view(rt.jname2),
          .aname1 = view(rt.iname1), .aname2 = view(rt.iname2),
          .alev = view(rt.jnam),   // never read: the species pass chooses no indicators
          .ix1 = view(rt.ix1), .ix2 = view(rt.ix2), .ix3 = view(rt.ix3),
          .levpot = view(rt.levpot), .ifile = view(rt.jnflag), .iordf = rt.iordf},
         rs.res.divisions);
}

// Orders, order listings and the two-way table, from the level data in the
// lower half of the data array.
void final_orders() {
  run_tables &rt = this_run().t;
  result &res = this_run().res;
  const iarbs_blk &iarbs = this_run().b.iarbs;
  clord(rt.nsam, iarbs.maxlev, view(rt.iclass), view(rt.ix));
  clord(rt.nspe, iarbs.maxlev, view(rt.jnam), view(rt.iy));
  vec<std::int32_t> dat = view(rt.idat), tot = view(rt.iirow);
  covrev(rt.nsam, rt.nspe, dat, view(rt.ix), view(rt.iy), view(rt.x), view(rt.y), tot);
  ordlst(rt.nsam, rt.nspe, view(rt.ix), view(rt.iy), view(rt.inflag), view(rt.iname1),
         view(rt.iname2), view(rt.jnflag), view(rt.jname1), view(rt.jname2));
  const bool keep = numbered(res, rt.nsam, rt.nspe);
  if (keep) record_orders(res, rt.nsam, rt.nspe, view(rt.ix), view(rt.iy));
  if (rt.maxtab == 0) return;
  int t = tabsel(rt.nspe, rt.maxtab, view(rt.iy), tot, view(rt.indpot), view(rt.izone));
  jorder(rt.nsam, rt.nspe, dat, view(rt.iaddr), view(rt.iy), view(rt.jjcol), view(rt.indpot),
         view(rt.izone));
  blocks(rt.nsam, t, dat, view(rt.iaddr), view(rt.ix), view(rt.iy), view(rt.inflag),
         view(rt.jnflag), view(rt.jname1), view(rt.jname2), view(rt.iclass), view(rt.jnam));
  if (keep) record_table(res, rt.nsam, rt.nspe, t, dat, view(rt.ix), view(rt.iy));
}

}  // namespace

void refuse_file(std::string_view name, int st) {
  fio::close(lst);
  fio::close(ord);
  this_run().refusal = "dichotab: " + std::string(name) + ": " + fio::open_reason(st);
  fio::stop(2);
}

void store_constants() {
  run_blocks &b = this_run().b;
  lims_blk &lims = b.lims;
  switch_blk &switch_ = b.switch_;
  iarbs_blk &iarbs = b.iarbs;
  arbs_blk &arbs = b.arbs;
  pict_blk &pict = b.pict;
  spespe_blk &spespe = b.spespe;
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
  run_tables &rt = this_run().t;
  for (int i = 1; i <= rt.nsam; ++i) rt.rrwt(i) = 1.0f;
  for (int k = 1; k <= rt.ntot; ++k)
    rt.ccwt(k) = static_cast<float>(rt.levwt(rt.jnam(k))) + 0.00001f;
  // Species barred from the indicators bar all their pseudospecies.
  for (int k = 1; k <= rt.ntot; ++k) {
    const int s = rt.indpot(k) < 0 ? -rt.indpot(k) : rt.indpot(k);
    if (rt.indord(rt.jnflag(s)) == 0) rt.indpot(k) = -s;
  }
}

void species_stage() {
  run_state &rs = this_run();
  int ngmax = 0;
  if (!spset(spset_tables(), rs.lim.halfdat(), ngmax)) no_space();
  species_pass(ngmax);
  final_orders();
  if (!numbered(rs.res, rs.t.nsam, rs.t.nspe)) return;
  for (int k = 1; k <= rs.t.nspe; ++k)
    rs.res.species[static_cast<std::size_t>(rs.res.species_file(k)) - 1].group = rs.t.jnam(k);
  rs.res.complete = true;
}

void stages() {
  run_state &rs = this_run();
  run_tables &rt = rs.t;
  iarbs_blk &iarbs = rs.b.iarbs;
  switch_blk &switch_ = rs.b.switch_;
  pict_blk &pict = rs.b.pict;
  const int MMAX = rs.lim.MMAX, maxspe = rs.lim.maxspe, maxdat = rs.lim.maxdat;
  const int halfdat = rs.lim.halfdat();
  result &res = rs.res;
  store_constants();
  const names_read names =
      quikin(MMAX, maxspe, maxdat, rt.nsam, rt.nspe, view(rt.iname1), view(rt.iname2),
             view(rt.jname1), view(rt.jname2), view(rt.idat), view(rt.iaddr), rt.ndat,
             view(rt.title), view(rt.inflag), view(rt.jomit));
  // Without a result wanted the items are not numbered in it, and the stages
  // after the intake record nothing.
  if (rs.keep_result) {
    record_names(res, names);
    record_run_items(res.sample_run, res.samples, rt.nsam, view(rt.inflag));
    record_couplets(res, names.couplets);
  }
  for (int i = 1; i <= 20; ++i) res.title.append(rt.title(i).c, 4);
  res.nsam = rt.nsam;
  if (rt.ndat > halfdat) no_space();
  enter(rt.nspe, rt.ncut, view(rt.icut), iarbs.mingrp, rt.maxind, rt.maxtab, iarbs.maxlev,
        switch_.idiagr, rt.iordf, view(rt.levwt), view(rt.levpot), view(rt.indord));

  pict.nzone = pict.nzcen + 2 * pict.nzout;
  rt.ldtab = pict.nzone + 4;
  rt.ldsgn = rt.maxind + 4;

  for (int s = 1; s <= rt.nspe; ++s) rt.jnflag(s) = s;
  if (rs.order.groups > 0) record_presences(rt.nsam, view(rt.idat));
  pseudo(rt.nsam, rt.ntot, maxspe, rt.ncut, maxdat, rt.nspe, view(rt.idat), view(rt.icut),
         view(rt.jnflag), view(rt.jname1), view(rt.jname2), view(rt.jnam), view(rt.indpot));
  if (rs.keep_result) record_run_items(res.species_run, res.species, rt.nspe, view(rt.jnflag));
  res.nspe = rt.nspe;
  res.ntot = rt.ntot;
  res.ncut = rt.ncut;
  res.maxlev = iarbs.maxlev;

  // No division asked for (a minimum group size above the number of samples,
  // or level 0) ends the run without a word; no sample left is worth one.
  if (iarbs.mingrp > rt.nsam || iarbs.maxlev == 0) {
    if (rt.nsam == 0 && iarbs.maxlev > 0) no_division("every sample is omitted");
    hold();
  }
  if (rt.nspe > MMAX) {
    put_stop("(/,/,1X,'*** BEWARE ***  NUMBER OF SPECIES EXCEEDS',' MMAX (=',I4,').',/,1X,'NO SPECIES CLASSIFICATION IS POSSIBLE.')", MMAX);
    hold();
  }

  sample_pass_setup();
  sample_pass();
  bool divided = false;   // a sample in a group below the whole set
  for (int i = 1; i <= rt.nsam; ++i)
    divided = divided || (rt.iclass(i) >= 2 && rt.iclass(i) < iarbs.ifinal);
  species_stage();
  exp::write_all(rs.res);
  if (!divided)
    no_division(rt.ntot == 0
                    ? "no sample holds a pseudospecies (no abundance reaches the lowest cut level)"
                    : "no group could be divided (see the listing)");
}

void run() {
  start_up();
  stages();
  hold();
}

}  // namespace dt
