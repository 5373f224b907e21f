// What the whole-run targets share: a directory of their own holding the data
// file "d", the files a run wrote there, and the split of an input into the
// data file and the keyboard script ("@@keys@@" between them).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace whole {

namespace fs = std::filesystem;

inline std::string get(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline const std::string &run_dir() {
  static std::string d;
  if (d.empty()) {
    char t[] = "/tmp/fuzz-run-XXXXXX";
    if (!mkdtemp(t)) std::abort();
    d = t;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(d, ec);
    });
  }
  return d;
}

// Everything in the directory but the data file, by name.
inline std::map<std::string, std::string> written() {
  std::map<std::string, std::string> m;
  std::error_code ec;
  for (const auto &e : fs::recursive_directory_iterator(run_dir(), ec)) {
    const std::string rel = fs::relative(e.path(), run_dir(), ec).string();
    if (rel == "d") continue;
    m[rel] = e.is_regular_file() ? get(e.path()) : std::string("(not a file)");
  }
  return m;
}

inline void clear_but_data() {
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(run_dir(), ec))
    if (e.path().filename() != "d") fs::remove_all(e.path(), ec);
}

// The report's first line: a context word or words, ": ", a message.
inline bool designed_report(const std::string &err) {
  if (err.rfind("format too complicated:\n", 0) == 0) return true;
  std::size_t e = err.find('\n');
  std::string_view l(err.data(), e == std::string::npos ? err.size() : e);
  std::size_t c = l.find(": ");
  return c != std::string_view::npos && c != 0;
}

// Reports a run of program that ended or wrote as it must not, and aborts:
// the fuzzer's finding.
template <class R> [[noreturn]] void finding(const char *program, const char *what, const R &r) {
  std::fprintf(stderr, "whole run of %s: %s (status %d%s); report:\n%.4000s\n", program, what, r.status,
               r.fatal ? ", fatal" : "", r.report.c_str());
  std::abort();
}

// Writes the input's data file into the emptied directory and returns its
// keyboard script.
inline std::string_view prepare(const std::uint8_t *p, std::size_t n) {
  std::string_view in(reinterpret_cast<const char *>(p), n);
  const std::string_view sep = "\n@@keys@@\n";
  const std::size_t at = in.find(sep);
  const std::string_view data = at == std::string_view::npos ? in : in.substr(0, at);
  clear_but_data();
  std::ofstream f(run_dir() + "/d", std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!f) std::abort();
  return at == std::string_view::npos ? std::string_view{} : in.substr(at + sep.size());
}

}  // namespace whole
