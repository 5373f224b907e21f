// Name sorting and the recoding of repeated names.
#include "triplout/names.h"

#include <cassert>
#include <cstring>

namespace tri {

namespace {

template <int L> bool same(const nm<L> &a, const nm<L> &b) {
  return std::memcmp(a.c, b.c, L) == 0;
}

// Heap sort of positions 1..n: the heap is built by inserting the entries one
// by one, each moving up past smaller parents; then the largest entry is
// exchanged with the last unsorted position and the new first entry moves down
// past its larger child. gt(i, j): entry i sorts after entry j.
template <class Gt, class Swap> void heap(int n, Gt gt, Swap swap) {
  for (int i = 2; i <= n; ++i) {
    for (int j = i; j > 1 && gt(j, j / 2); j /= 2) swap(j, j / 2);
  }
  for (int last = n; last > 1; --last) {
    swap(1, last);
    int m = last - 1;
    int j = 1;
    while (j <= m / 2) {
      int c = 2 * j;
      if (c < m && gt(c + 1, c)) ++c;
      if (!gt(c, j)) break;
      swap(c, j);
      j = c;
    }
  }
}

// The first 8 characters of a name as one number that orders like them.
template <int L> std::uint64_t head(const nm<L> &w) {
  std::uint64_t h = 0;
  for (int k = 0; k < 8; ++k) h = h << 8 | static_cast<unsigned char>(w.c[k]);
  return h;
}

template <int L> void by_name(vec<nm<L>> names, vec<std::int32_t> order, int n) {
  static_assert(L == 8 || L == 9);
  auto gt = [&](int i, int j) {
    const std::uint64_t a = head(names(i)), b = head(names(j));
    if (a != b) return a > b;
    if constexpr (L == 9) {
      const unsigned char x = static_cast<unsigned char>(names(i).c[8]);
      const unsigned char y = static_cast<unsigned char>(names(j).c[8]);
      if (x != y) return x > y;
    }
    return order(i) > order(j);
  };
  auto swap = [&](int i, int j) {
    nm<L> t = names(i); names(i) = names(j); names(j) = t;
    std::int32_t o = order(i); order(i) = order(j); order(j) = o;
  };
  // A list in order already (names numbered as they sort, as generated ones
  // often are) is left as it is, in one look: the sort would not move it.
  bool sorted = true;
  for (int i = 2; i <= n && sorted; ++i) sorted = gt(i, i - 1);
  if (sorted) return;
  heap(n, gt, swap);
}

// When the order values are 1..n, as after a recoding, each pair is moved
// straight to the position of its value, cycle by cycle, in place; any other
// values (or a repeated one, found on the way) leave it to the heap sort.
// Distinct keys make both give the same result.
template <int L> void by_order(vec<std::int32_t> order, vec<nm<L>> names, int n) {
  auto swap = [&](int i, int j) {
    nm<L> t = names(i); names(i) = names(j); names(j) = t;
    std::int32_t o = order(i); order(i) = order(j); order(j) = o;
  };
  bool direct = true;
  for (int i = 1; i <= n && direct; ++i) direct = order(i) >= 1 && order(i) <= n;
  for (int i = 1; i <= n && direct; ++i) {
    while (order(i) != i) {
      const int to = order(i);
      if (order(to) == to) {   // two pairs with one value
        direct = false;
        break;
      }
      swap(i, to);
    }
  }
  if (direct) return;
  heap(n, [&](int i, int j) { return order(i) > order(j); }, swap);
}

// Empties the name count table of the list before.
void clear_inuse(name_counts &t) {
  for (std::int64_t k = 0; k < t.ntaken; ++k) t.inuse.v[t.taken.v[k]] = slot{};
  t.ntaken = 0;
}

// The count of names of the list standing at w now; a name not yet in the
// table enters it with count 0.
template <int L> std::int32_t &count_at(name_counts &t, const nm<L> &w) {
  char key[9] = {};
  std::memcpy(key, w.c, L);
  std::uint64_t h = 14695981039346656037ull;   // FNV-1a over the 9 bytes
  for (char ch : key) {
    h ^= static_cast<unsigned char>(ch);
    h *= 1099511628211ull;
  }
  std::uint64_t i = (h * 0x9E3779B97F4A7C15ull) >> (64 - t.slotbits);
  const std::uint64_t mask = (std::uint64_t{1} << t.slotbits) - 1;
  for (;;) {
    slot &s = t.inuse.v[i];
    if (!s.used) {
      assert(t.ntaken < t.taken.n && t.ntaken < t.inuse.n - 1);
      t.taken.v[t.ntaken++] = static_cast<std::uint32_t>(i);
      std::memcpy(s.key, key, 9);
      s.used = true;
      s.n = 0;
      return s.n;
    }
    if (std::memcmp(s.key, key, 9) == 0) return s.n;
    i = (i + 1) & mask;
  }
}

// The recoding, in one pass over the sorted list. Repeated names are taken
// in ascending name order and, within a name, the items in ascending item
// number: the lowest item keeps the name for now and each other item gets the
// smallest digit 1 to 9 whose form is not in use at that moment. Recoding one
// name never makes another one repeat, so one sort serves the whole pass.
// At the end each first occurrence takes the 0 form unless it is in use.
template <int L, void (*byname)(vec<nm<L>>, vec<std::int32_t>, int),
          void (*byorder)(vec<std::int32_t>, vec<nm<L>>, int)>
bool uniq(vec<nm<L>> names, vec<std::int32_t> order, int n, vec<nm<L>> bad, int &nbad,
          recode_log &log, name_counts &t) {
  assert(n <= t.firstp.n);
  const store<std::int32_t> &firstp = t.firstp;
  auto count = [&t](const nm<L> &w) -> std::int32_t & { return count_at(t, w); };
  nbad = 0;
  for (int i = 1; i <= n; ++i) order(i) = i;
  if (n < 2) return true;
  byname(names, order, n);
  clear_inuse(t);
  for (int i = 1; i <= n; ++i) ++count(names(i));

  for (int i = 1; i <= n;) {
    int j = i;
    while (j < n && same(names(j + 1), names(i))) ++j;
    if (j > i) {
      const nm<L> x = names(i);
      for (int r = i + 1; r <= j; ++r) {
        nm<L> cand = x;
        int k = 1;
        for (; k <= 9; ++k) {
          cand.c[L - 1] = static_cast<char>('0' + k);
          if (count(cand) == 0) break;
        }
        if (k == 10) {
          log.too_many({x.c, L});
          return false;
        }
        if (r == i + 1) {   // the first recoding of this name announces its 0 form
          nm<L> zero = x;
          zero.c[L - 1] = '0';
          if (count(zero) == 0) log.recoded({x.c, L}, {zero.c, L});
        }
        log.recoded({x.c, L}, {cand.c, L});
        names(r) = cand;
        --count(x);
        ++count(cand);
        if (r == i + 1) {
          bad(++nbad) = x;
          firstp(nbad) = i;
        }
      }
    }
    i = j + 1;
  }

  for (int b = 1; b <= nbad; ++b) {
    nm<L> zero = bad(b);
    zero.c[L - 1] = '0';
    if (count(zero) != 0) continue;   // in use: the first occurrence keeps its name
    --count(bad(b));
    ++count(zero);
    names(firstp(b)) = zero;
  }
  byorder(order, names, n);
  return true;
}

}  // namespace

void sort28(vec<name8> names, vec<std::int32_t> order, int n) { by_name<8>(names, order, n); }
void sort82(vec<std::int32_t> order, vec<name8> names, int n) { by_order<8>(order, names, n); }
void sort29(vec<name9> names, vec<std::int32_t> order, int n) { by_name<9>(names, order, n); }
void sort92(vec<std::int32_t> order, vec<name9> names, int n) { by_order<9>(order, names, n); }

bool uniq8(vec<name8> names, vec<std::int32_t> order, int n, vec<name8> bad, int &nbad,
           recode_log &log, name_counts &counts) {
  return uniq<8, sort28, sort82>(names, order, n, bad, nbad, log, counts);
}
bool uniq9(vec<name9> names, vec<std::int32_t> order, int n, vec<name9> bad, int &nbad,
           recode_log &log, name_counts &counts) {
  return uniq<9, sort29, sort92>(names, order, n, bad, nbad, log, counts);
}

}  // namespace tri
