// The limits and name stores of a triplout run. Everything is fixed-size,
// statically allocated and lives for the whole run; entries count from 1.
#pragma once

#include <cstdint>

namespace tri {

inline constexpr int maxnum = 200000;   // highest species number and sample number
inline constexpr int maxcpl = 64;       // couplets per data record
inline constexpr int maxcrd = 40000;    // name cards held in com1
inline constexpr int maxspc = maxnum / 10;   // species-name cards that com2 holds

template <int L> struct nm {            // a name of L characters, no terminator
  char c[L];
};
using name8 = nm<8>;                    // sample names, name-card fields
using name9 = nm<9>;                    // species names: half, blank, half

template <class T, int N> struct tab {  // entries 1..N, as the system counts
  T v[N];
  T &operator()(int i) { return v[i - 1]; }
  T *from(int i) { return v + (i - 1); }
};
template <class T> struct vec {         // a view whose entry 1 is p[0]
  T *p;
  T &operator()(int i) const { return p[i - 1]; }
};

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

}  // namespace tri
