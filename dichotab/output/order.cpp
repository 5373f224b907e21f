#include "dichotab/output/order.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

#include "dichotab/base/put.h"
#include "dichotab/base/run_state.h"
#include "dichotab/base/wide.h"
#include "dichotab/engine/codes.h"
#include "dichotab/engine/isort.h"

namespace dt {

namespace {

inline constexpr int keymul = 10000;   // item numbers and positions stay below it

using common::blank;
using common::dash;
using common::digit;
using common::star;

// Character c (2 to 30) of code g as bin prints it: the digit of the c-th
// highest bit of g, blank beyond its length.
word code_char(int g, int c) {
  const int len = g > 0 ? static_cast<int>(std::bit_width(static_cast<unsigned>(g))) : 0;
  return c <= len ? digit[(g >> (len - c)) & 1] : blank;
}

}  // namespace

void clord(int n, int maxlev, vec<std::int32_t> code, vec<std::int32_t> order) {
  // A code doubled up to [lo, 2 lo) is its path completed with zeros; the key
  // holds it less lo, plus one so that every code-0 key (the item alone) comes
  // first. With maxlev 15 the largest key is 2^17 x 10000 + 9999.
  const std::int32_t lo = std::int32_t{1} << (maxlev + 2);
  if (n >= keymul) {
    // Item numbers from keymul on (a large run): the same keys, of 64 bits.
    std::vector<std::int64_t> key(static_cast<std::size_t>(n));
    for (int j = 1; j <= n; ++j) {
      std::int64_t b = code(j);
      if (b != 0) {
        assert(b > 0 && b < lo);
        do b *= 2; while (b < lo);
        b -= lo - 1;
      }
      key[static_cast<std::size_t>(j - 1)] = (b << 32) + j;
    }
    std::sort(key.begin(), key.end());
    for (int p = 1; p <= n; ++p) order(p) = static_cast<std::int32_t>(key[static_cast<std::size_t>(p - 1)] & 0xffffffff);
    return;
  }
  for (int j = 1; j <= n; ++j) {
    std::int32_t b = code(j);
    if (b == 0) {
      order(j) = j;
      continue;
    }
    assert(b > 0 && b < lo);
    do b *= 2; while (b < lo);
    order(j) = (b - lo + 1) * keymul + j;
  }
  if (n >= 1) isort(order, n);
  for (int p = 1; p <= n; ++p) order(p) %= keymul;
}

void covrev(int nsam, int nspe, vec<std::int32_t> dat, vec<std::int32_t> ix,
            vec<std::int32_t> iy, vec<float> x, vec<float> y, vec<std::int32_t> tot) {
  for (int p = 1; p <= nsam; ++p) x(ix(p)) = static_cast<float>(p);
  for (int q = 1; q <= nspe; ++q) y(iy(q)) = static_cast<float>(q);
  for (int s = 1; s <= nspe; ++s) tot(s) = 0;
  float s0 = 0.0f, sx = 0.0f, sy = 0.0f, sxy = 0.0f;
  int a = 1;
  for (int i = 1; i <= nsam; ++i) {
    for (; dat(a) != -1; a += 2) {
      int s = dat(a), c = dat(a + 1);
      float fc = static_cast<float>(c);
      s0 = s0 + fc;
      sx = sx + fc * x(i);
      sy = sy + fc * y(s);
      sxy = sxy + fc * x(i) * y(s);
      tot(s) += c;
    }
    ++a;
  }
  // Rows and columns should run the same way, so that the table's structure
  // lies along the main diagonal: otherwise the species order is turned round.
  if (!(sxy - sx * sy / s0 > 0.0f)) {
    for (int q = 1, r = nspe; q < r; ++q, --r) {
      std::int32_t t = iy(q);
      iy(q) = iy(r);
      iy(r) = t;
    }
  }
}

void ordlst(int nsam, int nspe, vec<std::int32_t> ix, vec<std::int32_t> iy,
            vec<std::int32_t> inflag, vec<word> iname1, vec<word> iname2,
            vec<std::int32_t> jnflag, vec<word> jname1, vec<word> jname2) {
  put(lst, "(/,/,/,/,1X,'ORDER OF SPECIES INCLUDING RARER ONES')");
  {
    fio::out o(lst, wide("((1X,4(I4,1X,A4,1X,A4,'|'),I4,1X,A4,1X,A4))", {widths().spe, widths().spe}));
    for (int q = 1; q <= nspe; ++q) {
      int s = iy(q);
      o << jnflag(s) << jname1(s) << jname2(s);
    }
    o.end();
  }
  put(lst, "(/,/,/,/,1X,'ORDER OF SAMPLES')");
  fio::out o(lst, wide("((1X,4(I4,1X,2A4,' |'),I4,1X,2A4))", {widths().sam, widths().sam}));
  for (int p = 1; p <= nsam; ++p) {
    int i = ix(p);
    o << inflag(i) << iname1(i) << iname2(i);
  }
  o.end();
}

int tabsel(int nspe, int maxtab, vec<std::int32_t> iy, vec<std::int32_t> tot,
           vec<std::int32_t> key, vec<std::int32_t> flag) {
  // Ranking key: the shortfall of the total from halfdat (no species has more
  // entries than a half of the data array holds), then the species number.
  // That takes 33 bits, so the key is shifted down by 2^31 into the signed range.
  constexpr std::int64_t shift = std::int64_t{1} << 31;
  const int halfdat = this_run().lim.halfdat();
  if (nspe >= keymul || std::int64_t{halfdat} * keymul + keymul > 2 * shift) {
    // Beyond the keys of 32 bits (a large run): the same orders from keys of 64.
    std::vector<std::int64_t> k(static_cast<std::size_t>(nspe));
    for (int s = 1; s <= nspe; ++s) {
      assert(tot(s) >= 0 && tot(s) <= halfdat);
      k[static_cast<std::size_t>(s - 1)] = (std::int64_t{halfdat - tot(s)} << 32) + s;
    }
    std::sort(k.begin(), k.end());
    const int t = maxtab < nspe ? maxtab : nspe;
    for (int s = 1; s <= nspe; ++s) flag(s) = 0;
    for (int p = 1; p <= t; ++p) flag(static_cast<int>(k[static_cast<std::size_t>(p - 1)] & 0xffffffff)) = 1;
    for (int q = 1; q <= nspe; ++q)
      k[static_cast<std::size_t>(q - 1)] = (std::int64_t{1 - flag(iy(q))} << 62) + (std::int64_t{q} << 31) + iy(q);
    std::sort(k.begin(), k.end());
    for (int q = 1; q <= nspe; ++q) iy(q) = static_cast<std::int32_t>(k[static_cast<std::size_t>(q - 1)] & 0x7fffffff);
    return t;
  }
  for (int s = 1; s <= nspe; ++s) {
    assert(tot(s) >= 0 && tot(s) <= halfdat);
    key(s) = static_cast<std::int32_t>(std::int64_t{halfdat - tot(s)} * keymul + s - shift);
  }
  if (nspe >= 1) isort(key, nspe);
  const int t = maxtab < nspe ? maxtab : nspe;
  for (int s = 1; s <= nspe; ++s) flag(s) = 0;
  for (int p = 1; p <= t; ++p) flag(static_cast<int>((key(p) + shift) % keymul)) = 1;

  // Tabulated species first, then the others, each in the order they had.
  for (int q = 1; q <= nspe; ++q)
    key(q) = (1 - flag(iy(q))) * (keymul * keymul) + q * keymul + iy(q);
  if (nspe >= 1) isort(key, nspe);
  for (int q = 1; q <= nspe; ++q) iy(q) = key(q) % keymul;
  return t;
}

void jorder(int nsam, int nspe, vec<std::int32_t> dat, vec<std::int32_t> iaddr,
            vec<std::int32_t> iy, vec<std::int32_t> jjcol, vec<std::int32_t> key,
            vec<std::int32_t> lev) {
  for (int q = 1; q <= nspe; ++q) jjcol(iy(q)) = q;
  // A species has one pair in a sample, so its position alone is the key; its
  // level waits in lev meanwhile.
  int a = 1;
  for (int i = 1; i <= nsam; ++i) {
    iaddr(i) = a;
    int n = 0;
    for (; dat(a + 2 * n) != -1; ++n) {
      int s = dat(a + 2 * n);
      key(n + 1) = jjcol(s);
      lev(s) = dat(a + 2 * n + 1);
    }
    if (n >= 1) {
      isort(key, n);
      for (int m = 1; m <= n; ++m) {
        int s = iy(key(m));
        dat(a + 2 * m - 2) = s;
        dat(a + 2 * m - 1) = lev(s);
      }
    }
    a += 2 * n + 1;
  }
}

void tabout(int first, int last, int row1, int row2, vec<std::int32_t> dat,
            vec<std::int32_t> iaddr, vec<std::int32_t> ix, vec<std::int32_t> iy,
            vec<std::int32_t> inflag, vec<std::int32_t> jnflag, vec<word> jname1,
            vec<word> jname2, vec<std::int32_t> iclass, vec<std::int32_t> jnam) {
  vec<word> w = view(this_run().b.work);
  const int n = last - first + 1;   // samples in the block, at most nblk
  for (int k = 1; k <= 200; ++k) w(k) = blank;
  put(lst, "(/,/,/,/,/)");
  // A large run's species numbers may take more than 4 columns, and its
  // sample numbers more than 4 lines.
  const field_widths &fw = widths();
  const std::string_view row_fmt = wide("(1X,I4,1X,A4,1X,A4,2X,58A1)", {fw.spe});
  const std::string_view head_fmt =
      fw.spe > 4 ? wide_text("(1X," + std::to_string(fw.spe + 1) + "X,A4,1X,A4,2X,58A1)")
                 : std::string_view("(1X,5X,A4,1X,A4,2X,58A1)");
  int top = 1000;
  for (int l = 4; l < fw.sam; ++l) top *= 10;

  // Sample numbers, one digit a line, leading zeros blank.
  for (int d = top; d >= 1; d /= 10) {
    for (int j = 1; j <= n; ++j) {
      int v = inflag(ix(first + j - 1));
      w(j) = v / d > 0 ? digit[v / d % 10] : blank;
    }
    fio::out o(lst, head_fmt);
    o << blank << blank;
    o.words(&w(1), n);
    o.end();
  }
  put(lst, "(1X)");

  // One row per species: its level in every sample of the block, then its
  // code. Each sample's pairs are in row order, so the next one unused is for
  // this row or a later one.
  // The end of a row, two blanks and the code, goes out as one run of words
  // with the codes also kept in work.
  word tail[8] = {blank, blank};
  for (int q = row1; q <= row2; ++q) {
    int s = iy(q);
    for (int c = 1; c <= 6; ++c) tail[1 + c] = w(150 + c) = code_char(jnam(s), c + 1);
    for (int j = 1; j <= n; ++j) {
      int i = ix(first + j - 1), a = iaddr(i);
      if (dat(a) == s) {
        int c = dat(a + 1);
        w(j) = c <= 9 ? digit[c] : star;   // a species repeated in a sample may pass 9
        iaddr(i) = a + 2;
      } else {
        w(j) = dash;
      }
    }
    fio::out o(lst, row_fmt);
    o << jnflag(s) << jname1(s) << jname2(s);
    o.words(&w(1), n);
    o.words(tail, 8);
    o.end();
  }
  put(lst, "(1X)");

  // Sample codes, one division digit a line.
  for (int r = 1; r <= 6; ++r) {
    for (int j = 1; j <= n; ++j) w(30 + j) = code_char(iclass(ix(first + j - 1)), r + 1);
    fio::out o(lst, head_fmt);
    o << blank << blank;
    o.words(&w(31), n);
    o.end();
  }
  bin(w, iclass(ix(last)));   // work's codes as the last sample's, as before
}

void blocks(int nsam, int t, vec<std::int32_t> dat, vec<std::int32_t> iaddr,
            vec<std::int32_t> ix, vec<std::int32_t> iy, vec<std::int32_t> inflag,
            vec<std::int32_t> jnflag, vec<word> jname1, vec<word> jname2,
            vec<std::int32_t> iclass, vec<std::int32_t> jnam) {
  for (int first = 1; first <= nsam; first += nblk) {
    int last = first + nblk - 1 < nsam ? first + nblk - 1 : nsam;
    tabout(first, last, 1, t, dat, iaddr, ix, iy, inflag, jnflag, jname1, jname2, iclass, jnam);
  }
}

}  // namespace dt
