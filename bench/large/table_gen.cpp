// Writes a large table for condense, of the gradient data of gradient.h:
//
//   large_table long FILE NSAM NSPE PER [SEED]
//   large_table wide FILE NSAM NSPE PER [SEED]
//
// long: the header "sample,species,cover" and NSAM * PER rows of sample name,
// species name and abundance, sample after sample (condense --layout long).
// wide: a table as R's write.csv writes it, an empty quoted cell and the
// quoted species names in the header, then one row a sample of its quoted
// name and NSPE cells, the abundance where the species is present and 0
// elsewhere (condense's default layout). Samples are named Q0000001, ...,
// species S0000001, ... (all NSPE of them in the wide table's header). The
// same arguments give the same file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gradient.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: large_table long|wide FILE NSAM NSPE PER [SEED]\n"
                       "  NSAM 1 to 9999999, NSPE 1 to 999999, PER 1 to 999 and at most NSPE\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  long nsam = 0, nspe = 0, per = 0, seed = 0;
  const bool wide = argc > 1 && std::strcmp(argv[1], "wide") == 0;
  if (argc < 6 || argc > 7 || (!wide && std::strcmp(argv[1], "long") != 0) ||
      !large::arg(argv[3], 1, 9999999, nsam) || !large::arg(argv[4], 1, 999999, nspe) ||
      !large::arg(argv[5], 1, nspe < 999 ? nspe : 999, per) ||
      (argc == 7 && !large::arg(argv[6], 0, 1L << 30, seed)))
    return usage();
  std::FILE *f = std::fopen(argv[2], "w");
  if (!f) {
    std::perror(argv[2]);
    return 1;
  }
  large::writer w(f);
  large::gradient g(nsam, nspe, per, seed);
  if (wide) {
    w.text("\"\"");
    for (long j = 1; j <= nspe; ++j) {
      w.text(",\"S");
      w.digits7(j);
      w.ch('"');
    }
    w.ch('\n');
    // Every cell is one character: the row is a copy of ",0,0,...,0\n" with
    // the abundances put in place of the zeros of the species present.
    std::string blank;
    for (long j = 0; j < nspe; ++j) blank += ",0";
    blank += '\n';
    std::string row;
    for (long i = 1; i <= nsam; ++i) {
      row = blank;
      for (long s : g.sample(i)) row[static_cast<std::size_t>(2 * s - 1)] = static_cast<char>('0' + g.abundance());
      w.text("\"Q");
      w.digits7(i);
      w.ch('"');
      w.text(row.data(), row.size());
    }
  } else {
    w.text("sample,species,cover\n");
    for (long i = 1; i <= nsam; ++i)
      for (long s : g.sample(i)) {
        w.ch('Q');
        w.digits7(i);
        w.text(",S");
        w.digits7(s);
        w.ch(',');
        w.num(g.abundance(), 1);
        w.ch('\n');
      }
  }
  const bool ok = w.finish();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "large_table: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
