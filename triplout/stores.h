// The limits and name stores of a triplout run. Everything is fixed-size,
// statically allocated and lives for the whole run; entries count from 1.
#pragma once

#include <cstdint>

#include "common/tab.h"

namespace tri {

using common::tab;
using common::vec;

inline constexpr int maxnum = 200000;   // highest species number and sample number
inline constexpr int maxcpl = 64;       // couplets per data record
inline constexpr int maxcrd = 40000;    // name cards held in com1
inline constexpr int maxspc = maxnum / 10;   // species-name cards that com2 holds

template <int L> struct nm {            // a name of L characters, no terminator
  char c[L];
};
using name8 = nm<8>;                    // sample names, name-card fields
using name9 = nm<9>;                    // species names: half, blank, half

struct card {                           // one name card: ten names of 8 characters
  name8 nam[10];
};

inline constinit tab<card, maxcrd> com1{};            // the name cards
inline constinit tab<name9, maxnum> com2{};           // species names by species number
inline constinit tab<name8, maxnum> com3{};           // sample names by sample number
inline constinit tab<std::int32_t, maxnum> iorder{};  // order list of the samples
inline constinit tab<std::int32_t, maxnum> jorder{};  // order list of the species
inline constinit tab<name8, maxnum> badsam{};         // repeated sample names
inline constinit tab<name9, maxnum> badsp{};          // repeated species names

// The name count table of the recoding (uniq8, uniq9): how many names of the
// list being made unique stand at each name now. Open addressing keyed by the
// name padded with a zero byte to 9; a list of n names puts at most n + n / 2
// keys into it (its distinct names, one per recoding, one per first occurrence
// given its 0 form), well below the slots. Emptied at the start of each list
// through the record of the slots taken.
inline constexpr int slotbits = 19;
inline constexpr int nslot = 1 << slotbits;
static_assert(nslot > maxnum + maxnum / 2);
struct slot {
  char key[9];
  bool used;
  std::int32_t n;   // names of the list standing at key
};
inline constinit slot inuse[nslot]{};
inline constinit std::int32_t taken[nslot]{};          // the slots in use, in the order taken
inline constinit int ntaken = 0;
inline constinit tab<std::int32_t, maxnum> firstp{};   // position of each repeated name's first item

}  // namespace tri
