// Writes a condensed data file of nsam samples and up to nspe species with
// exactly ncoup couplets in all, for timing whole dichotab runs at the limits.
//
//   dichotab_gen FILE NSAM NSPE NCOUP [SEED]
//   dichotab_gen --random FILE NSAM NSPE PER [SEED]
//
// Gradient data (the first form): the samples lie along one gradient and every
// species has its optimum on it: a sample holds distinct species drawn from a
// window of species around its own position, with abundances 1 to 9, so that
// the classifications find a real, deep structure. The couplets are spread
// evenly over the samples (at most 16 a sample, one data line each).
//
// Random data (--random): every sample holds PER distinct species (at most 16)
// drawn at random from all NSPE, with abundances 1 to 8; there is no structure
// to find, so the divisions go on to the deepest levels.
//
// The same arguments give the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::uint64_t state = 88172645463325252ull;
std::uint32_t next() {   // xorshift64
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<std::uint32_t>(state >> 32);
}

int usage() {
  std::fprintf(stderr, "usage: dichotab_gen FILE NSAM NSPE NCOUP [SEED]\n"
                       "       dichotab_gen --random FILE NSAM NSPE PER [SEED]\n");
  return 2;
}

void names(std::FILE *f, char lead, int n) {
  for (int k = 1; k <= n; ++k) {
    std::fprintf(f, "%c%04d   ", lead, k);
    if (k % 10 == 0 || k == n) std::fputc('\n', f);
  }
}

}  // namespace

int main(int argc, char **argv) {
  const bool random = argc > 1 && std::strcmp(argv[1], "--random") == 0;
  if (random) --argc, ++argv;
  if (argc < 5 || argc > 6) return usage();
  const int nsam = std::atoi(argv[2]), nspe = std::atoi(argv[3]), arg4 = std::atoi(argv[4]);
  if (argc == 6) state += std::strtoull(argv[5], nullptr, 10) * 0x9E3779B97F4A7C15ull;
  if (nsam < 1 || nsam > 9999 || nspe < 16 || nspe > 9999 || arg4 < 0 ||
      arg4 > 16 * (random ? 1 : nsam))
    return usage();
  const int ncoup = random ? arg4 * nsam : arg4;
  std::FILE *f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(f, "Generated %s data: %d samples, %d species, %d couplets\n",
               random ? "random" : "gradient", nsam, nspe, ncoup);
  std::fprintf(f, "%-68s16\n", "(I4,16(I4,F3.0))");
  const int half = nspe / 80 > 8 ? nspe / 80 : 8;   // half-width of a sample's window
  int top = 0;                                       // highest species number written
  std::vector<int> got;
  for (int i = 1; i <= nsam; ++i) {
    const int n = ncoup / nsam + (i <= ncoup % nsam ? 1 : 0);
    const int centre = 1 + static_cast<int>((static_cast<std::int64_t>(i) * 2 - 1) * nspe /
                                            (2 * nsam));
    int lo = centre - half, hi = centre + half;
    if (lo < 1) lo = 1, hi = 1 + 2 * half;
    if (hi > nspe) hi = nspe, lo = nspe - 2 * half;
    if (random) lo = 1, hi = nspe;
    got.clear();
    while (static_cast<int>(got.size()) < n) {
      int s = lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1));
      bool dup = false;
      for (int g : got) dup = dup || g == s;
      if (!dup) got.push_back(s);
    }
    std::fprintf(f, "%4d", i);
    for (int s : got) {
      std::fprintf(f, "%4d%3d", s, 1 + static_cast<int>(next() % (random ? 8 : 9)));
      if (s > top) top = s;
    }
    std::fputc('\n', f);
  }
  std::fputc('\n', f);   // end record
  names(f, 'S', top);
  names(f, 'Q', nsam);
  std::fclose(f);
  return 0;
}
