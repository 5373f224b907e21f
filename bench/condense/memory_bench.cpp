// Peak memory of condense on large tables generated here: a sparse wide table
// as R's write.csv writes it, a long list of occurrences, and a list with as
// many samples and species (200000 of each) as condense took before it wrote
// files for --large runs. Prints, for each, the input's
// size, the occurrences kept, the peak resident memory of the run (from the
// system's account of the finished process) and the bound it is held to,
// 64 MB and 32 bytes for every occurrence kept. CONDENSE in the environment
// names another condense to run instead, for a comparison.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct made {
  std::string name;
  std::vector<std::string> args;   // before INPUT and OUTPUT
  long long occ = 0;               // occurrences condense keeps
};

// 9999 samples by 5000 species, 1 cell in 100 present, 0 in the others.
made wide(const fs::path &p) {
  std::mt19937 rng(1);
  std::ofstream f(p, std::ios::binary);
  made m{"wide 9999 x 5000, 1% present", {}, 0};
  f << "\"\"";
  for (int j = 1; j <= 5000; ++j) f << ",\"Genus" << j << " species" << j << '"';
  f << '\n';
  std::string row;
  for (int i = 1; i <= 9999; ++i) {
    row = "\"plot" + std::to_string(i) + '"';
    for (int j = 1; j <= 5000; ++j) {
      if (rng() % 100 == 0) {
        row += ',' + std::to_string(1 + rng() % 50) + '.' + std::to_string(rng() % 10);
        ++m.occ;
      } else {
        row += ",0";
      }
    }
    f << row << '\n';
  }
  return m;
}

// 5 000 000 occurrences of sample, species and abundance: 20000 samples of
// 250 species drawn from 5000.
made long_list(const fs::path &p) {
  std::mt19937 rng(2);
  std::ofstream f(p, std::ios::binary);
  made m{"long, 5000000 occurrences", {"--layout", "long"}, 0};
  f << "sample,species,cover\n";
  for (int i = 1; i <= 20000; ++i)
    for (int k = 0; k < 250; ++k) {
      f << "S" << i << ",Genus" << (i * 7 + k * 20) % 5000 << " species," << 1 + rng() % 99 << '\n';
      ++m.occ;
    }
  return m;
}

// 200000 samples and 200000 species, each in one occurrence.
made names(const fs::path &p) {
  std::ofstream f(p, std::ios::binary);
  made m{"long, 200000 samples and 200000 species", {"--layout", "long", "--sort"}, 0};
  f << "sample,species,cover\n";
  for (int i = 1; i <= 200000; ++i) {
    f << "Plot " << 1000000 + i << ",Genus" << 1000000 + (i * 7919) % 200000 << " species" << i << ",1\n";
    ++m.occ;
  }
  return m;
}

// Runs condense in dir; returns the exit status and the peak resident memory
// in KB.
int run(const fs::path &dir, const std::vector<std::string> &args, long &peak_kb) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::FILE *err = std::freopen("warnings.txt", "w", stderr);
    if (!err) _exit(127);
    std::vector<char *> argv;
    const char *other = std::getenv("CONDENSE");   // another build to compare with
    static std::string bin = other && *other ? other : CONDENSE_BIN;
    argv.push_back(bin.data());
    std::vector<std::string> a = args;
    for (std::string &s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return -1;
  peak_kb = ru.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char **argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "condense_memory";
  fs::remove_all(dir);
  fs::create_directories(dir);
  int failed = 0;
  for (made (*make)(const fs::path &) : {wide, long_list, names}) {
    const fs::path in = dir / "table.csv";
    fs::remove(dir / "table.dat");
    fs::remove(dir / "table.dat.names.csv");
    const made m = make(in);
    std::vector<std::string> args = m.args;
    args.push_back("table.csv");
    args.push_back("table.dat");
    long peak = 0;
    const int rc = run(dir, args, peak);
    const double mb = static_cast<double>(peak) / 1024.0;
    const double bound = 64.0 + 32.0 * static_cast<double>(m.occ) / (1024.0 * 1024.0);
    std::printf("%-42s %7.1f MB of input, %8lld occurrences: peak %6.1f MB, bound %6.1f MB%s%s\n", m.name.c_str(),
                static_cast<double>(fs::file_size(in)) / (1024.0 * 1024.0), m.occ, mb, bound,
                mb <= bound ? "" : "  OVER THE BOUND", rc == 0 ? "" : "  (the run failed)");
    failed |= rc != 0;
  }
  return failed;
}
