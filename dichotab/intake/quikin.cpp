#include "dichotab/intake/quikin.h"

#include <algorithm>
#include <string_view>

#include "dichotab/base/dialog.h"
#include "dichotab/base/put.h"
#include "dichotab/base/questions.h"
#include "dichotab/base/run_state.h"
#include "dichotab/base/wide.h"
#include "dichotab/result_text.h"

namespace dt {

namespace {

template <class... T> [[noreturn]] void abort_run(std::string_view fmt, const T &...v) {
  put_stop(fmt, v...);
  hold();
}

// Species omission before the data are read: numbers one to a line, a negative
// number ends a sequence begun by the number before it, -1 ends the list.
// A number typed alone is omitted at once and confirmed (counted and
// announced) when the next number comes.
void omit_species(int max_spe, int &nspe, vec<std::int32_t> jomit, std::int64_t &nomit) {
  put(lst_con, "(1X,'ENTER NUMBERS (NOT NAMES) OF SPECIES TO BE OMITTED ONE  PER LINE',/,1X,'A NEGATIVE NUMBER IMPLIES A SEQUENCE. END LIST WITH -1')");
  int pend = 0;        // pending number, 0 when none
  int pend_was = 0;    // its flag before it was typed
  auto raise = [&](std::int64_t s) {   // nspe never wraps: anything above max_spe is refused later
    if (s > nspe) nspe = static_cast<int>(std::min<std::int64_t>(s, INT32_MAX));
  };
  auto confirm = [&] {
    if (pend == 0) return;
    ++nomit;
    put(lst_con, wide("(1X,'SPECIES',I6,' TO BE OMITTED')", {widths().spe}), pend);
    pend = 0;
  };
  std::int32_t k = 0;   // a null answer keeps the number read before
  for (;;) {
    {
      fio::lin r(kbd);
      r >> k;
      r.end();
    }
    if (k > 0) {
      int was = 0;
      if (k <= max_spe) {
        was = jomit(k);
        jomit(k) = 1;
      }
      raise(k);
      confirm();
      if (k <= max_spe) {
        pend = k;
        pend_was = was;
      }
    } else if (k < -1) {
      std::int64_t e = -static_cast<std::int64_t>(k);
      raise(e);
      if (pend != 0 && e > pend) {
        for (std::int64_t s = pend; s <= std::min<std::int64_t>(e, max_spe); ++s) jomit(s) = 1;
        nomit += e - pend + 1;
        put(lst_con, wide("(1X,'SPECIES',I6,' TO',I6,' TO BE OMITTED')", {widths().spe, widths().spe}), pend, static_cast<std::int32_t>(e));
      } else {
        // The refused sequence omits nothing, not even its start.
        if (pend != 0) jomit(pend) = pend_was;
        put(lst_con, "(1X,'***WARNING*** SECOND SPECIES NUMBER IS NOT              GREATER THAN THE FIRST',/,1X,'REPEAT SEQUENCE')");
      }
      pend = 0;
    } else if (k == -1) {
      confirm();
      put(lst_con, "(7X,I6)", k);
      return;
    }
  }
}

// The title card, shown in the listing and (19 words of it) on the console,
// and the format card: the format text of the data records into fmt and the
// number of couplets per record, at most maxcpl of them read.
int read_header(vec<word> title, char (&fmt)[30]) {
  {
    fio::in r(dfile, "(20A4)");
    for (int i = 1; i <= 20; ++i) r >> title(i);
    r.end();
  }
  put(lst, "(/,/,1X,20A4,/,/)", entries<word>{title.p, 20});
  put(con, "(/,/,1X,19A4)", entries<word>{title.p, 19});
  std::int32_t n = 0;
  {
    fio::in r(dfile, "(A30,38X,I2)");
    r.chars(fmt, 30);
    r >> n;
    r.end();
  }
  return std::min<int>(n, maxcpl);
}

// The species to leave out, asked for before the data are read: jomit(s) = 1
// for each. nspe becomes the highest number named; returns how many are named.
std::int64_t ask_species_omitted(int max_spe, int &nspe, vec<std::int32_t> jomit) {
  for (int s = 1; s <= max_spe; ++s) jomit(s) = 0;
  nspe = 0;
  std::int64_t nomit = 0;
  put(lst_con, "(/,1X,'OMIT SOME SPECIES?   0=NO (DEFAULT), 1=YES')");
  int ians = 0;
  para(ians, 0, 1, 0);
  if (ians == 1) omit_species(max_spe, nspe, jomit, nomit);
  return nomit;
}

// The data records, up to the record of sample 0: each sample's couplets of
// species not omitted go to idat as (species, abundance code) pairs, its run
// ended by -1 and started at iaddr(sample); inflag(sample) = 1 for a sample
// that keeps data; each couplet stored also goes to keep, with its abundance
// as read, unless keep is null. nspe rises to the highest species kept.
// Leaves the last sample number in nsam; ends the run on bad data, on a
// number beyond the limits or when the array is full.
void read_records(int max_sam, int max_spe, int max_dat, std::string_view fmt, int ncpl,
                  int &nsam, int &nspe, vec<std::int32_t> idat, vec<std::int32_t> iaddr,
                  int &ndat, vec<std::int32_t> inflag, vec<std::int32_t> jomit,
                  std::vector<result_couplet> *keep) {
  for (int i = 1; i <= max_sam; ++i) inflag(i) = 0;
  ndat = 0;
  int c = 1;   // current sample number
  std::int32_t sp[maxcpl + 1]{};   // the couplets of one record
  float ab[maxcpl + 1]{};
  int top = nspe;   // the highest species kept so far
  for (;;) {
    cancelled(1);
    std::int32_t m = 0;
    {
      fio::in r(dfile, fmt);
      r >> m;
      r.pairs(&sp[1], &ab[1], ncpl);
      r.end();
    }
    if (m != c) {
      // The -1 that ends sample c's run; a file of many empty samples must
      // not write past the array.
      if (ndat >= max_dat)
        abort_run(wide("(1X,'***ABORT*** NO MORE SPACE FOR DATA ','MATRIX, STOPPED AT SAMPLE',I4)", {widths().sam}), m);
      idat(++ndat) = -1;
      if (m == 0) break;
      if (m < c)
        abort_run(wide("(1X,'***ABORT*** NON-SEQUENTIAL SAMPLE',' NUMBER FOUND AFTER SAMPLE',I4)", {widths().sam}), c);
      if (m <= max_sam) iaddr(m) = ndat + 1;
      c = m;
    }
    bool kept = false;   // the record keeps a couplet
    for (int j = 1; j <= ncpl; ++j) {
      const std::int32_t s = sp[j];
      if (s < 0) abort_run(wide("(1X,'***ABORT*** NEGATIVE NUMBER FOUND IN SAMPLE',I4)", {widths().sam}), m);
      if (s == 0) break;
      if (s <= max_spe && jomit(s) == 1) continue;
      if (s > top) top = s;
      kept = true;
      const float a = ab[j];
      if (a < 0.0f) abort_run(wide("(1X,'***ABORT*** NEGATIVE NUMBER FOUND IN SAMPLE',I4)", {widths().sam}), m);
      // The abundance code: abundance x 1000, rounded half up, formed exactly
      // in double; a code beyond the integer range (infinity and NaN too) is
      // refused.
      const double code = questions::thousandfold(a);
      if (!(code < 2147483648.0))
        abort_run(wide("(1X,'***ABORT*** ABUNDANCE TOO LARGE IN SAMPLE',I4)", {widths().sam}), m);
      // Run ends may have filled the array to its last words: the couplet is
      // refused before it is stored rather than written past the end.
      if (ndat + 2 > max_dat - 3)
        abort_run(wide("(1X,'***ABORT*** NO MORE SPACE FOR DATA ','MATRIX, STOPPED AT SAMPLE',I4)", {widths().sam}), m);
      idat(++ndat) = s;
      idat(++ndat) = static_cast<std::int32_t>(code);
      if (keep != nullptr) keep->push_back({m, s, a});
    }
    if (kept && m <= max_sam) inflag(m) = 1;
  }
  nspe = top;
  nsam = c;
  if (nsam > max_sam)
    abort_run("(1X,'***ABORT*** LARGEST SAMPLE NUMBER ','IS',I4,'BUT SHOULD NOT EXCEED',I4)", nsam, max_sam);
  if (nspe > max_spe)
    abort_run("(1X,'***ABORT*** LARGEST SPECIES NUMBER ','IS',I4,'BUT SHOULD NOT EXCEED',I4)", nspe, max_spe);
  iaddr(1) = 1;
}

// Name cards, ten names to a card: the species names, then the sample names.
// A read of no names still takes a card, so with no species one species card
// is passed over.
void read_names(int nsam, int nspe, vec<word> iname1, vec<word> iname2, vec<word> jname1,
                vec<word> jname2) {
  {
    fio::in r(dfile, "(20A4)");
    if (nspe > 0) r.word_pairs(&jname1(1), &jname2(1), nspe);
    r.end();
  }
  {
    fio::in r(dfile, "(20A4)");
    if (nsam > 0) r.word_pairs(&iname1(1), &iname2(1), nsam);
    r.end();
  }
}

// What was read: the counts on both units; the raw array and the names in
// the listing alone.
void list_data(int nsam, int nspe, std::int64_t nomit, vec<word> iname1, vec<word> iname2,
               vec<word> jname1, vec<word> jname2, vec<std::int32_t> idat, int ndat) {
  put(lst_con, wide("(/,1X,'NUMBER OF SAMPLES',I6,/)", {widths().sam}), nsam);
  if (nomit == 0)
    put(lst_con, wide("(/,1X,'NUMBER OF SPECIES',I6,/)", {widths().spe}), nspe);
  else
    put(lst_con, wide("(/,1X,'NUMBER OF SPECIES',I6,'  (',I6,' OMITTED)',/)", {widths().spe, widths().omitted}), nspe,
        static_cast<std::int32_t>(std::min<std::int64_t>(nomit, INT32_MAX)));
  put(lst_con, wide("(/,1X,'LENGTH OF RAW DATA ARRAY',I6)", {widths().dat}), ndat);

  // The raw array: its first and its last 70 words, dots where words are left out.
  put(lst, "(1X,7I10)", entries<std::int32_t>{idat.p, std::min(70, ndat)});
  if (ndat > 70) {
    if (ndat > 140) put(lst, "(1X,6X,64('.'))");
    const int from = std::max(71, ndat - 69);
    put(lst, "(1X,7I10)", entries<std::int32_t>{&idat(from), ndat - from + 1});
  }
  put(lst, "(/,1X,'SPECIES NAMES')");
  {
    fio::out o(lst, wide("((1X,4(I4,1X,A4,1X,A4,'|'),I4,1X,A4,1X,A4))", {widths().spe, widths().spe}));
    for (int s = 1; s <= nspe; ++s) o << s << jname1(s) << jname2(s);
    o.end();
  }
  put(lst, "(/,1X,'SAMPLE NAMES')");
  {
    fio::out o(lst, wide("((1X,4(I4,1X,2A4,' |'),I4,1X,2A4))", {widths().sam, widths().sam}));
    for (int i = 1; i <= nsam; ++i) o << i << iname1(i) << iname2(i);
    o.end();
  }
}

// The samples that keep data (inflag 1) move down, with their runs and names;
// inflag(new number) becomes the sample's number in the file. nsam and ndat
// become the compacted counts.
void compact(int &nsam, int &ndat, vec<word> iname1, vec<word> iname2, vec<std::int32_t> idat,
             vec<std::int32_t> iaddr, vec<std::int32_t> inflag) {
  int j = 0, w = 0;
  for (int i = 1; i <= nsam; ++i) {
    if (inflag(i) != 1) continue;
    ++j;
    iname1(j) = iname1(i);
    iname2(j) = iname2(i);
    inflag(j) = i;
    for (int p = iaddr(i);; ++p) {
      idat(++w) = idat(p);
      if (idat(p) == -1) break;
    }
  }
  nsam = j;
  ndat = w;
}

}  // namespace

names_read quikin(int max_sam, int max_spe, int max_dat, int &nsam, int &nspe, vec<word> iname1,
            vec<word> iname2, vec<word> jname1, vec<word> jname2, vec<std::int32_t> idat,
            vec<std::int32_t> iaddr, int &ndat, vec<word> title, vec<std::int32_t> inflag,
            vec<std::int32_t> jomit) {
  put(lst_con, "(/,/,/,1X,'READING DATA MATRIX FROM UNIT 8')");
  char fmt[30];
  const int ncpl = read_header(title, fmt);
  const std::int64_t nomit = ask_species_omitted(max_spe, nspe, jomit);
  names_read names;
  read_records(max_sam, max_spe, max_dat, {fmt, 30}, ncpl, nsam, nspe, idat, iaddr, ndat, inflag,
               jomit, this_run().keep_result ? &names.couplets : nullptr);
  read_names(nsam, nspe, iname1, iname2, jname1, jname2);
  list_data(nsam, nspe, nomit, iname1, iname2, jname1, jname2, idat, ndat);
  put(lst_con, "(/,/,/,1X,'DO YOU WISH TO OMIT SOME SAMPLES?')");
  omit(inflag, nsam);
  names.samples.reserve(static_cast<std::size_t>(nsam));
  names.species.reserve(static_cast<std::size_t>(nspe));
  for (int i = 1; i <= nsam; ++i) names.samples.push_back(word_pair(iname1(i), iname2(i)));
  for (int s = 1; s <= nspe; ++s) names.species.push_back(word_pair(jname1(s), jname2(s)));
  compact(nsam, ndat, iname1, iname2, idat, iaddr, inflag);
  return names;
}

}  // namespace dt
