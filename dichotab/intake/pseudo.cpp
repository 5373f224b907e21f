#include "dichotab/intake/pseudo.h"

#include <algorithm>

#include "dichotab/base/dialog.h"
#include "dichotab/base/put.h"
#include "dichotab/base/run_state.h"
#include "dichotab/base/wide.h"

namespace dt {

void pseudo(int nsam, int &ntot, int max_spe, int ncut, int max_dat, int &nspe,
            vec<std::int32_t> idat, vec<std::int32_t> icut, vec<std::int32_t> jnflag,
            vec<word> jname1, vec<word> jname2, vec<std::int32_t> jnam,
            vec<std::int32_t> indpot) {
  run_tables &rt = this_run().t;
  const int base = this_run().lim.maxspe + 1;   // level stride of an entry before renumbering
  const vec<std::int32_t> wrk = view(rt.wrk), lvnum = view(rt.lvnum);

  // Level counts in place of the abundance codes; the raw and the new length.
  // The cut levels (at most maxcut of them, as the dialogue allows) are read
  // from a copy that the stores into idat cannot touch.
  std::int32_t cut[maxcut];
  std::copy_n(icut.p, ncut, cut);
  int ndat = 0, newlen = 0;
  for (int i = 1; i <= nsam; ++i) {
    while (idat(ndat + 1) != -1) {
      const std::int32_t a = idat(ndat + 2);
      int m = 0;
      for (int l = 0; l < ncut; ++l)
        if (a >= cut[l]) ++m;
      idat(ndat + 2) = m;
      newlen += m;
      ndat += 2;
    }
    ++ndat;
    ++newlen;
  }
  if (newlen > max_dat) {
    put_stop("(1X,'***ERROR***  DATA ARRAY NEEDS',I6,' ELEMENTS')", newlen + 50);
    hold();
  }

  // Expansion: the raw data move to the top of the array and each sample's
  // entries are written from the bottom up. An entry is its species plus the
  // stride for every level above the first.
  const int top = max_dat - ndat;   // the raw word p now lies at top + p
  for (int p = ndat; p >= 1; --p) idat(top + p) = idat(p);
  int r = top + 1, w = 0;
  for (int i = 1; i <= nsam; ++i) {
    int k = 0;
    for (; idat(r) != -1; r += 2) {
      const int s = idat(r), m = idat(r + 1);
      if (m == 1) {   // the commonest: one level, the species itself
        wrk(++k) = s;
        continue;
      }
      int e = s;   // s + (l - 1) * base for level l
      for (int l = 1; l <= m; ++l, e += base) wrk(++k) = e;
    }
    std::copy_n(&wrk(1), k, &idat(w + 1));
    w += k;
    idat(++w) = -1;
    if (w > r) {   // the written part has reached raw data not yet read
      // To the listing alone (standard error too when the console is quiet).
      run_state &rs = this_run();
      rs.stop_status = 1;
      put(lst, "(1X,'***ERROR***  DATA ARRAY NEEDS',I6,' ELEMENTS')", newlen + 300);
      if (rs.quiet) put(errs, "(1X,'***ERROR***  DATA ARRAY NEEDS',I6,' ELEMENTS')", newlen + 300);
      hold();
    }
    ++r;
  }

  // Renumbering, level by level and within a level by species number.
  for (int e = 1; e <= ncut * base; ++e) lvnum(e) = 0;
  for (int p = 1; p <= newlen; ++p)
    if (idat(p) != -1) lvnum(idat(p)) = 1;
  int run = 0, nlev1 = 0;
  for (int l = 1; l <= ncut; ++l) {
    for (int s = 1; s <= nspe; ++s)
      if (lvnum((l - 1) * base + s) != 0) lvnum((l - 1) * base + s) = ++run;
    if (l == 1) nlev1 = run;
  }
  for (int p = 1; p <= newlen; ++p)
    if (idat(p) != -1) idat(p) = lvnum(idat(p));
  ntot = run;

  put(lst_con, wide("(/,/,1X,'LENGTH OF DATA ARRAY AFTER DEFINING PSEUDOSPECIES',I7)", {widths().dat}), newlen);
  if (2 * newlen > max_dat) {
    put_stop("(1X,'*** BEWARE ***  THIS EXCEEDS ONE-HALF LENGTH OF',' DATA ARRAY (=',I6,')',/,1X,'NO SPECIES CLASSIFICATION CAN BE PERFORMED')",
             max_dat);
    hold();
  }
  if (ntot > max_spe) {
    put_stop("(1X,'***ERROR*** - NEEDS DIMENSIONING FOR',I6,'  PSEUDOSPECIES')", ntot);
    hold();
  }
  put(lst_con, wide("(/,/,1X,'TOTAL NUMBER OF SPECIES AND PSEUDOSPECIES',I7)", {widths().tot}), ntot);
  put(lst_con, wide("(/,/,1X,'NUMBER OF SPECIES, EXCLUDING PSEUDOSPECIES ','AND ONES WITH NO OCCURRENCES',I5)", {widths().spe}),
      nlev1);

  // Species tables: species s of the new numbering is the level-1
  // pseudospecies s; its file number is never below s, so the move runs up.
  const int nfile = nspe;   // species numbers of the file, at most max_spe
  nspe = nlev1;
  for (int f = 1; f <= nfile; ++f) {
    const int s = lvnum(f);
    if (s == 0) continue;
    jnflag(s) = jnflag(f);
    jname1(s) = jname1(f);
    jname2(s) = jname2(f);
  }
  // Pseudospecies tables: each takes its species' number, file number and name.
  for (int l = 1; l <= ncut; ++l)
    for (int f = 1; f <= nfile; ++f) {
      const int k = lvnum((l - 1) * base + f);
      if (k == 0) continue;
      const int s = lvnum(f);
      indpot(k) = s;
      jnflag(k) = jnflag(s);
      jname1(k) = jname1(s);
      jname2(k) = jname2(s);
      jnam(k) = l;
    }
}

}  // namespace dt
