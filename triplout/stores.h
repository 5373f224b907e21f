// The limits and stores of a triplout run. The limits are a value of the run;
// every store is sized from them when the run starts (a large run: once its
// data have been looked over, see reset) and lives until it ends; entries
// count from 1.
#pragma once

#include <cstdint>

#include "common/tab.h"

namespace tri {

using common::vec;

// The size limits of a run; the classic ones by default. Every store is sized
// from them, and every stop at a limit reads its value here.
struct limits {
  int maxnum = 200000;   // highest species number and sample number
  int maxcpl = 64;       // couplets per data record
  int maxcrd = 40000;    // name cards held in com1
  constexpr int maxspc() const { return maxnum / 10; }   // species-name cards that com2 holds
  // The name count table of the recoding has 2^slotbits() slots: a list of n
  // names puts at most n + n / 2 keys into it (see name_counts), well below.
  constexpr std::int64_t nkeys() const { return static_cast<std::int64_t>(maxnum) + maxnum / 2; }
  constexpr int slotbits() const {
    int b = 1;
    while ((std::int64_t{1} << b) <= nkeys()) ++b;
    return b;
  }
  constexpr std::int64_t nslot() const { return std::int64_t{1} << slotbits(); }
};
inline constexpr limits classic{};
static_assert(classic.slotbits() == 19 && classic.maxspc() == 20000);

template <int L> struct nm {            // a name of L characters, no terminator
  char c[L];
};
using name8 = nm<8>;                    // sample names, name-card fields
using name9 = nm<9>;                    // species names: half, blank, half

struct card {                           // one name card: ten names of 8 characters
  name8 nam[10];
};

// A store of n entries, 1..n, whose storage the run provides when it starts.
template <class T> struct store {
  T *v = nullptr;
  std::int64_t n = 0;
  T &operator()(int i) const { return v[i - 1]; }
  T *from(int i) const { return v + (i - 1); }   // start of a view at entry i
};

// The name count table of the recoding (uniq8, uniq9): how many names of the
// list being made unique stand at each name now. Open addressing keyed by the
// name padded with a zero byte to 9; a list of n names puts at most n + n / 2
// keys into it (its distinct names, one per recoding, one per first occurrence
// given its 0 form), well below the slots. Emptied at the start of each list
// through the record of the slots taken.
struct slot {
  char key[9];
  bool used;
  std::int32_t n;   // names of the list standing at key
};
struct name_counts {
  int slotbits = 0;                 // at most 32
  store<slot> inuse;                // 2^slotbits slots, counted from 0
  store<std::uint32_t> taken;       // the slots in use, in the order taken (from 0)
  std::int64_t ntaken = 0;
  store<std::int32_t> firstp;       // position of each repeated name's first item
};

// Every store of a run, allocated at once, zero-filled and untouched: a page
// costs memory only once the run writes to it. Storage that cannot be had
// ends the run with the fatal report "malloc failure".
struct stores {
  explicit stores(const limits &l = classic);
  ~stores();
  stores(const stores &) = delete;
  stores &operator=(const stores &) = delete;
  // Every store given up and made afresh, zero-filled, for the limits l.
  void reset(const limits &l);

  limits lim;
  store<card> com1;                 // the name cards (maxcrd)
  store<name9> com2;                // species names by species number (maxnum)
  store<name8> com3;                // sample names by sample number (maxnum)
  store<std::int32_t> iorder;       // order list of the samples
  store<std::int32_t> jorder;       // order list of the species
  store<name8> badsam;              // repeated sample names
  store<name9> badsp;               // repeated species names
  name_counts counts;
  // The couplets of the data record last read (maxcpl each, counted from 0).
  // Fields the format does not reach keep the values of the record before,
  // as the reads leave them.
  store<std::int32_t> isp;          // species numbers
  store<float> ab;                  // abundances

 private:
  void allocate();
  void *mem_ = nullptr;             // the storage of every store
};

}  // namespace tri
