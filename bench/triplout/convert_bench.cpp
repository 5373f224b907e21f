// Times one whole triplout run on a large generated file: 200000 samples,
// half of them in groups of two to ten sharing a name, and 200000 species,
// so that the name cards number exactly 40000. Prints the figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int nsam = 200000, nspe = 200000, ncoup = 4;

std::string letters(std::mt19937 &rng) {
  static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string s(8, ' ');
  for (char &c : s) c = abc[rng() % 52];
  return s;
}

void name_cards(std::ofstream &f, const std::vector<std::string> &names) {
  for (std::size_t i = 0; i < names.size(); i += 10) {
    for (std::size_t k = i; k < i + 10 && k < names.size(); ++k) f << names[k];
    f << '\n';
  }
}

}  // namespace

int main(int argc, char **argv) {
  namespace fs = std::filesystem;
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "triplout_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 rng(20261222);

  // Sample names: the first half unique, the second half in groups of 2 to 10,
  // then shuffled so that the members of a group lie apart.
  std::vector<std::string> sam;
  for (int i = 0; i < nsam / 2; ++i) sam.push_back(letters(rng));
  int groups = 0;
  while (static_cast<int>(sam.size()) < nsam) {
    int left = nsam - static_cast<int>(sam.size());
    int k = 2 + static_cast<int>(rng() % 9);
    if (left - k == 1) ++k;               // never leave a group of one
    if (k > left) k = left;
    std::string g = letters(rng);
    for (int j = 0; j < k; ++j) sam.push_back(g);
    ++groups;
  }
  std::shuffle(sam.begin(), sam.end(), rng);
  std::vector<std::string> spe;
  for (int j = 0; j < nspe; ++j) spe.push_back(letters(rng));

  long long occ = 0;
  {
    std::ofstream f(dir / "big.dat");
    f << "Generated survey for timing\n";
    std::string card2 = "(I6,4(I7,F5.1))";
    card2.resize(68, ' ');
    f << card2 << " 4\n";
    char line[128];
    for (int i = 1; i <= nsam; ++i) {
      int n = 1 + static_cast<int>(rng() % ncoup);
      int len = std::snprintf(line, sizeof line, "%6d", i);
      for (int j = 0; j < n; ++j) {
        int s = i == nsam && j == 0 ? nspe : 1 + static_cast<int>(rng() % nspe);
        len += std::snprintf(line + len, sizeof line - len, "%7d%5.1f", s,
                             static_cast<double>(rng() % 1000) / 10.0);
      }
      f << line << '\n';
      occ += n;
    }
    f << '\n';
    name_cards(f, spe);
    name_cards(f, sam);
    std::ofstream k(dir / "keys");
    k << "big.dat\n\n\n";
  }

  std::string cmd = "cd '" + dir.string() + "' && '" TRIPLOUT_BIN "' < keys > console 2> stderr";
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system(cmd.c_str());
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  long long lines = 0, recoded = 0;
  {
    std::ifstream db(dir / "SAMPLES.DAT");
    for (std::string l; std::getline(db, l);) ++lines;
    std::ifstream con(dir / "console");
    for (std::string l; std::getline(con, l);) recoded += l.rfind("RECODED ", 0) == 0;
  }
  std::printf("triplout: %d samples (%d in %d groups of 2 to 10), %d species, 40000 name cards\n",
              nsam, nsam / 2, groups, nspe);
  std::printf("  exit %d, %lld database lines (want %lld + 1), %lld RECODED lines\n", rc, lines,
              occ, recoded);
  std::printf("  whole conversion: %.3f s (target: under 2 s)\n", secs);
  return rc == 0 && lines == occ + 1 ? 0 : 1;
}
