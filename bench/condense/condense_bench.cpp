// Times one condense run on a large generated table as R's write.csv writes
// it: 10000 samples by 300 species, a third of the cells present with values
// of up to two decimals, the rest 0, and long species names to abbreviate.
// Prints the figure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int nsam = 10000, nspe = 300;

}  // namespace

int main(int argc, char **argv) {
  namespace fs = std::filesystem;
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "condense_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);

  std::mt19937 rng(12345);
  long present = 0;
  {
    std::ofstream f(dir / "table.csv", std::ios::binary);
    f << "\"\"";
    for (int j = 1; j <= nspe; ++j) f << ",\"Genus" << j << " epithet" << j << '"';
    f << '\n';
    char buf[32];
    for (int i = 1; i <= nsam; ++i) {
      f << "\"plot" << i << '"';
      for (int j = 1; j <= nspe; ++j) {
        if (rng() % 3 == 0) {
          const unsigned whole = static_cast<unsigned>(rng() % 50), hundredths = static_cast<unsigned>(rng() % 100);
          std::snprintf(buf, sizeof buf, ",%u.%02u", whole, hundredths);
          f << buf;
          present += whole + hundredths > 0;   // 0.00 is an absence
        } else {
          f << ",0";
        }
      }
      f << '\n';
    }
    if (!f) {
      std::fprintf(stderr, "condense_bench: cannot write %s\n", (dir / "table.csv").c_str());
      return 1;
    }
  }

  const std::string cmd = std::string("cd '") + dir.string() + "' && '" CONDENSE_BIN
                          "' table.csv table.dat 2> warnings.txt";
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  // One data record per sample for every ten couplets or part of them.
  long lines = 0;
  {
    std::ifstream in(dir / "table.dat");
    std::string ln;
    while (std::getline(in, ln)) ++lines;
  }
  std::printf("condense: %d samples x %d species, %ld present; %ld lines written; %.3f s\n", nsam, nspe,
              present, lines, s);
  std::printf("target: under 1 second\n");
  return rc == 0 && lines > nsam ? 0 : 1;
}
