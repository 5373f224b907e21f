// Writes a condensed data file of gradient data past the classic sizes, for
// timing dichotab and triplout runs with --large:
//
//   large_gen FILE NSAM NSPE PER [SEED]
//
// NSAM samples (up to 9999999) along a gradient, each holding PER distinct
// species (at most 999) of NSPE (up to 999999) with abundances 1 to 9 (see
// gradient.h). The format text is (I7,10(I6,F2.0)), ten couplets a record: a
// sample takes (PER + 9) / 10 records, one after the other with the same
// sample number, the last one left short. The species names are S0000001,
// ... up to the highest species number drawn, the sample names Q0000001,
// ...: unique 8-character names. The same arguments give the same file.
#include <cstdio>
#include <vector>

#include "gradient.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: large_gen FILE NSAM NSPE PER [SEED]\n"
                       "  NSAM 1 to 9999999, NSPE 1 to 999999, PER 1 to 999 and at most NSPE\n");
  return 2;
}

// Name cards: ten names of 8 characters to a card.
void names(large::writer &w, char lead, long n) {
  for (long k = 1; k <= n; ++k) {
    w.ch(lead);
    w.digits7(k);
    if (k % 10 == 0 || k == n) w.ch('\n');
  }
}

}  // namespace

int main(int argc, char **argv) {
  long nsam = 0, nspe = 0, per = 0, seed = 0;
  if (argc < 5 || argc > 6 || !large::arg(argv[2], 1, 9999999, nsam) ||
      !large::arg(argv[3], 1, 999999, nspe) || !large::arg(argv[4], 1, nspe < 999 ? nspe : 999, per) ||
      (argc == 6 && !large::arg(argv[5], 0, 1L << 30, seed)))
    return usage();
  std::FILE *f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  large::writer w(f);
  char title[100];
  std::snprintf(title, sizeof title, "Gradient data: %ld samples, %ld species, %ld couplets a sample\n", nsam,
                nspe, per);
  w.text(title);
  w.text("(I7,10(I6,F2.0))                                                    10\n");
  large::gradient g(nsam, nspe, per, seed);
  long top = 0;   // the highest species number written
  for (long i = 1; i <= nsam; ++i) {
    const std::vector<long> &got = g.sample(i);
    for (long k = 0; k < per; ++k) {
      if (k % 10 == 0) {
        if (k > 0) w.ch('\n');
        w.num(i, 7);
      }
      const long s = got[static_cast<std::size_t>(k)];
      w.num(s, 6);
      w.num(g.abundance(), 2);
      if (s > top) top = s;
    }
    w.ch('\n');
  }
  w.ch('\n');   // the end record
  names(w, 'S', top);
  names(w, 'Q', nsam);
  const bool ok = w.finish();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "large_gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
