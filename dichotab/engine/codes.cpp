#include "dichotab/engine/codes.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dichotab/base/put.h"
#include "dichotab/base/run_state.h"
#include "dichotab/engine/lanes.h"
#include "dichotab/engine/lists.h"
#include "dichotab/engine/ordin.h"

namespace dt {

namespace {

using common::blank;
using common::digit;
using common::star;

// The group index of a pass (codes_cache, kept by the run). Every group created
// during the pass has its items in increasing item number in the row of its
// level: positions first(g) + 1 to first(g) + count(g). A division reads only
// its own level (its group and its sibling) and the level above (its uncle),
// and writes the level below, so the rows of three consecutive levels take
// turns. A pass that divides in another order (the most heterogeneous group
// first) rebuilds the two rows a division reads from the codes before each
// division (index_for): the items descending from a group are the same
// whatever the order, and so are its neighbours' sums.
//
// The attributes present in the group being numbered are marked one bit each
// (present), or for a group with many entries one byte each (marked: a store
// per entry, for a longer scan): read in order they give the attributes in
// increasing global order, so that the numbering needs no sort, and reading a
// word clears it for the next group. The length of every item's list
// (list_len, entries before the -1) is kept for the pass: the passes over
// lists run on a known count rather than testing every entry.
//
// The held sums are the species sums of the last two targets closer summed
// during a pass: the two children of a group share their uncle, so the second
// division finds its sums there. They hold while the target's row is kept
// (until a new level is filled) and item and attribute weights stay as they
// are, as in a pass. A held table starts every species at 1e-7 (a fill costs
// less than a stamp per entry on the groups of a pass). species_of holds the
// species (representative) of every attribute for the pass: indpot changes
// sign only for a moment inside the indicator choice.
constexpr int rows = codes_cache::rows;
using held_sums = codes_cache::held_sums;

codes_cache &cache() { return this_run().eng.codes; }

void drop_held(codes_cache &c) { c.held[0].target = c.held[1].target = 0; }

int level_of(int g) { return static_cast<int>(std::bit_width(static_cast<unsigned>(g))); }

// The row of a level: MMAX positions.
vec<std::int32_t> row(const codes_cache &c, int level) {
  return {c.member.v + level % rows * (c.member.n / rows)};
}

// Calls f(k) for every item k whose code descends from the target (the target
// itself, its children and any deeper level, finished or not), in increasing
// item number: a group's row keeps every item filed under it when it was made.
template <class F> void for_target(const codes_cache &c, int target, F f) {
  assert(c.live);
  const vec<std::int32_t> r = row(c, level_of(target));
  for (int i = c.first(target) + 1, e = c.first(target) + c.count(target); i <= e; ++i) f(r(i));
}

// c[k] = map[c[k] - 1] for k = 0 .. len - 1: the len % 4 leading entries by a
// jump into a straight run, then four a round.
void remap(std::int32_t *c, int len, const std::int32_t *map) {
  std::int32_t *const e = c + len;
  switch (len & 3) {
    case 3: *c = map[*c - 1]; ++c; [[fallthrough]];
    case 2: *c = map[*c - 1]; ++c; [[fallthrough]];
    case 1: *c = map[*c - 1]; ++c; [[fallthrough]];
    default: break;
  }
  for (; c != e; c += 4) {
    c[0] = map[c[0] - 1];
    c[1] = map[c[1] - 1];
    c[2] = map[c[2] - 1];
    c[3] = map[c[3] - 1];
  }
}

// Numbers the attributes present in the n items of a.iirow 1 to m in
// increasing global order (a.jjcol(local) = global) and rewrites the items'
// lists to local numbers. Costs the lists and a scan of a bit or a byte per
// attribute. Returns the index of the lists, built on the way.
group_index number(const class_args &a, int n, int &m) {
  run_state &rs = this_run();
  codes_cache &c = rs.eng.codes;
  ordin_cache &o = rs.eng.ordin;
  assert(a.nattr <= rs.lim.maxspe);
  std::int32_t *const index_at = o.index_at.v, *const index_len = o.index_len.v;
  const rtab<std::int32_t> list_len = c.list_len, local = c.local;
  std::uint64_t *const present = c.present.v;
  std::uint8_t *const marked = c.marked.v;
  // The lists are indexed for the ordination (index_rows) on the way.
  int entries = 0;
  for (int i = 1; i <= n; ++i) {
    const int k = a.iirow(i);
    index_at[i - 1] = a.iaddr(k) - 1;
    index_len[i - 1] = list_len(k);
    entries += list_len(k);
  }
  m = 0;
  auto take = [&](int t) {
    a.jjcol(++m) = t;
    local(t) = m;
  };
  // A byte costs about three instructions less per entry and eight times the
  // words to scan.
  if (entries > a.nattr / 8) {
    for (int i = 0; i < n; ++i)
      lists::each(a.dat.p + index_at[i], index_len[i], [&](std::int32_t t) {
        assert(t >= 1 && t <= a.nattr);
        marked[t] = 1;
      });
    for (int w = 0, e = a.nattr >> 3; w <= e; ++w) {
      std::uint64_t b;
      std::memcpy(&b, marked + 8 * w, sizeof b);
      if (b == 0) continue;
      const std::uint64_t none = 0;
      std::memcpy(marked + 8 * w, &none, sizeof none);
      // Every marked byte is 1: one bit per attribute, the lowest of its byte.
      for (; b != 0; b &= b - 1) take(w * 8 + (std::countr_zero(b) >> 3));
    }
  } else {
    for (int i = 0; i < n; ++i)
      lists::each(a.dat.p + index_at[i], index_len[i], [&](std::int32_t t) {
        assert(t >= 1 && t <= a.nattr);
        present[t >> 6] |= std::uint64_t{1} << (t & 63);
      });
    for (int w = 0, e = a.nattr >> 6; w <= e; ++w) {
      std::uint64_t b = present[w];
      if (b == 0) continue;
      present[w] = 0;
      for (; b != 0; b &= b - 1) take(w * 64 + std::countr_zero(b));
    }
  }
  for (int i = 1; i <= n; ++i) remap(a.dat.p + index_at[i - 1], index_len[i - 1], local.v);
  return {.at = index_at, .len = index_len};
}

// Files the n items of group g, just divided, under its children 2g (side 0)
// and 2g + 1 (side 1) in the row of the next level, keeping item order.
void split(const class_args &a, int n, int g) {
  codes_cache &cc = cache();
  const rtab<std::uint32_t> first = cc.first, count = cc.count;
  int &filled = cc.filled;
  const int level = level_of(g) + 1;
  if (cc.filling != level) {
    cc.filling = level;
    filled = 0;
    drop_held(cc);
  }
  assert(filled + n <= cc.member.n / rows);
  const vec<std::int32_t> r = row(cc, level);
  for (int side = 0; side <= 1; ++side) {
    const int c = 2 * g + side;
    first(c) = static_cast<std::uint32_t>(filled);
    for (int i = 1; i <= n; ++i)
      if (a.ix(i) == side) r(++filled) = a.iirow(i);
    count(c) = static_cast<std::uint32_t>(filled - first(c));
  }
}

}  // namespace

namespace {

// Fills the row of one level from the codes: every group of the level with
// the items whose codes descend from it (finished ones included), group by
// group, in increasing item number, counted first and then placed.
void index_level(const class_args &a, int level) {
  codes_cache &cc = cache();
  const rtab<std::uint32_t> first = cc.first, count = cc.count;
  const int nitem = a.nitem, ifinal = this_run().b.iarbs.ifinal;
  const int lo = 1 << (level - 1), hi = std::min(1 << level, ifinal);
  for (int g = lo; g < hi; ++g) count(g) = 0;
  auto ancestor = [&](int k) {   // the item's group at this level; 0 for none
    int c = a.icode(k);
    if (c >= ifinal) c -= ifinal;
    return c > 0 && level_of(c) >= level ? c >> (level_of(c) - level) : 0;
  };
  for (int k = 1; k <= nitem; ++k)
    if (const int g = ancestor(k); g > 0) ++count(g);
  int pos = 0;
  for (int g = lo; g < hi; ++g) {
    first(g) = static_cast<std::uint32_t>(pos);
    pos += count(g);
    count(g) = 0;
  }
  const vec<std::int32_t> r = row(cc, level);
  for (int k = 1; k <= nitem; ++k)
    if (const int g = ancestor(k); g > 0) r(first(g) + ++count(g)) = k;
  cc.filled = pos;
}

}  // namespace

void start_index(const class_args &a) {
  codes_cache &cc = cache();
  const rtab<std::uint32_t> count = cc.count;
  const rtab<std::int32_t> list_len = cc.list_len, species_of = cc.species_of;
  const int nitem = a.nitem, ifinal = this_run().b.iarbs.ifinal;
  assert(ifinal <= cc.first.n);
  for (int c = 1; c < ifinal; ++c) count(c) = 0;
  // The group an item stands in, a finished one included; 0 for none.
  auto group_of = [&](int k) {
    const int c = a.icode(k);
    return c >= ifinal ? c - ifinal : c;
  };
  int deep = 1;   // the deepest level of a group
  for (int k = 1; k <= nitem; ++k)
    if (const int c = group_of(k); c > 0 && level_of(c) > deep) deep = level_of(c);
  // Each of the three deepest levels in its row.
  for (int level = deep > 2 ? deep - 2 : 1; level <= deep; ++level) index_level(a, level);
  cc.filling = deep;
  cc.live = true;
  for (int k = 1; k <= nitem; ++k) {
    int p = a.iaddr(k);
    while (a.dat(p) != -1) ++p;
    list_len(k) = p - a.iaddr(k);
  }
  int nrep = 0;
  for (int t = 1; t <= a.nattr; ++t) {
    species_of(t) = std::abs(a.indpot(t));
    if (species_of(t) > nrep) nrep = species_of(t);
  }
  cc.nrep = nrep;
  drop_held(cc);
}

void index_for(const class_args &a, int g) {
  codes_cache &cc = cache();
  assert(cc.live);
  const int level = level_of(g);
  if (level > 1) index_level(a, level - 1);
  index_level(a, level);
  // The next division's children start a row of their own.
  cc.filling = 0;
  drop_held(cc);
}

group_index recode(const class_args &a, int &n, int &m, int g) {
  const codes_cache &cc = cache();
  assert(cc.live);
  const vec<std::int32_t> r = row(cc, level_of(g));
  n = cc.count(g);
  for (int i = 1, f = cc.first(g); i <= n; ++i) a.iirow(i) = r(f + i);
  return number(a, n, m);
}

void decode(const class_args &a, int n) {
  const codes_cache &cc = cache();
  assert(cc.live);
  const rtab<std::int32_t> list_len = cc.list_len;
  for (int i = 1; i <= n; ++i) {
    const int k = a.iirow(i);
    remap(&a.dat(a.iaddr(k)), list_len(k), a.jjcol.p);
  }
}

void assign(const class_args &a, int n, int g) {
  switch_blk &switch_ = this_run().b.switch_;
  if (switch_.ifail != 0) {
    const int ifinal = this_run().b.iarbs.ifinal;
    for (int i = 1; i <= n; ++i) a.icode(a.iirow(i)) += ifinal;
  } else {
    for (int i = 1; i <= n; ++i) {
      int &c = a.icode(a.iirow(i));
      c = 2 * c + a.ix(i);
    }
    split(a, n, g);
  }
  switch_.ifail = 0;
}

int group_size(int g) { return cache().count(g); }

void end_codes(const class_args &a) {
  codes_cache &cc = cache();
  const int ifinal = this_run().b.iarbs.ifinal;
  cc.live = false;
  for (int k = 1; k <= a.nitem; ++k)
    if (a.icode(k) >= ifinal) a.icode(k) -= ifinal;
}

void update(const class_args &a, int n, int &g, int &lev) {
  codes_cache &cc = cache();
  run_blocks &b = this_run().b;
  const iarbs_blk &iarbs = b.iarbs;
  switch_blk &switch_ = b.switch_;
  const rtab<std::uint32_t> count = cc.count;
  const int ifinal = iarbs.ifinal;
  assign(a, n, g);
  // The smallest open code is next: level by level, left to right. Every code
  // below g is divided or finished, so the next is the first group above g
  // that holds items.
  const int done = g;
  g = ifinal;
  for (int c = done + 1; c < ifinal; ++c)
    if (count(c) > 0) {
      g = c;
      break;
    }
  if (g < ifinal) {
    if ((1 << lev) > g) return;
    fio::out(lst, "(/,1X,'   END OF LEVEL',I4,/,/)") << lev;
    ++lev;
    if (lev <= iarbs.maxlev) return;
  }
  switch_.iend = 1;
  fio::out(lst, "(/,1X,'THIS IS THE END OF THE DIVISIONS REQUESTED')");
  end_codes(a);
}

void bin(vec<word> w, int g) {
  int n = 0;
  for (long long p = 1; p <= g; p *= 2) ++n;
  for (int i = 1; i <= 30; ++i) w(i) = blank;
  int v = g;
  for (int i = n < 30 ? n : 30; i >= 1; --i) {
    w(i) = digit[v % 2];
    v /= 2;
  }
  w(1) = star;
}

namespace {

// The held species sums of a target (every item descending from it),
// summed now if neither table holds them.
held_sums &sums_for(const class_args &a, codes_cache &c, int target) {
  held_sums *const held = c.held;
  const int nrep = c.nrep;
  held_sums *h = held[0].target == target ? &held[0] : held[1].target == target ? &held[1] : nullptr;
  if (h == nullptr) {
    h = held[0].used <= held[1].used ? &held[0] : &held[1];
    h->target = 0;
  }
  h->used = ++c.uses;
  float *sum = h->sum.v;   // entry r at [r - 1]
  if (h->target != target) {
    float tw = 0.0f;
    // Only representatives are summed and read; sixteen a round.
    const lanes::four start = lanes::splat(1e-7f);
    int r = 0;
    for (; r + 16 <= nrep; r += 16) {
      lanes::store(sum + r, start);
      lanes::store(sum + r + 4, start);
      lanes::store(sum + r + 8, start);
      lanes::store(sum + r + 12, start);
    }
    for (; r < nrep; ++r) sum[r] = 1e-7f;
    const std::int32_t *sp = c.species_of.v;
    const std::int32_t *const list_len = c.list_len.v;
    const float *cc = a.ccwt.p;
    for_target(c, target, [&](int k) {
      const float rk = a.rrwt(k);
      tw += rk;
      lists::each(&a.dat(a.iaddr(k)), list_len[k - 1],
                  [&](std::int32_t t) { sum[sp[t - 1] - 1] += rk * cc[t - 1]; });
    });
    h->target = target;
    h->w = tw;
  }
  return *h;
}

// The closeness from a target's totals: t for its species' shares, m for the
// group's side frequencies, each split by the side the species prefers (neg,
// pos) and the part that prefers neither (non).
float closeness(float tneg, float tpos, float tnon, float mneg, float mpos, float mnon,
                float w) {
  // The common species speak for the side poorer in preferential species.
  if (mpos <= mneg) {
    if (mnon > mneg - mpos) tnon = tnon * (mneg - mpos) / mnon;
  } else {
    tnon = -tnon;
    if (mpos - mneg < mnon) tnon = tnon * (mpos - mneg) / mnon;
  }
  return (tpos - tneg + tnon) * w;
}

// The sums over the group's species of one target (h2 null) or of two at
// once: every term that does not depend on the target is formed once, and
// each target's sums take their terms in the same order as alone.
template <bool two>
void close_sums_of(const class_args &a, const held_sums &h1, const held_sums *h2, int m,
                   float wn, float wp, vec<float> yneg, vec<float> ypos, float &c1, float &c2) {
  const float *s1 = h1.sum.v, *s2 = two ? h2->sum.v : nullptr;
  const float w1 = h1.w, w2 = two ? h2->w : 0.0f;
  const std::int32_t *sp = this_run().eng.codes.species_of.v;
  float tneg = 0.0f, tpos = 0.0f, tnon = 0.0f, mneg = 0.0f, mpos = 0.0f, mnon = 0.0f;
  float uneg = 0.0f, upos = 0.0f, unon = 0.0f;
  for (int j = 1; j <= m; ++j) {
    const int t = a.jjcol(j);
    if (sp[t - 1] != t) continue;   // each species once, by its representative
    const float k = s1[t - 1] / w1;
    const float an = yneg(t) / wn, bp = ypos(t) / wp;
    float e = std::fabs(an - bp) / (an + bp) / 0.3f;
    e = 1.0f < e ? 1.0f : e;
    const float gp = e * e * e * e;
    const float ab = an + bp;
    if (bp <= an) {
      tneg += k * gp;
      mneg += ab * gp;
    } else {
      tpos += k * gp;
      mpos += ab * gp;
    }
    tnon += k * (1.0f - gp);
    mnon += ab * (1.0f - gp);
    if constexpr (two) {
      const float k2 = s2[t - 1] / w2;
      if (bp <= an) uneg += k2 * gp;
      else upos += k2 * gp;
      unon += k2 * (1.0f - gp);
    }
  }
  c1 = closeness(tneg, tpos, tnon, mneg, mpos, mnon, w1);
  if constexpr (two) c2 = closeness(uneg, upos, unon, mneg, mpos, mnon, w2);
}

void close_sums(const class_args &a, const held_sums &h1, const held_sums *h2, int m, float wn,
                float wp, vec<float> yneg, vec<float> ypos, float &c1, float &c2) {
  if (h2 != nullptr) close_sums_of<true>(a, h1, h2, m, wn, wp, yneg, ypos, c1, c2);
  else close_sums_of<false>(a, h1, h2, m, wn, wp, yneg, ypos, c1, c2);
}

}  // namespace

float closer(const class_args &a, int target, int m, float wn, float wp, vec<float> yneg,
             vec<float> ypos) {
  codes_cache &cc = cache();
  assert(cc.live);
  const held_sums &h = sums_for(a, cc, target);
  // An empty target has no frequencies: its closeness is undefined.
  if (h.w == 0.0f) return std::numeric_limits<float>::quiet_NaN();
  float c = 0.0f, unused = 0.0f;
  close_sums(a, h, nullptr, m, wn, wp, yneg, ypos, c, unused);
  return c;
}

void closer(const class_args &a, int target1, int target2, int m, float wn, float wp,
            vec<float> yneg, vec<float> ypos, float &c1, float &c2) {
  codes_cache &cc = cache();
  assert(cc.live);
  const held_sums &h1 = sums_for(a, cc, target1);
  const held_sums &h2 = sums_for(a, cc, target2);
  if (h1.w == 0.0f || h2.w == 0.0f) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float unused = 0.0f;
    c1 = c2 = nan;
    if (h1.w != 0.0f) close_sums(a, h1, nullptr, m, wn, wp, yneg, ypos, c1, unused);
    if (h2.w != 0.0f) close_sums(a, h2, nullptr, m, wn, wp, yneg, ypos, c2, unused);
    return;
  }
  close_sums(a, h1, &h2, m, wn, wp, yneg, ypos, c1, c2);
}

}  // namespace dt
