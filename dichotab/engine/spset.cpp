#include "dichotab/engine/spset.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dichotab/base/run_state.h"
#include "format/status.h"

namespace dt {

namespace {

inline constexpr int sentinel = 9999;    // the word that closes a species' groups (above maxgrp)
static_assert(sentinel > classic.maxgrp());
inline constexpr int few_keys = 32;      // below it a species' keys walk up the tree one by one

// Sums a group table up the tree, so that each entry covers g's whole subtree.
void upsum(vec<float> t, int ngmax) {
  for (int g = ngmax; g >= 2; --g) t(g / 2) = t(g / 2) + t(g);
}

}  // namespace

bool spset(const spset_args &t, int h, int &ngmax) {
  run_state &rs = this_run();
  const int maxgrp = rs.lim.maxgrp();
  const bool large = rs.lim.large;
  assert(sentinel > maxgrp);
  const int nsam = t.nsam, nspe = t.nspe;
  const vec<std::int32_t> idat = t.idat, iaddr = t.iaddr, iclass = t.iclass;
  const vec<std::int32_t> indpot = t.indpot;
  const vec<float> y = t.y, ccwt = t.ccwt, rrwt = t.rrwt;
  const vec<float> grptot = t.grptot, grpocc = t.grpocc;
  const spespe_blk &spespe = rs.b.spespe;
  // The groups a species' keys reach, one bit each, read in increasing order,
  // and a bit for every word of them that has one set.
  std::uint64_t *const reached = rs.eng.spset.reached.v;
  std::uint64_t reached_any = 0;   // every species leaves both clear
  assert(rs.eng.spset.reached.n <= 64);
  auto reach = [&](int g) {
    reached[g >> 6] |= std::uint64_t{1} << (g & 63);
    reached_any |= std::uint64_t{1} << (g >> 6);
  };
  // The pseudospecies data end at the -1 of the last sample.
  int end = iaddr(nsam);
  while (idat(end) != -1) ++end;
  if (end > h) return false;

  // Move them to the top of the lower half, so that the level data can be
  // written from its bottom while they are consumed.
  for (int s = 1; s <= nspe; ++s) y(s) = 0.0f;
  for (int p = end; p >= 1; --p) idat(h - end + p) = idat(p);
  int r = h - end;   // last word read

  // Groups numbered above maxgrp merge into their ancestors, so that every
  // group attribute number stays within the attribute tables.
  ngmax = 0;
  for (int i = 1; i <= nsam; ++i) {
    int g = iclass(i);
    while (g > maxgrp) g /= 2;
    iclass(i) = g;
    if (g > ngmax) ngmax = g;
  }

  // Level data and key count. A species may occur more than once in a
  // sample, and not necessarily next to itself: all its entries add to the
  // one pair it has there, and its weight counts once per sample. iirow(s) is
  // the last sample in which species s was seen, izone(s) the word of its
  // level there. Every entry is a key (its species and its sample's group).
  vec<std::int32_t> seen = t.iirow, at = t.izone;
  for (int g = 1; g <= ngmax; ++g) grptot(g) = 0.0f;
  for (int s = 1; s <= nspe; ++s) seen(s) = 0;
  int w = 0;    // last word of the level data
  int nk = 0;   // keys
  for (int i = 1; i <= nsam; ++i) {
    int g = iclass(i);
    for (;;) {
      int e = idat(++r);
      if (e == -1) {
        idat(++w) = -1;
        break;
      }
      assert(g >= 1);   // a sample with entries was classified
      int s = std::abs(indpot(e));
      if (nk == h) return false;
      ++nk;
      grptot(g) = grptot(g) + 1.0f;
      if (seen(s) == i) {
        idat(at(s)) += 1;
        continue;
      }
      seen(s) = i;
      y(s) = y(s) + ccwt(s) * rrwt(i);
      if (w + 2 >= r) return false;   // the pair would overrun data not yet read
      idat(w + 1) = s;
      idat(w + 2) = 1;
      at(s) = w + 2;
      w += 2;
    }
  }

  for (int s = 1; s <= nspe; ++s) rrwt(s) = y(s) + 0.00001f;

  // The keys, species by species, fill the top of the upper half, so that the
  // species data can grow from its bottom: each species' groups (one per
  // entry, in sample order) and a sentinel after them. The level data give
  // them again: a pair's count is its entries. Only the groups of a species
  // matter to it, not their order (it counts them and lists the groups they
  // reach in increasing order).
  if (nspe > h - nk) return false;   // no room for a sentinel per species
  nk += nspe;
  vec<std::int32_t> next = t.iirow;   // by species: its count, then the next word of its keys
  for (int s = 1; s <= nspe; ++s) next(s) = 0;
  for (int p = 1; p <= w; ++p)
    if (idat(p) != -1) {
      next(idat(p)) += idat(p + 1);
      ++p;
    }
  int kr = 2 * h - nk;   // last key read
  for (int s = 1, q = kr; s <= nspe; ++s) {
    const int c = next(s);
    next(s) = q + 1;
    q += c + 1;
    idat(q) = sentinel;
  }
  for (int i = 1, p = 1; i <= nsam; ++i, ++p) {
    const int g = iclass(i);
    for (; idat(p) != -1; p += 2) {
      int &q = next(idat(p));
      for (int c = idat(p + 1); c > 0; --c) idat(q++) = g;
    }
  }

  upsum(grptot, ngmax);

  // Each species gets up to three attributes per group, one for every
  // preference level its ratio reaches. Only a group holding some occurrence
  // of the species can give it one (elsewhere its ratio is 0): the groups of
  // its keys and their ancestors. These are marked in reached and then listed
  // in jjcol in increasing order; grpocc, counted at the keys' groups and
  // summed up the tree, is cleared after.
  // A large run writes the species data aside, for their length is not
  // known before: they go to the upper half afterwards, which grows when
  // they need more.
  int ws = h;   // last word of the species data
  std::vector<std::int32_t> aside;
  auto emit = [&](int v) {
    if (large) {
      aside.push_back(v);
      return true;
    }
    if (ws + 1 >= kr) return false;   // would reach the keys not yet read
    idat(++ws) = v;
    return true;
  };
  vec<std::int32_t> hit = t.jjcol;
  for (int g = 1; g <= ngmax; ++g) grpocc(g) = 0.0f;
  const float t1 = grptot(1);
  for (int s = 1; s <= nspe; ++s) {
    // next(s) is where the species' sentinel stands. A species of few keys
    // counts every key on each of its ancestors; one of many counts each key
    // at its own group and then sums the counts up the tree once, every
    // group from the highest number down adding its count to its parent. The
    // counts are whole numbers far below 2^24, so the sums are exact in any
    // order.
    if (next(s) - kr - 1 < few_keys) {
      for (int g = idat(++kr); g != sentinel; g = idat(++kr))
        for (int a = g; a >= 1; a /= 2) {
          if (grpocc(a) == 0.0f) reach(a);
          grpocc(a) = grpocc(a) + 1.0f;
        }
    } else {
      for (int g = idat(++kr); g != sentinel; g = idat(++kr)) {
        if (grpocc(g) == 0.0f) reach(g);
        grpocc(g) = grpocc(g) + 1.0f;
      }
      for (std::uint64_t words = reached_any; words != 0;) {
        const int v = 63 - std::countl_zero(words);
        words &= ~(std::uint64_t{1} << v);
        for (std::uint64_t b = reached[v]; b != 0;) {
          const int bit = 63 - std::countl_zero(b);
          b &= ~(std::uint64_t{1} << bit);
          const int a = v * 64 + bit;
          if (a == 1) continue;
          const int up = a / 2;
          if (grpocc(up) == 0.0f) {
            reach(up);
            if (up >> 6 == v) b |= std::uint64_t{1} << (up & 63);
            else words |= std::uint64_t{1} << (up >> 6);
          }
          grpocc(up) = grpocc(up) + grpocc(a);
        }
      }
    }
    // Attributes go by group number: the reached groups in increasing order.
    int nh = 0;
    for (std::uint64_t words = reached_any; words != 0; words &= words - 1) {
      const int v = std::countr_zero(words);
      for (std::uint64_t b = reached[v]; b != 0; b &= b - 1)
        hit(++nh) = v * 64 + std::countr_zero(b);
      reached[v] = 0;
    }
    reached_any = 0;
    const float o1 = grpocc(1);
    for (int k = 1; k <= nh; ++k) {
      int g = hit(k);
      float tg = grptot(g), og = grpocc(g);
      float rat = (t1 - tg) * og / ((o1 - og) * tg + 0.0000001f);
      if (rat >= spespe.prflv1) {
        if (!emit(3 * g - 2)) return false;
        if (rat >= spespe.prflv2) {
          if (!emit(3 * g - 1)) return false;
          if (rat >= spespe.prflv3 && !emit(3 * g)) return false;
        }
      }
    }
    for (int k = 1; k <= nh; ++k) grpocc(hit(k)) = 0.0f;
    if (!emit(-1)) return false;
  }

  if (large) {
    const auto len = static_cast<std::int64_t>(aside.size());
    if (len > h) {
      if (len > INT32_MAX / 2) fio::fatal(fio::e_space, "malloc failure");
      rs.grow_data(2 * static_cast<int>(len), w);
      h = static_cast<int>(len);
    }
    std::int32_t *const upper = rs.t.idat.from(h + 1);
    for (std::size_t k = 0; k < aside.size(); ++k) upper[k] = aside[k];
  }

  // Group attribute weights: the group's occurrences, times 1.414 once for
  // every doubling the group number allows up to 1023, so that groups high in
  // the hierarchy weigh more; the higher preference levels twice again.
  for (int g = 1; g <= ngmax; ++g) {
    float f = 1.0f;
    for (int v = g; 2 * v <= 1023; v *= 2) f = f * 1.414f;
    float wt = f * grptot(g);
    ccwt(3 * g - 2) = wt;
    ccwt(3 * g - 1) = wt * spespe.prefwt;
    ccwt(3 * g) = wt * spespe.prefwt;
    for (int a = 3 * g - 2; a <= 3 * g; ++a) indpot(a) = a;
  }
  return true;
}

}  // namespace dt
