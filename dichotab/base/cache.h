// What the engine's routines keep from one call to the next within a run: the
// group index of a pass, the storage of the ordination's index of the group
// under division, and the work tables that a routine would otherwise allocate
// on every call. Each belongs to the file named with it and is read by no
// other, except the index's item lists (index_at, index_len), which the
// routines on a recoded group share through the group_index recode returns.
// The tables are sized from the run's limits when the run starts.
#pragma once

#include <cstdint>

#include "dichotab/base/tables.h"

namespace dt {

// dichotab/engine/codes.cpp: the group index of a pass. For each of the three
// deepest levels a row of item numbers (member), group by group in increasing
// item order, with the start (first) and size (count) of every group's run by
// code; built from the codes by start_index at the start of a pass, kept up by
// update as groups divide, and dropped at the end of the pass. With it live the
// marks of the attribute numbering (present, marked, local), the length of every
// item's list (list_len), the species of every attribute for the pass
// (species_of) and the species sums of the last two neighbour groups whose
// closeness was asked (held).
struct codes_cache {
  static constexpr int rows = 3;           // levels the index keeps
  static constexpr int maxcode = 1 << 17;  // ifinal with 15 levels: every code stays below it
  rtab<std::int32_t> member;              // rows x MMAX
  rtab<std::uint32_t> first;              // by code: position before the group's items
  rtab<std::uint32_t> count;              // by code: items; 0 for a group never created
  bool live = false;   // a pass of class_ is running on the index
  int filling = 0;     // the level whose row is being written
  int filled = 0;      // items written into that row so far
  rtab<std::uint64_t> present;            // a bit per attribute (maxspe / 64 + 1 words)
  rtab<std::uint8_t> marked;              // a byte per attribute ((maxspe / 8 + 1) x 8)
  rtab<std::int32_t> local;               // an attribute's local number in the group
  rtab<std::int32_t> list_len;            // by item: entries before the -1
  // The species sums of one neighbour group, each species from 1e-7.
  struct held_sums {
    int target = 0;   // 0: none
    int used = 0;     // when last used, for replacing the older one
    float w = 0.0f;   // the target's item weight
    rtab<float> sum;
  };
  held_sums held[2];
  rtab<std::int32_t> species_of;          // by attribute: its representative
  int nrep = 0;   // the largest representative: held sums stop there
  int uses = 0;
};

// dichotab/engine/ordin.cpp: the ordination's index of the group (see there)
// and the terms and sums of its products.
struct ordin_cache {
  static constexpr int max_column = 1 << 16;   // entries of the turned lists
  // The index's item lists: item i's starts at a.dat.p + index_at[i - 1] and
  // holds index_len[i - 1] entries (no end mark). Written by recode (and by
  // index_rows for a routine given no index); which group they hold, and what
  // the routines have left on it, the group_index of the division says.
  rtab<std::int32_t> index_at;
  rtab<std::int32_t> index_len;
  // The turned lists of the group ra works on, when its index_group turned them.
  rtab<std::uint16_t> col;     // entries from 1 (max_column + 1)
  rtab<std::int32_t> start;    // by attribute: its column's first entry (items + 2)
  rtab<float> term;            // rowwgt(i + 1) * xin(i + 1) at [i], or colwgt(j) * yin(j) at [j]
  rtab<float> sums;            // step: attribute j's sum at [j]; zero between steps
  // The start vector's check: scratch of its own, so that a check that finds
  // nothing leaves every vector of the run as it was.
  rtab<float> resid;           // r(i) at [i - 1], when the caller has it nowhere else
  rtab<float> probe;           // r / beta, then its product
  rtab<float> mid;             // the attribute scores between the products
};

// dichotab/engine/refine.cpp: the counting sort of topind.
struct refine_cache {
  static constexpr int max_steps = 4096;   // steps of indicator value counted (values to 8.19)
  rtab<int> step_at;                      // by step: count, then next position
  rtab<int> step_of;                      // by attribute: its step
};

// dichotab/engine/class_.cpp: orient's species and weight of each local
// attribute.
struct class_cache {
  rtab<int> rep_of;
  rtab<float> weight_of;
};

// dichotab/engine/isort.cpp: the radix sort's scratch (up to MMAX keys) and
// digit counts.
struct isort_cache {
  rtab<std::uint32_t> scratch;
  rtab<std::uint32_t> counts;   // 4 x 256
};

// dichotab/engine/spset.cpp: the groups a species' keys reach, one bit each;
// clear between species.
struct spset_cache {
  rtab<std::uint64_t> reached;   // maxgrp / 64 + 1 words, at most 64
};

struct engine_cache {
  codes_cache codes;
  ordin_cache ordin;
  refine_cache refine;
  class_cache class_;
  isort_cache sort;
  spset_cache spset;

  // Calls f(table, entries) for every table above.
  template <class F> void each(const limits &l, F &&f) {
    const int n = l.items();
    f(codes.member, codes_cache::rows * l.MMAX);
    f(codes.first, codes_cache::maxcode);
    f(codes.count, codes_cache::maxcode);
    f(codes.present, l.maxspe / 64 + 1);
    f(codes.marked, (l.maxspe / 8 + 1) * 8);
    f(codes.local, l.maxspe);
    f(codes.list_len, l.MMAX);
    f(codes.held[0].sum, l.maxspe);
    f(codes.held[1].sum, l.maxspe);
    f(codes.species_of, l.maxspe);
    f(ordin.index_at, n);
    f(ordin.index_len, n);
    f(ordin.col, ordin_cache::max_column + 1);
    f(ordin.start, n + 2);
    f(ordin.term, n + 1);
    f(ordin.sums, n + 1);
    f(ordin.resid, n + 1);
    f(ordin.probe, n + 1);
    f(ordin.mid, n + 1);
    f(refine.step_at, refine_cache::max_steps);
    f(refine.step_of, n);
    f(class_.rep_of, n);
    f(class_.weight_of, n);
    f(sort.scratch, l.MMAX);
    f(sort.counts, 4 * 256);
    f(spset.reached, l.maxgrp() / 64 + 1);
  }
};

}  // namespace dt
