// Reading and writing whole files, for the tests of every part of the system.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace test_files {

// The whole content of a file; empty when it cannot be read.
inline std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces the content of a file by text.
inline void spit(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

}  // namespace test_files
