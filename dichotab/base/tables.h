// The tables of a dichotab run and the shared parameter blocks. The limits are
// a value of the run: every table is sized from them when the run starts and
// lives until it ends; entries count from 1 as the rules do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "common/tab.h"
#include "format/fio.h"

namespace dt {

using common::mat;
using common::tab;
using common::vec;
using common::view;
using fio::word;

// The size limits of a run; the classic ones by default. Every table of the
// run is sized from them, and every stop at a limit reads its value here.
struct limits {
  int MMAX = 9999;       // samples; length of every per-item table
  int maxspe = 9999;     // species number and pseudospecies count
  int maxdat = 619998;   // words in the data array
  // A large run (--large): the limits are sized from the data by a first
  // pass over them, so that none is reached, and every key and code is held
  // wide enough for any number of the run.
  bool large = false;
  constexpr int halfdat() const { return maxdat / 2; }    // each half of the data array
  // Groups of the species set-up: three attributes each, within the species
  // tables and, whatever the run's size, within the classic 9999, so that the
  // species pass of a data set is the same in a run of any limits.
  constexpr int maxgrp() const { return std::min(maxspe, 9999) / 3; }
  // Entries of a table that holds items or attributes of either pass.
  constexpr int items() const { return std::max(MMAX, maxspe); }
};
inline constexpr limits classic{};
static_assert(classic.maxdat % 2 == 0);   // idat is used as two equal halves

inline constexpr int nblk = 50;        // samples per block of the two-way table
inline constexpr int maxcut = 9;       // cut levels of the pseudospecies
inline constexpr int max_ldtab = 16 + 4, max_ldsgn = 15 + 4;   // largest ldtab and ldsgn

// A table of n entries, 1..n, whose storage the run provides when it starts.
template <class T> struct rtab {
  T *v = nullptr;
  int n = 0;
  T &operator()(int i) const { return v[i - 1]; }
  T *from(int i) const { return v + (i - 1); }   // start of a view at entry i
};
template <class T> vec<T> view(const rtab<T> &t, int from = 1) { return {t.from(from)}; }

// The tables and the values the driver keeps. The driver hands them to the
// stages as arguments (views), apart from the bindings written next to the
// stages that take a table set (sample_args, spset_tables) and the tests.
//
// What each table holds as the run goes. The stages, in order: the intake
// (quikin, with the omission dialogues), the run parameters (enter), the
// pseudospecies (pseudo), the sample pass's weights (sample_pass_setup), the
// sample pass (class_ on samples), the species set-up (spset), the species pass
// (class_ on species), the final orders and the two-way table (clord, covrev,
// ordlst, tabsel, jorder, blocks). "Work" is scratch of the stage named, with
// nothing in it that a later stage reads. The run's result (run_state::res)
// takes what it keeps from these tables as the stages return.
struct run_tables {
  // ---- Tables sized from the limits -----------------------------------------
  // The data array (maxdat). quikin: every sample's couplets (species,
  // abundance), each sample ended by -1, compacted to the samples kept. pseudo:
  // every sample's pseudospecies, ended by -1. Both passes: the lists of the
  // items, rewritten to local attribute numbers while their group is divided.
  // spset: the lower half becomes the level data ((species, level) pairs of
  // each sample, ended by -1), the upper half the species' lists of group
  // attributes for the species pass. jorder: the level data sorted by the
  // species order, read by the two-way table.
  rtab<std::int32_t> idat;
  // quikin: start of each sample's couplets. Each pass: start of every item's
  // list (class_). jorder: start of every sample's level data, moved on by
  // the two-way table block by block.
  rtab<std::int32_t> iaddr;
  // quikin: 1 for a sample kept (the sample omission dialogue), then, once
  // compacted, each run sample's number in the data file.
  rtab<std::int32_t> inflag;
  // Sample names (first and second 4 characters), compacted with the samples.
  rtab<word> iname1;
  rtab<word> iname2;
  // Sample group codes: the sample pass's codes, truncated by spset so that
  // every group is an attribute of the species pass; read by the final orders.
  rtab<std::int32_t> iclass;
  // pseudo: the number in the data file of each species and pseudospecies.
  rtab<std::int32_t> jnflag;
  // Species names: quikin as read; pseudo compacts them to the species that
  // occur and gives every pseudospecies its species' name.
  rtab<word> jname1;
  rtab<word> jname2;
  // pseudo: the cut level of each pseudospecies. Species pass and after: the
  // species group codes.
  rtab<std::int32_t> jnam;
  // pseudo: the species of each pseudospecies; sample_pass_setup makes it
  // negative for a species barred from the indicators. spset: each group
  // attribute's own number. tabsel and jorder: work.
  rtab<std::int32_t> indpot;
  // enter: 1/0 indicator permission by species number in the data file
  // (sample_pass_setup reads it); then work of class_ (the indicator ranking).
  rtab<std::int32_t> indord;
  // quikin: the species omission flags.
  rtab<std::int32_t> jomit;
  // Work of class_ (the side of each item); the final orders: the sample order.
  rtab<std::int32_t> ix;
  // Work of class_ (the group's items) and of spset; the final orders: the
  // species totals (covrev, tabsel).
  rtab<std::int32_t> iirow;
  // Work of class_ (the items' zones), spset, tabsel and jorder.
  rtab<std::int32_t> izone;
  // Work of class_ (preferential flags); the final orders: the species order,
  // the tabulated species moved to its front by tabsel.
  rtab<std::int32_t> iy;
  // Work of class_ (the group's attributes) and spset; jorder: each species'
  // position in the species order.
  rtab<std::int32_t> jjcol;
  // Work vectors of the ordination (class_).
  rtab<float> ix1;
  rtab<float> ix2;
  rtab<float> ix3;
  // Work of class_ (the item scores); covrev: work.
  rtab<float> x;
  rtab<float> xx;              // work of class_
  rtab<float> rtot;            // work of class_ (item totals)
  // Item weights: sample_pass_setup sets every sample's; spset every
  // species' for the species pass.
  rtab<float> rrwt;
  rtab<float> rowwgt;          // work of class_
  // Work of class_ (attribute sums); spset: the species' weighted
  // frequencies; covrev: work.
  rtab<float> y;
  rtab<float> yy;              // work of class_
  // Attribute weights: sample_pass_setup sets every pseudospecies'; spset
  // every group attribute's.
  rtab<float> ccwt;
  rtab<float> colwgt;          // work of class_
  rtab<float> ctot;            // work of class_ (attribute totals)

  // Work tables of the pseudospecies construction (pseudo), used by no other
  // stage.
  // One sample's expanded entries while they are built; room for any sample,
  // since the whole expansion fits the data array (maxdat).
  rtab<std::int32_t> wrk;
  // New number of the pseudospecies (level, species), 0 when it does not occur;
  // indexed by (level - 1) * (maxspe + 1) + species.
  rtab<std::int32_t> lvnum;

  // Group tables of the species set-up, one entry per truncated group number
  // (maxgrp).
  rtab<float> grptot;          // occurrences in the samples of each group
  rtab<float> grpocc;          // the same for the current species only

  // Calls f(table, entries) for every table above, in order.
  // (The data array is not among them: the run holds it on its own, so that
  // a large run can let it grow.)
  template <class F> void each(const limits &l, F &&f) {
    const int n = l.items();
    for (rtab<std::int32_t> *t : {&iaddr, &inflag, &iclass, &jnflag, &jnam, &indpot, &indord,
                                   &jomit, &ix, &iirow, &izone, &iy, &jjcol})
      f(*t, n);
    for (rtab<word> *t : {&iname1, &iname2, &jname1, &jname2}) f(*t, n);
    for (rtab<float> *t : {&ix1, &ix2, &ix3, &x, &xx, &rtot, &rrwt, &rowwgt, &y, &yy, &ccwt,
                            &colwgt, &ctot})
      f(*t, n);
    f(wrk, l.maxdat);
    f(lvnum, maxcut * (l.maxspe + 1));
    f(grptot, l.maxgrp());
    f(grpocc, l.maxgrp());
  }

  // ---- Values kept by the run driver ------------------------------------------
  int nsam = 0;    // samples (quikin: those read, then those kept)
  int nspe = 0;    // species (quikin: those read; pseudo: those that occur)
  int ntot = 0;    // pseudospecies
  int ndat = 0;    // length of the raw data array
  int ncut = 0;    // cut levels, 1..9
  tab<std::int32_t, maxcut> icut{};    // cut levels x 1000
  tab<std::int32_t, maxcut> levwt{};   // weight of each cut level
  tab<std::int32_t, maxcut> levpot{};  // indicator potential of each cut level
  int maxind = 0;  // indicators per division, 0..15
  int maxtab = 0;  // species in the final table, 0..1000
  int iordf = 0;   // 1: ordering file wanted (unit 7)
  tab<word, 20> title{};          // title line of the data file
  char fname8[20] = {};           // data file name
  char fname9[20] = {};           // results listing name
  int ldtab = 0;   // nzone + 4: first dimension of itab
  int ldsgn = 0;   // maxind + 4: length of isgn, second dimension of itab
  tab<std::int32_t, max_ldsgn> isgn{};             // class_: indicator signs of a division
  tab<std::int32_t, max_ldtab * max_ldsgn> itab{}; // class_: zone x score counts of a division
};

// ---- Shared parameter blocks ----------------------------------------------------
// Common storage of the run that the stages read by name: a routine opens its
// body with a reference of the block's name (`lims_blk &lims = this_run().b.lims;`);
// no routine takes a block as an argument.
struct lims_blk { float prfmin, indmin, rarfrq, ratol, difrat, prfrat; };
struct arbs_blk { float wtmin, cenfrc, polfrc; };
struct iarbs_blk { int wtpow, ifinal, mingrp, difpow, maxlev; };
struct switch_blk { int ifail, idiagr, iend, npolsh; };
struct pict_blk {
  int nzone, nscore, izup, izlo, iscthr, iszero, nbord, nzcen, nzout, nind;
  int spare[2];   // the block has room for 12
};
struct second_blk { int ipass; };
struct spespe_blk { float prefwt, prflv1, prflv2, prflv3; };

struct run_blocks {
  lims_blk lims{};
  arbs_blk arbs{};
  iarbs_blk iarbs{};
  switch_blk switch_{};
  pict_blk pict{};
  second_blk second{};
  spespe_blk spespe{};
  tab<word, 200> work{};   // shared line buffer, one character per word
};

}  // namespace dt
