// Runs a fuzzing target on the given files, and on every file of the given
// directories in name order: the corpus and regression replay of the tests.
// A finding aborts, as under the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *p, std::size_t n);

int main(int argc, char **argv) {
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path a = argv[i];
    if (std::filesystem::is_directory(a)) {
      for (const auto &e : std::filesystem::directory_iterator(a))
        if (e.is_regular_file()) files.push_back(e.path());
    } else if (std::filesystem::exists(a)) {
      files.push_back(a);
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto &f : files) {
    std::ifstream s(f, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(b.data()), b.size());
  }
  std::printf("%zu inputs replayed\n", files.size());
  return 0;
}
