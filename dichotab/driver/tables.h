// The tables of a dichotab run and the shared parameter blocks. Everything is
// fixed-size, statically allocated, and lives for the whole run; entries count
// from 1 as the rules do.
#pragma once

#include <cstdint>

#include "common/tab.h"
#include "format/fio.h"

namespace dt {

using common::mat;
using common::tab;
using common::vec;
using common::view;
using fio::word;

inline constexpr int MMAX = 9999;      // samples; length of every per-item table
inline constexpr int maxspe = 9999;    // species number and pseudospecies count
inline constexpr int maxdat = 619998;  // words in the data array
inline constexpr int halfdat = maxdat / 2;   // 309999: each half of the data array
inline constexpr int nblk = 50;        // samples per block of the two-way table
inline constexpr int maxcut = 9;       // cut levels of the pseudospecies
inline constexpr int max_ldtab = 16 + 4, max_ldsgn = 15 + 4;   // largest ldtab and ldsgn
inline constexpr int maxgrp = maxspe / 3;   // 3333 groups of the species set-up: three attributes each
static_assert(maxdat % 2 == 0);        // idat is used as two equal halves

// The run's tables and the values the driver keeps live in a namespace of
// their own: the driver, the species set-up, the export and the tests open it;
// the stages that take tables as arguments do not, so that a parameter or a
// local never stands for a table and a name left undeclared does not compile.
namespace tables {

// ---- Static tables ----------------------------------------------------------
inline constinit tab<std::int32_t, maxdat> idat{};   // the data array
inline constinit tab<std::int32_t, MMAX> iaddr{};    // start of each item's list
inline constinit tab<std::int32_t, MMAX> inflag{};   // sample numbers in the data file
inline constinit tab<word, MMAX> iname1{};           // sample names, first half
inline constinit tab<word, MMAX> iname2{};           // sample names, second half
inline constinit tab<std::int32_t, MMAX> iclass{};   // sample group codes
inline constinit tab<std::int32_t, MMAX> jnflag{};   // species numbers in the data file
inline constinit tab<word, MMAX> jname1{};           // species names, first half
inline constinit tab<word, MMAX> jname2{};           // species names, second half
inline constinit tab<std::int32_t, MMAX> jnam{};     // cut level of each pseudospecies; species codes
inline constinit tab<std::int32_t, MMAX> indpot{};   // species of each pseudospecies (negative: no indicator)
inline constinit tab<std::int32_t, MMAX> indord{};   // 1/0 indicator permission; then work of class_
inline constinit tab<std::int32_t, MMAX> jomit{};    // species omission flags
inline constinit tab<std::int32_t, MMAX> ix{};       // work of class_; sample order
inline constinit tab<std::int32_t, MMAX> iirow{};
inline constinit tab<std::int32_t, MMAX> izone{};
inline constinit tab<std::int32_t, MMAX> iy{};       // work of class_; species order
inline constinit tab<std::int32_t, MMAX> jjcol{};
inline constinit tab<float, MMAX> ix1{};             // Lanczos work vectors
inline constinit tab<float, MMAX> ix2{};
inline constinit tab<float, MMAX> ix3{};
inline constinit tab<float, MMAX> x{};
inline constinit tab<float, MMAX> xx{};
inline constinit tab<float, MMAX> rtot{};
inline constinit tab<float, MMAX> rrwt{};            // item weights
inline constinit tab<float, MMAX> rowwgt{};
inline constinit tab<float, MMAX> y{};
inline constinit tab<float, MMAX> yy{};
inline constinit tab<float, MMAX> ccwt{};            // attribute weights
inline constinit tab<float, MMAX> colwgt{};
inline constinit tab<float, MMAX> ctot{};

// Work tables of the pseudospecies construction (pseudo), used by no other
// stage.
// One sample's expanded entries while they are built; room for any sample,
// since the whole expansion fits the data array.
inline constinit tab<std::int32_t, maxdat> wrk{};
// New number of the pseudospecies (level, species), 0 when it does not occur;
// indexed by (level - 1) * (maxspe + 1) + species.
inline constinit tab<std::int32_t, maxcut *(maxspe + 1)> lvnum{};

// Group tables of the species set-up, one entry per truncated group number.
inline constinit tab<float, maxgrp> grptot{};       // occurrences in the samples of each group
inline constinit tab<float, maxgrp> grpocc{};       // the same for the current species only

// ---- Values kept by the run driver -------------------------------------------
inline constinit int nsam = 0;    // samples
inline constinit int nspe = 0;    // species (reduced to those that occur)
inline constinit int ntot = 0;    // pseudospecies
inline constinit int ndat = 0;    // length of the raw data array
inline constinit int ncut = 0;    // cut levels, 1..9
inline constinit tab<std::int32_t, maxcut> icut{};    // cut levels x 1000
inline constinit tab<std::int32_t, maxcut> levwt{};   // weight of each cut level
inline constinit tab<std::int32_t, maxcut> levpot{};  // indicator potential of each cut level
inline constinit int maxind = 0;  // indicators per division, 0..15
inline constinit int maxtab = 0;  // species in the final table, 0..1000
inline constinit int iordf = 0;   // 1: ordering file wanted (unit 7)
inline constinit tab<word, 20> title{};          // title line of the data file
inline constinit char fname8[20] = {};           // data file name
inline constinit char fname9[20] = {};           // results listing name
inline constinit int ldtab = 0;   // nzone + 4: first dimension of itab
inline constinit int ldsgn = 0;   // maxind + 4: length of isgn, second dimension of itab
inline constinit tab<std::int32_t, max_ldsgn> isgn{};             // indicator signs
inline constinit tab<std::int32_t, max_ldtab * max_ldsgn> itab{}; // zone x score counts

}  // namespace tables

// ---- State kept by a stage of its own ------------------------------------------
// The group index of a pass lives in dichotab/engine/codes.cpp, next to the
// only code that reads it: for each of the three deepest levels a row of item
// numbers (member), group by group in increasing item order, with the start
// (first) and size (count) of every group's run by code; built from the codes
// by start_index at the start of a pass, kept up by update as groups divide,
// and dropped at the end of the pass. With it live the marks of the attribute
// numbering (stamp, local), the species of every attribute for the pass
// (species_of) and the species sums of the last two neighbour groups whose
// closeness was asked (held). The recoded group's lists, indexed for the
// ordination and polishing (index_at, index_len, index_serial), are declared
// in dichotab/engine/ordin.h.

// ---- Shared parameter blocks ----------------------------------------------------
// Common storage that every stage reads by name; no routine takes a block as
// an argument.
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

inline constinit lims_blk lims{};
inline constinit arbs_blk arbs{};
inline constinit iarbs_blk iarbs{};
inline constinit switch_blk switch_{};
inline constinit pict_blk pict{};
inline constinit second_blk second{};
inline constinit spespe_blk spespe{};
inline constinit tab<word, 200> work{};   // shared line buffer, one character per word

}  // namespace dt
